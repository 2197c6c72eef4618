/*
 * Works out the sidebar's contents from the loaded sessions, the pins, the folder entries and the
 * filters. A pin wins over a folder and a folder over the main list: shown leaves out pinned and
 * filed sessions, and inFolder leaves out pinned ones. matches and passes are the tests these
 * lists share, while group and sort settle what an "app" choice means before anything is arranged.
 * groups takes the list that shown made and does its own sorting, so that list may come in any
 * order.
 */
#include "base/history/session_lists.h"

#include "base/history/history_text.h"
#include "base/history/name_order.h"

#include <QLocale>
#include <algorithm>
#include <numeric>

namespace SessionLists {

// "app" is first replaced by the app's own choice, then checked like a direct one. With groupBy
// "app", an appGroup of "custom" gives "none", and an unset or unknown one gives "date".
QString group(const SessionFilters& f)
{
    QString g = f.groupBy;
    if (g == QLatin1String("app"))
        g = f.appGroup.value_or(QStringLiteral("date"));
    if (g == QLatin1String("date") || g == QLatin1String("project") || g == QLatin1String("none"))
        return g;
    if (g == QLatin1String("custom"))
        return QStringLiteral("none");
    return QStringLiteral("date");
}

QString sort(const SessionFilters& f)
{
    QString s = f.sortBy;
    if (s == QLatin1String("app"))
        s = f.appSort.value_or(QStringLiteral("recency"));
    return s == QLatin1String("alpha") ? QStringLiteral("alpha") : QStringLiteral("recency");
}

bool filtered(const SessionFilters& f) { return f.status != QLatin1String("active") || f.notInApp; }

bool matches(const HistorySession& s, const QString& search)
{
    if (search.isEmpty())
        return true;
    return HistoryText::contains(s.shownName(), search) || HistoryText::contains(s.first, search);
}

bool passes(const HistorySession& s, const SessionFilters& f)
{
    // A session whose archived state is unknown counts as active. Under a status such as "all",
    // neither test applies.
    const bool archived = s.archived.value_or(false);
    if (f.status == QLatin1String("active") && archived)
        return false;
    if (f.status == QLatin1String("archived") && !archived)
        return false;
    // Turning notInApp on adds the sessions that are not in the app; it does not narrow the list
    // to them.
    if (!f.notInApp && s.inApp == false)
        return false;
    return true;
}

// Sorts pairs of time and index, then copies the sessions out in that order. Times 5, none and 9
// give the indexes 2, 0, 1. The indexes refer to the list as it came in, so it must stay unchanged
// until `out` is complete.
void sortSessions(QList<HistorySession>& sessions, const QString& sort)
{
    // Each session's moment is read once, not at every comparison.
    QList<std::pair<qint64, qsizetype>> keys;
    keys.reserve(sessions.size());
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const auto d = sessions.at(i).date();
        keys.append({d ? d->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (sort == QLatin1String("alpha")) {
        // Runs on keys already sorted by time, and being stable it leaves sessions with equal
        // names newest first.
        std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
            return NameOrder::less(sessions.at(a.second).shownName(), sessions.at(b.second).shownName());
        });
    }
    QList<HistorySession> out;
    out.reserve(sessions.size());
    for (const auto& k : keys)
        out.append(sessions.at(k.second));
    sessions = std::move(out);
}

namespace {
// The heading of a session of `date` on `today`, both in the zone of the list.
QString bucketOn(const std::optional<QDateTime>& date, const QDate& today, const QTimeZone& zone)
{
    if (!date || !date->isValid())
        return QStringLiteral("Older");
    // The day is taken only after conversion to the list's zone, since one moment near midnight
    // can fall on different dates in different zones.
    const QDate day = date->toTimeZone(zone).date();
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    // Counts calendar days, not spans of 24 hours. 6 days ago is still "Previous 7 days", 7 falls
    // under "Previous 30 days", and 30 gets its month and year.
    const qint64 days = day.daysTo(today);
    if (days < 7)
        return QStringLiteral("Previous 7 days");
    if (days < 30)
        return QStringLiteral("Previous 30 days");
    return QLocale().toString(day, QStringLiteral("MMMM yyyy"));
}
} // namespace

QString bucket(const std::optional<QDateTime>& date, const QDateTime& now, const QTimeZone& zone)
{
    return bucketOn(date, now.toTimeZone(zone).date(), zone);
}

// An entry that names a folder no longer in the list gives nothing, so shown puts that session
// back in the main list.
std::optional<HistoryFolder> folderOf(const HistorySession& s, const QList<HistoryFolder>& folders,
                                      const QHash<QString, QString>& inFolder)
{
    const auto entry = inFolder.constFind(s.id);
    if (entry == inFolder.constEnd())
        return std::nullopt;
    for (const HistoryFolder& f : folders) {
        if (f.id == *entry)
            return f;
    }
    return std::nullopt;
}

QList<HistorySession> shown(const QList<HistorySession>& sessions, const QStringList& pinned,
                            const QList<HistoryFolder>& folders, const QHash<QString, QString>& inFolder,
                            const SessionFilters& f)
{
    QList<HistorySession> out;
    for (const HistorySession& s : sessions) {
        if (pinned.contains(s.id) || folderOf(s, folders, inFolder))
            continue;
        if (!f.showRuns && s.headless.value_or(false))
            continue;
        if (matches(s, f.search) && passes(s, f))
            out.append(s);
    }
    return out;
}

// Headings are found in recency order and filled in display order. Say A, B, C are newest first,
// in projects x, y, x, and sort by name as C, A, B: the groups are x with C, A, then y with B.
QList<SessionGroup> groups(const QList<HistorySession>& shownList, const SessionFilters& f, const QDateTime& now,
                           const QTimeZone& zone)
{
    QList<HistorySession> recency = shownList;
    sortSessions(recency, QStringLiteral("recency"));
    // The shown order as places in `recency`: the groups come in order of their newest session.
    QList<qsizetype> display(recency.size());
    std::iota(display.begin(), display.end(), qsizetype(0));
    if (sort(f) == QLatin1String("alpha")) {
        std::stable_sort(display.begin(), display.end(), [&](qsizetype a, qsizetype b) {
            return NameOrder::less(recency.at(a).shownName(), recency.at(b).shownName());
        });
    }
    const QString g = group(f);
    // This grouping returns one group even for an empty list, headed "0 sessions"; the others then
    // return no groups.
    if (g == QLatin1String("none")) {
        QList<HistorySession> all;
        all.reserve(display.size());
        for (const qsizetype i : display)
            all.append(recency.at(i));
        return {SessionGroup{QString::number(all.size()) + QStringLiteral(" sessions"), all}};
    }
    // Each session's heading is worked out once, and today's date once for all of them.
    const QDate today = now.toTimeZone(zone).date();
    QList<SessionGroup> out;
    // Maps a heading to its index in `out`. An index stays right as `out` grows, where a pointer
    // to a group could be left dangling by an append.
    QHash<QString, qsizetype> place;
    QList<qsizetype> groupOf; // by place in `recency`
    groupOf.reserve(recency.size());
    for (const HistorySession& s : recency) {
        const QString k = g == QLatin1String("project") ? s.folder() : bucketOn(s.date(), today, zone);
        auto at = place.constFind(k);
        if (at == place.constEnd()) {
            at = place.insert(k, out.size());
            out.append(SessionGroup{k, {}});
        }
        groupOf.append(*at);
    }
    for (const qsizetype i : display)
        out[groupOf.at(i)].sessions.append(recency.at(i));
    return out;
}

QList<HistorySession> inFolder(const HistoryFolder& folder, const QList<HistorySession>& sessions,
                               const QStringList& pinned, const QHash<QString, QString>& filed, const SessionFilters& f)
{
    QList<HistorySession> out;
    for (const HistorySession& s : sessions) {
        const auto entry = filed.constFind(s.id);
        if (entry == filed.constEnd() || *entry != folder.id || pinned.contains(s.id))
            continue;
        if (matches(s, f.search) && passes(s, f))
            out.append(s);
    }
    // Uses the same resolved order as the main list, so folders and groups follow one choice.
    sortSessions(out, sort(f));
    return out;
}

QList<HistorySession> pinnedShown(const QList<HistorySession>& sessions, const QStringList& pinned,
                                  const QString& search)
{
    QList<HistorySession> out;
    // Looping over the pins, not the sessions, is what gives pin order; a pin whose session is not
    // loaded is passed over.
    for (const QString& id : pinned) {
        const auto found
            = std::find_if(sessions.cbegin(), sessions.cend(), [&](const HistorySession& s) { return s.id == id; });
        if (found != sessions.cend() && matches(*found, search))
            out.append(*found);
    }
    return out;
}

} // namespace SessionLists
