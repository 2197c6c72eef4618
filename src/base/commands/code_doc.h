#pragma once
// The engine's "commands" document, read strictly: a missing required key, a null or a value
// of another type anywhere rejects the whole document, so a half-read answer never replaces
// the lists on screen.
#include "base/commands/code_action.h"
#include "base/commands/code_command.h"
#include "base/commands/quick_key.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct CodeDoc {
    QString fetched;  // when the engine last took the lists from Claude Code's documentation
    bool keybindings; // the user's ~/.claude/keybindings.json is merged in
    QList<CodeCommand> commands;
    QList<CodeAction> actions;
    QList<QuickKey> quick;
    // What of the user's set-up the engine left out, and why ("… holds N bytes, more than L: the
    // projects' commands are left out"); optional in the document.
    QStringList notes;

    // None, with `why` naming the first fault, for anything but a whole document.
    static std::optional<CodeDoc> fromJson(const QByteArray& bytes, QString* why = nullptr);
    // The one sentence on where the lists come from, and the notes after it.
    QString note() const;
};
