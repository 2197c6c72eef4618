/*
 * Builds the display text for unread runs and carries out what picking them does. Both summaries
 * go through the same per-run line, which joins title, kind word and start time. The overloads
 * without a time or locale take the current moment and the system locale, so the fuller ones
 * depend only on their arguments and the run folder.
 */
#include "base/dock/unread_list.h"

#include "base/agents/agent_store.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace UnreadList {

QString kindWord(const Run& run)
{
    // Looked up on disk at each call and tested first, so a heartbeat entry wins over whatever
    // kind the run has.
    if (QFileInfo::exists(run.dir + QStringLiteral("/heartbeat")))
        return QStringLiteral("heartbeat");
    if (run.kind == QStringLiteral("check"))
        return QStringLiteral("check");
    if (run.isReport())
        return QStringLiteral("report");
    return QStringLiteral("reply");
}

namespace {
// The locale's long date without the weekday and with the month's short name: the nearest Qt
// has to an abbreviated date style.
QString abbreviatedDate(const QDate& date, const QLocale& locale)
{
    // US English "dddd, MMMM d, yyyy" becomes "MMM d, yyyy"; the final trim covers locales that
    // put the weekday last.
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("dddd[,.]?\\s*")));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}
} // namespace

QString timeText(const std::optional<QDateTime>& start, const QDateTime& now, const QLocale& locale)
{
    if (!start)
        return {};
    const QString time = locale.toString(start->time(), QLocale::ShortFormat);
    // Calendar days are compared, not elapsed hours: a run from 23:59 already carries its date at
    // 00:01.
    if (start->date() == now.date())
        return time;
    return abbreviatedDate(start->date(), locale) + u' ' + time;
}

QString line(const Unread& u, const QDateTime& now, const QLocale& locale)
{
    static const QString dot = QStringLiteral(" \u00B7 ");
    return u.title + dot + kindWord(u.run) + dot + timeText(u.run.date(), now, locale);
}

QString line(const Unread& u) { return line(u, QDateTime::currentDateTime(), QLocale::system()); }

QString summary(const QList<Unread>& runs, const QDateTime& now, const QLocale& locale)
{
    const qsizetype n = runs.size();
    QString s = QString::number(n) + QStringLiteral(" unread:\n");
    QStringList bullets;
    // With 11 runs, eight bullets are followed by "…and 3 more"; with exactly eight there is no
    // closing line.
    for (qsizetype i = 0; i < std::min<qsizetype>(n, summaryLines); ++i)
        bullets << QStringLiteral("\u2022 ") + line(runs[i], now, locale);
    s += bullets.join(u'\n');
    if (n > summaryLines)
        s += QStringLiteral("\n\u2026and ") + QString::number(n - summaryLines) + QStringLiteral(" more");
    return s;
}

QString summary(const AgentStore& store)
{
    return summary(store.unreadRuns(), QDateTime::currentDateTime(), QLocale::system());
}

QString pill(qsizetype count) { return QString::number(count) + QStringLiteral(" unread"); }

void choose(AgentStore& store, const Unread& unread, const std::function<void(const Agent&)>& show)
{
    if (const auto agent = store.agentNamed(unread.agent)) {
        // An empty std::function throws when called. The run is not marked seen on this path.
        if (show)
            show(*agent);
        return;
    }
    store.markSeen({unread.run});
}

void markAllRead(AgentStore& store, const QList<Unread>& runs)
{
    QList<Run> list;
    list.reserve(runs.size());
    for (const Unread& u : runs)
        list << u.run;
    store.markSeen(list);
}

} // namespace UnreadList
