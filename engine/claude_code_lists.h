#pragma once
// Claude Code's commands, key actions and quick keys for the Claude commands window: the
// built-in lists written from Claude Code's documentation (shipped in the engine root and
// copied into the data home's cache by a refresh), with the user's own set-up read live: the
// command files and skills of ~/.claude and of the projects Claude Code knows, and the key
// bindings of ~/.claude/keybindings.json.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace engine {

struct DataHome;

struct ClaudeSetup {
    QString config;    // $CLAUDE_CONFIG_DIR, else ~/.claude
    QString stateFile; // the agent's own record of projects: <config>/.claude.json or ~/.claude.json

    static ClaudeSetup fromEnvironment(const DataHome& home);
};

namespace ClaudeCodeLists {

// The shipped lists (<engine root>/claude-code/lists.json).
QString shippedPath(const DataHome& home);
// The copy a refresh keeps (<data home>/cache/claude-code-lists.json).
QString cachePath(const DataHome& home);

// The built-in lists: the cache when it reads and is not older than the shipped lists, else the
// shipped lists. None when neither reads, with `why` set.
std::optional<QJsonObject> builtIns(const DataHome& home, QString* why);
// Writes the cache afresh from the shipped lists; false when they do not read or the cache
// cannot be written, with `why` set.
bool refresh(const DataHome& home, QString* why);

// The whole document the app reads, built from `lists` and the user's set-up.
QJsonObject document(const QJsonObject& lists, const ClaudeSetup& setup);

// A key as written in a key bindings file ("ctrl+shift+k", "ctrl+k ctrl+s") in the form
// compared ("ctrl+shift+k") and the form shown ("Ctrl+Shift+K").
QString normalKey(const QString& key);
QString shownKey(const QString& key);

} // namespace ClaudeCodeLists
} // namespace engine
