#pragma once
// What "--help" prints: how to start the app, and only the modes and flags this build carries
// out, so nothing listed answers "not available in this build".
#include "base/devmodes/dev_mode_table.h"

#include <QStringList>

namespace devmodes {

// Whether the arguments ask for the help text ("--help" or "-h" anywhere after the program).
bool wantsHelp(const QStringList& args);
// The help text's lines, for the table of this build.
QStringList helpLines(const QString& program, const DevModeTable& table);

} // namespace devmodes
