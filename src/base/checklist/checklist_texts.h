#pragma once
// What the checklist's views say about the board and its rows: the header's counts line, the
// state tags, the table's cells, a card's footer, the detail pane's facts and its explanation
// when nothing is picked. The widgets only lay these out.
#include "base/checklist/checklist_item.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

class ChecklistModel;

namespace ChecklistTexts {

// The colour a state tag is drawn in, named by role.
enum class Tone { doing, toDo, detour, done, other };

struct Tag {
    QString text;
    Tone tone;
    bool operator==(const Tag&) const = default;
};

// "Doing" or "To do" in now, "Detour" in detours, else the list's words capitalised.
Tag stateTag(const ChecklistItem& item);
// "Backlog", "Some day" for "some day".
QString capitalised(const QString& list);

// "12 items = 2 now + 1 detours + 5 backlog + 3 done + 1 dropped", over the visible rows.
QString countsLine(const ChecklistModel& board);

struct TableCells {
    QString id, repo, title, description, estimate, took, proof;
    bool struck = false; // the title, for a dropped row
};
TableCells tableCells(const ChecklistItem& item);

// "#42", then "est 1h30m" and "took 2h" where they apply (the state tag stands between them on
// a card of the now list).
QStringList cardFooter(const ChecklistItem& item);

struct Fact {
    QString label;
    QString value;
    bool operator==(const Fact&) const = default;
};
QList<Fact> facts(const ChecklistItem& item, const QLocale& locale = QLocale(),
                  const QTimeZone& zone = QTimeZone::systemTimeZone());
// "ann · <when>" under a note's text.
QString noteLine(const ChecklistItem::Note& note, const QLocale& locale = QLocale(),
                 const QTimeZone& zone = QTimeZone::systemTimeZone());

// The detail pane with nothing picked: its heading, then its one or two sentences.
QStringList explanation(const QString& name, bool workspace);

} // namespace ChecklistTexts
