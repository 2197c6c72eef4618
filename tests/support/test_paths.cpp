/*
 * Turns path macros, which must be string literals for QStringLiteral, into QStrings. The folder
 * functions append the caller's part as it is, adding no slash, so one must come from the macro or
 * the argument.
 */
#include "support/test_paths.h"

namespace support {

QString fixture(const char* relative) { return QStringLiteral(ZEPHLE_TEST_FIXTURES) + QLatin1String(relative); }
QString bundle(const char* relative) { return QStringLiteral(ZEPHLE_BUNDLE_DIR) + QLatin1String(relative); }
QString engineRoot(const char* relative) { return QStringLiteral(ZEPHLE_ENGINE_ROOT) + QLatin1String(relative); }
QString x11Peer() { return QStringLiteral(ZEPHLE_X11_PEER); }
QString clipboardPeer() { return QStringLiteral(ZEPHLE_CLIPBOARD_PEER); }
QString swayPointer() { return QStringLiteral(ZEPHLE_SWAY_POINTER); }
QString atspiPeer() { return QStringLiteral(ZEPHLE_ATSPI_PEER); }
QString front() { return QStringLiteral(ZEPHLE_FRONT); }

} // namespace support
