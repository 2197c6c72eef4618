#pragma once
// Where the tests find their fixtures and the built bundle. The paths differ per checkout and
// build folder, so they live in one unit: the test sources stay the same in every checkout and
// the compiler cache can share them.
#include <QString>

namespace support {

QString fixture(const char* relative = "");    // under tests/fixtures
QString bundle(const char* relative = "");     // under the built bundle
QString engineRoot(const char* relative = ""); // under the bundle's engine root
QString x11Peer();                             // the second X client's binary
QString clipboardPeer();                       // our clipboard in an X client of its own
QString swayPointer();                         // a person's mouse on the tests' headless sway
QString atspiPeer();                           // the chat app with accessibility on
QString front();                               // the `zephle` in front of the app

} // namespace support
