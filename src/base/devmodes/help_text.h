#pragma once
// What "--help" prints, in two parts: what a user runs, one line each, then the checks and
// modes for developers. Only the modes and flags this build carries out are listed, so nothing
// listed answers "not available in this build".
#include "base/devmodes/dev_mode_table.h"

#include <QStringList>

namespace devmodes {

// Whether the arguments ask for the help text ("--help" or "-h" anywhere after the program).
bool wantsHelp(const QStringList& args);
// Whether the arguments ask for the version ("--version" anywhere after the program).
bool wantsVersion(const QStringList& args);
// The help text's lines, for the table of this build; `settingsPanes` are the words
// "--settings" takes in this edition, listed under its line.
QStringList helpLines(const QString& program, const DevModeTable& table, const QStringList& settingsPanes = {});
// The title over the developers' part.
inline const QString developersTitle = QStringLiteral("For developers:");

} // namespace devmodes
