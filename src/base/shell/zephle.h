#pragma once
// Where the data home is, where the engine program is installed and which environment every
// engine launch receives.
#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace platform {
struct Bundle;
struct Folders;
} // namespace platform
class Flavor;

namespace Zephle {

// The data home shared with the engine, fixed at first use: ~/.local/share/Mossby for the
// public edition, ~/.zephle for the others.
QString home();
// ~/.zephle: the data home of the full and team editions, the earlier one of the public edition.
QString oldHome();
// The search path given to the engine: ~/.local/bin, then the usual system folders.
QString path();
// The engine root, asked afresh each time; none when nothing names one.
std::optional<QString> root();
// The engine program relative to the root: "bin/mossby" when the root holds one, else "bin/zephle".
QString cli();
// The engine program, the root joined with cli(), asked afresh each time; none without a root.
std::optional<QString> program();
// The environment of every engine launch: ours, with ZEPHLE_HOME set and PATH the fixed search
// path followed by the absolute folders of the PATH the desktop session gave us (a claude
// installed there is found by the engine as by the app).
QProcessEnvironment engineEnv();
// The place of a data-home entry, or of the same name in the earlier home when only that exists.
QString read(const QString& name);
void moveHome(); // see home_move.h

// The rules behind the members above, with their inputs passed in.
QString homeFor(const Flavor& flavor, const platform::Folders& folders);
QString oldHomeFor(const platform::Folders& folders);
QString pathFor(const QString& userHome);
std::optional<QString> rootFrom(const QProcessEnvironment& env, const platform::Bundle& bundle);
QString cliFor(const std::optional<QString>& root);
QProcessEnvironment engineEnvFrom(const QProcessEnvironment& env, const QString& path, const QString& home);
// `path`'s folders, then those of `inherited` that are absolute and not already there.
QString searchPathWith(const QString& path, const QString& inherited);
QString readIn(const QString& home, const QString& oldHome, const QString& name);

} // namespace Zephle
