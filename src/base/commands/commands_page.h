#pragma once
// What the Claude commands window shows of the model on each redraw: the records that pass the
// search, their sections in order of first appearance, and the tag of a command's kind.
#include "base/commands/code_action.h"
#include "base/commands/code_command.h"
#include "base/commands/menu_command.h"
#include "base/commands/quick_key.h"

#include <QList>
#include <QString>
#include <optional>

namespace CommandsPage {

enum class Page { claudeApp, codeCommands, codeKeys };
// Any tab but 0 and 1 shows the keys page.
Page page(int tab);

// The search without blanks and tabs at its ends (line breaks stay).
QString trimmed(const QString& search);

// A text from the Claude app or the engine as a row shows it: control characters ("⟨TAB⟩",
// "⟨LF⟩") and the marks that turn the direction of text ("\u202E" is "⟨RLO⟩") become their
// names in brackets, so no title can hide or reverse what the row beside it presses.
QString visible(const QString& text);

// The records in which at least one searched field holds the trimmed search anywhere, in any
// letter case; every record when the search is blank. Menu commands are searched by title,
// menu path and keys; commands by name and what; quick keys by keys and what; actions by
// keys, what and action.
QList<MenuCommand> filter(const QList<MenuCommand>& list, const QString& search);
QList<CodeCommand> filter(const QList<CodeCommand>& list, const QString& search);
QList<QuickKey> filter(const QList<QuickKey>& list, const QString& search);
QList<CodeAction> filter(const QList<CodeAction>& list, const QString& search);

template <typename T> struct Section {
    QString header;
    QList<T> rows;
};
// One section per distinct menu path (or action group) in order of first appearance, each
// with its records in list order, however far apart they stand.
QList<Section<MenuCommand>> sections(const QList<MenuCommand>& filtered);
QList<Section<CodeAction>> sections(const QList<CodeAction>& filtered);

struct KindTag {
    QString text;
    bool accent = false; // the accent colour; else the secondary one
    bool operator==(const KindTag&) const = default;
};
// None for "built-in"; "yours · <kind>" in the accent colour for a kind holding "your" or
// "synced" (letter case counts); else the kind alone.
std::optional<KindTag> kindTag(const QString& kind);

// The text of the refresh button, and its tooltip.
QString refreshTitle(bool refreshing);
QString refreshTooltip();
inline constexpr const char* docsAddress = "https://code.claude.com/docs/en/interactive-mode";

} // namespace CommandsPage
