#pragma once
// One of Claude Code's key actions in its context (group), with the keys bound to it as the
// engine writes them. Identified by `action`.
#include <QString>
#include <optional>

struct CodeAction {
    QString group;
    QString action;
    QString keys; // may be empty; "(unbound)" when nothing is bound
    QString what;
    std::optional<bool> custom; // true: the binding is the user's own; absent counts as false
    bool operator==(const CodeAction&) const = default;
};
