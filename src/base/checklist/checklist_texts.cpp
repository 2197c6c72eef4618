/*
 * Builds the words a checklist window shows from rows and the board, without keeping any state.
 * Table cells, card footers and the facts list share stateTag() or ChecklistTimes, so a row reads
 * alike in each. The list name decides the labels, and optional members decide which parts appear.
 */
#include "base/checklist/checklist_texts.h"

#include "base/checklist/checklist_model.h"
#include "base/checklist/checklist_times.h"

namespace ChecklistTexts {

// "now" gives "Now" and "on HOLD" gives "On Hold". Splitting at each blank keeps empty words, so
// double blanks survive the join.
QString capitalised(const QString& list)
{
    QStringList words = list.split(u' ');
    for (QString& w : words) {
        if (!w.isEmpty())
            w = w.left(1).toUpper() + w.mid(1).toLower();
    }
    return words.join(u' ');
}

// The start time matters in "now" alone, where it parts "Doing" from "To do"; a started detour
// still reads "Detour".
Tag stateTag(const ChecklistItem& item)
{
    if (item.list == QLatin1String("now"))
        return item.started ? Tag{QStringLiteral("Doing"), Tone::doing} : Tag{QStringLiteral("To do"), Tone::toDo};
    if (item.list == QLatin1String("detours"))
        return {QStringLiteral("Detour"), Tone::detour};
    const QString text = capitalised(item.list);
    return {text, text == QLatin1String("Done") ? Tone::done : Tone::other};
}

// Counts the rows the filter lets through. Two now and one done give "3 items = 2 now + 0 detours
// + 0 backlog + 1 done + 0 dropped". A row in an unknown list adds to the total but to no part.
QString countsLine(const ChecklistModel& board)
{
    QStringList parts;
    for (const QString& list : ChecklistModel::lists())
        parts << QStringLiteral("%1 %2").arg(board.count(list)).arg(list);
    return QStringLiteral("%1 items = ").arg(board.items().size()) + parts.join(QStringLiteral(" + "));
}

TableCells tableCells(const ChecklistItem& item)
{
    TableCells c;
    c.id = QString::number(item.id);
    c.repo = item.repo ? *item.repo : QStringLiteral("\u2013");
    c.title = item.text;
    c.struck = item.list == QLatin1String("dropped");
    c.description = item.about.value_or(QString());
    if (item.estimate)
        c.estimate = ChecklistTimes::mins(item.estimate);
    // Time taken is shown for done rows only; a dropped row may have a finish time too, but leaves
    // this empty.
    if (item.list == QLatin1String("done"))
        c.took = ChecklistTimes::mins(ChecklistTimes::took(item));
    // Proof and reason share one column: proof wins when both are there, and the text is empty
    // when neither is.
    c.proof = item.proof ? *item.proof : item.why.value_or(QString());
    return c;
}

QStringList cardFooter(const ChecklistItem& item)
{
    QStringList parts{QStringLiteral("#%1").arg(item.id)};
    if (item.estimate)
        parts << QStringLiteral("est ") + ChecklistTimes::mins(item.estimate);
    if (item.list == QLatin1String("done"))
        parts << QStringLiteral("took ") + ChecklistTimes::mins(ChecklistTimes::took(item));
    return parts;
}

// The order of the appends is the order of the list. State and Added are there for every row; the
// others need their member or, for Took, the done list.
QList<Fact> facts(const ChecklistItem& item, const QLocale& locale, const QTimeZone& zone)
{
    auto when = [&](const QString& stamp) { return ChecklistTimes::when(stamp, locale, zone); };
    QList<Fact> out;
    out << Fact{QStringLiteral("State"), stateTag(item).text};
    out << Fact{QStringLiteral("Added"), when(item.added) + QStringLiteral(" by ") + item.by};
    if (item.accepted) {
        QString v = when(*item.accepted);
        // The quote is shown beside the acceptance time, so a row with a quote but no acceptance
        // does not show it.
        if (item.quote)
            v += QStringLiteral(" \u00B7 \u201C") + *item.quote + QStringLiteral("\u201D");
        out << Fact{QStringLiteral("Accepted"), v};
    }
    if (item.estimate)
        out << Fact{QStringLiteral("Estimate"), ChecklistTimes::mins(item.estimate)};
    if (item.started)
        out << Fact{QStringLiteral("Started"), when(*item.started)};
    // One finish time serves both endings, so the list decides its label.
    if (item.finished)
        out << Fact{item.list == QLatin1String("dropped") ? QStringLiteral("Dropped") : QStringLiteral("Done"),
                    when(*item.finished)};
    if (item.list == QLatin1String("done"))
        out << Fact{QStringLiteral("Took"), ChecklistTimes::mins(ChecklistTimes::took(item))};
    if (item.proof)
        out << Fact{QStringLiteral("Proof"), *item.proof};
    if (item.why)
        out << Fact{QStringLiteral("Why"), *item.why};
    return out;
}

QString noteLine(const ChecklistItem::Note& note, const QLocale& locale, const QTimeZone& zone)
{
    return note.by + QStringLiteral(" \u00B7 ") + ChecklistTimes::when(note.at, locale, zone);
}

// Gives the title first, then two paragraphs for a workspace or a single joined one for a repo, so
// callers get three entries or two.
QStringList explanation(const QString& name, bool workspace)
{
    const QString rules = QStringLiteral(
        "Ideas go in the Backlog; what you accept moves to Now or Detours, and its words stay as they were. Only "
        "fixed actions change it: start, done, move, note, drop. Claude reads and writes the same board, and needs "
        "your words to accept anything.");
    QStringList out{QStringLiteral("The ") + name + QStringLiteral(" checklist")};
    if (workspace) {
        out << QStringLiteral("One board for the whole workspace. Each row names the repo that should do it; a "
                              "session in a repo sees that repo's rows, and the main session sees them all. Tick "
                              "several rows to accept them together.");
        out << rules;
    } else {
        out << QStringLiteral("One board for this repo, the same for every session. ") + rules;
    }
    return out;
}

} // namespace ChecklistTexts
