#pragma once
// One of Claude Code's commands as the engine lists it: a built-in one, or the user's or a
// project's own command file or skill. Identified by `name`.
#include <QString>

struct CodeCommand {
    QString name;  // "/compact"
    QString usage; // how it is typed, with its arguments
    QString kind;  // "built-in", "your command", ...
    QString what;
    bool operator==(const CodeCommand&) const = default;
};
