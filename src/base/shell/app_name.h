#pragma once
#include <QString>

namespace platform {
struct Bundle;
}
class Flavor;

namespace AppName {
// The application's display name: the bundle's "CFBundleName" when it is a string, else the
// edition's display name. Computed once.
QString shown();
QString from(const platform::Bundle& bundle, const Flavor& flavor);
} // namespace AppName
