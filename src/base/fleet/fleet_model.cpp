#include "base/fleet/fleet_model.h"

#include "base/agents/agent.h"
#include "base/agents/agent_store.h"
#include "base/agents/schedule_time.h"
#include "base/fleet/fleet_node_cache.h"
#include "base/fleet/telegram_presence.h"
#include "base/foundation/clock.h"
#include "base/foundation/epoch_seconds.h"
#include "base/shell/features.h"

#include <QFileInfo>
#include <QUrl>

#include <cmath>

namespace FleetModel {

namespace {

// A daily time counts for an every-N-days schedule when it lies at least N days, less this
// much, after the last pull: a pull started a little after its daily time still counts as it.
constexpr qint64 kEveryDaysMarginSecs = 3600;

QDateTime moment(double secondsSince1970, const QTimeZone& zone)
{
    return foundation::epochMoment(secondsSince1970, zone);
}

double seconds(const QDateTime& t) { return double(t.toMSecsSinceEpoch()) / 1000.0; }

// Sunday is 1 in schedules, 7 in the calendar.
qint64 weekday(const QDateTime& t, const QTimeZone& zone) { return t.toTimeZone(zone).date().dayOfWeek() % 7 + 1; }

} // namespace

std::optional<QDateTime> nextRun(const Mission::Schedule& s, const NextRunFacts& f)
{
    if (f.done)
        return std::nullopt;
    // A pull whose date does not read counts as none for the intervals and the day gate.
    const bool known = f.lastPull.has_value();
    const QDateTime last = known ? *f.lastPull : ScheduleTime::distantPast();

    // A once-only schedule runs while nothing has run, at its time even when that has passed.
    if (s.onceAt) {
        if (f.anyPull)
            return std::nullopt;
        return moment(*s.onceAt, f.zone);
    }

    QDateTime from = f.now;
    if (s.startAt)
        from = std::max(moment(*s.startAt, f.zone), f.now);

    // Intervals count from the last pull, hours over minutes. A zero or negative count is none,
    // as for the schedule clock, which never pulls by it.
    std::optional<QDateTime> best;
    if (const auto minutes = ScheduleTime::interval(s.everyMinutes))
        best = known ? std::max(last.addSecs(*minutes * 60), from) : from;
    if (const auto hours = ScheduleTime::interval(s.everyHours))
        best = known ? std::max(last.addSecs(*hours * 3600), from) : from;

    if (s.dailyAt) {
        const auto hm = ScheduleTime::hourMinute(*s.dailyAt);
        if (!hm)
            return std::nullopt;
        // An hour or minute out of range places no day: the intervals' answer stands.
        const bool placeable = hm->first >= 0 && hm->first <= 23 && hm->second >= 0 && hm->second <= 59;
        const QDate first = from.toTimeZone(f.zone).date();
        const bool gated = s.everyDays && *s.everyDays > 1 && known;
        const QDateTime gate
            = gated ? last.toTimeZone(f.zone).addDays(*s.everyDays).addSecs(-kEveryDaysMarginSecs) : QDateTime();
        for (int i = 0; placeable && i < dailySearchDays; ++i) {
            const auto t = ScheduleTime::dayAt(first.addDays(i), int(hm->first), int(hm->second), f.zone);
            if (!t)
                continue;
            if (s.weekdays && !s.weekdays->contains(weekday(*t, f.zone)))
                continue;
            if (gated && *t < gate)
                continue;
            if (*t > f.now) {
                best = t;
                break;
            }
            // Today's time has passed with no pull since: due now, if the schedule clock has not
            // looked since it passed. When it has (the app started after it), the clock does not
            // pull for it that day, and the run that will happen is the next day's.
            if (i == 0 && last < *t && (!s.startAt || seconds(*t) >= *s.startAt)
                && (!f.lastCheck || *f.lastCheck < *t)) {
                best = t;
                break;
            }
        }
    }

    if (s.endAt && best && seconds(*best) > *s.endAt)
        return std::nullopt;
    return best;
}

std::optional<QDateTime> nextRun(const Agent& agent, const AgentStore& store, const QDateTime& now,
                                 const QTimeZone& zone)
{
    if (!agent.mission || !agent.mission->schedule)
        return std::nullopt;
    const QList<Run> pulls = store.pulls(agent);
    NextRunFacts f;
    f.done = QFileInfo::exists(agent.dir + QStringLiteral("/done"));
    f.anyPull = !pulls.isEmpty();
    f.lastPull = pulls.isEmpty() ? std::nullopt : pulls.first().date();
    f.now = now;
    f.zone = zone;
    if (store.deps().scheduleCheckedAt)
        f.lastCheck = store.deps().scheduleCheckedAt();
    return nextRun(*agent.mission->schedule, f);
}

std::optional<QDateTime> nextRun(const Agent& agent, const AgentStore& store)
{
    return nextRun(agent, store, store.deps().clock->now());
}

QList<FleetNode> nodes(const AgentStore& store) { return nodes(store, store.deps().clock->now()); }

QList<FleetNode> nodes(const AgentStore& store, const QDateTime& now) { return FleetNodeCache().nodes(store, now); }

QString status(const std::optional<Run>& run, bool done)
{
    if (done)
        return FleetNode::complete;
    if (!run)
        return FleetNode::idle;
    if (run->status == u"working")
        return FleetNode::working;
    if (run->status == u"error" || run->status == u"died")
        return FleetNode::error;
    if (run->status == u"done")
        return run->seen ? FleetNode::done : FleetNode::waiting;
    return FleetNode::done;
}

QString sourcesLabel(const Mission::Sources& s)
{
    static const QString open = QStringLiteral("\u201C"), close = QStringLiteral("\u201D");
    QStringList parts;
    for (const QString& r : s.reddit)
        parts.append(QStringLiteral("r/") + r);
    if (s.hn)
        parts.append(QStringLiteral("HN ") + open + *s.hn + close);
    for (const QString& w : s.web) {
        if (w.startsWith(QLatin1String("http"))) {
            const QUrl url(w, QUrl::StrictMode);
            const QString host = url.isValid() ? url.host() : QString();
            parts.append(host.isEmpty() ? w : host);
        } else {
            parts.append(QStringLiteral("web ") + open + w + close);
        }
    }
    for (const QString& t : s.track.value_or(QStringList()))
        parts.append(QStringLiteral("USPS ") + t);
    if (s.mine.value_or(false))
        parts.append(QStringLiteral("calendar + mail"));
    return parts.isEmpty() ? QStringLiteral("the web") : parts.join(QStringLiteral(", "));
}

QString leadName(const std::optional<Mission>& m)
{
    if (!m)
        return QStringLiteral("agent");
    if (m->role && !m->role->isEmpty())
        return *m->role;
    if (m->satellites && !m->satellites->isEmpty())
        return QStringLiteral("lead");
    const QString kind = m->kind.value_or(QStringLiteral("orbit"));
    if (kind == u"watch")
        return QStringLiteral("watcher");
    if (kind == u"heartbeat")
        return QStringLiteral("heartbeat");
    return QStringLiteral("agent");
}

QString channels(const ChannelFacts& f)
{
    // This computer on Linux, through the desktop's words where the views draw it.
    QStringList list{QStringLiteral("This Mac")};
    if (f.telegram)
        list.append(f.botName ? QStringLiteral("Telegram @") + *f.botName : QStringLiteral("Telegram"));
    if (f.phone)
        list.append(QStringLiteral("Phone"));
    return list.join(QStringLiteral(" \u00B7 "));
}

QString channels()
{
    ChannelFacts f;
    if (const TelegramPresence* t = TelegramPresence::installed()) {
        f.telegram = t->enabled();
        f.botName = t->botName();
    }
    f.phone = Features::on(Feature::phone);
    return channels(f);
}

} // namespace FleetModel
