#pragma once
// The user's runtime folder, where the running copy keeps its socket, found by the same rules as
// the app's (Qt's): $XDG_RUNTIME_DIR when it is absolute and a folder of this user's alone (made
// when missing), else <temp>/runtime-<user name> under the same rule, else nothing.
#include <string>

namespace front {

std::string runtimeFolder();

} // namespace front
