/*
 * Builds the status card's texts as pure functions of their arguments, with no state kept between
 * calls.
 */
#include "base/status/status_card.h"

#include "base/foundation/graphemes.h"

#include <algorithm>

namespace StatusCard {

QString pickerLabel(const std::optional<StatusSession>& session)
{
    return session ? session->title : QStringLiteral("Pick a session");
}

QString columnTitle(bool tasks) { return tasks ? QStringLiteral("Task") : QStringLiteral("Step"); }

std::optional<QString> earlierLine(int earlier)
{
    // Zero and negative counts give no line at all, so the caller can tell "nothing hidden" from a
    // text to show.
    if (earlier < 1)
        return std::nullopt;
    return QStringLiteral("%1 earlier steps done").arg(earlier);
}

QString emptyLine(bool followed)
{
    return followed ? QStringLiteral("Nothing yet this turn.") : QStringLiteral("No Claude Code session found.");
}

QString footnote(bool tasks)
{
    return tasks ? QStringLiteral("Its task list, live.")
                 : QStringLiteral("No task list in this session: these are its steps this turn, live.");
}

QString summary(bool taskList, const QList<StatusRow>& rows, const QString& ask)
{
    // Counts within the given rows only; failed and stopped rows are not done.
    const auto done
        = std::count_if(rows.begin(), rows.end(), [](const StatusRow& r) { return r.state == StatusRow::State::done; });
    // The ask goes in last: each arg() fills the lowest marker left, so a "%2" typed in the ask
    // cannot swallow a count.
    return QStringLiteral("%1: %2 rows, %3 done; ask: %4")
        .arg(taskList ? QStringLiteral("task list") : QStringLiteral("steps this turn"))
        .arg(rows.size())
        .arg(done)
        .arg(foundation::graphemePrefix(ask, 60));
}

} // namespace StatusCard
