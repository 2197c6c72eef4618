#include "base/agents/schedule_clock.h"
#include "base/foundation/decimal.h"

#include "base/agents/agent_store.h"
#include "base/foundation/clock.h"
#include "base/shell/features.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

constexpr qint64 kUsageEveryMs = 900'000;
// A pull by the daily time may start a little after it (the tick, a late wake, a slow
// engine); the every-N-days count forgives that much.
constexpr qint64 kDailyMarginSecs = 3600;

const QString kWorking = QStringLiteral("working");


// The newest pull's start, the distant past when there is none or its id gives no date.
QDateTime lastPullOf(const QList<Run>& pulls)
{
    if (pulls.isEmpty())
        return AgentStore::distantPast();
    return pulls.first().date().value_or(AgentStore::distantPast());
}

} // namespace

ScheduleClock::ScheduleClock(Deps deps) : deps_(std::move(deps))
{
    if (!deps_.allowed)
        deps_.allowed = [](Feature f) { return Features::allowed(f); };
    if (!deps_.on)
        deps_.on = [](Feature f) { return Features::on(f); };
    if (!deps_.liteMode)
        deps_.liteMode = [] { return Features::shared().wendlePreview(); };
    if (!deps_.flavor)
        deps_.flavor = [] { return Flavor::current(); };
    if (!deps_.telegramReports)
        deps_.telegramReports = [] { return false; };
    if (!deps_.modelArgs)
        deps_.modelArgs = [] { return AgentStore::modelArgs(QStringLiteral("agents")); };
    if (!deps_.label)
        deps_.label = [](const Mission::Schedule& s) { return s.label(); };
    if (!deps_.zone)
        deps_.zone = [] { return QTimeZone::systemTimeZone(); };
}

ScheduleClock::ScheduleClock() : ScheduleClock(Deps{}) {}

ScheduleClock& ScheduleClock::shared()
{
    static ScheduleClock* clock = new ScheduleClock();
    return *clock;
}

// ---------------------------------------------------------------------------------------------
// Times of day

std::optional<std::pair<qint64, qint64>> ScheduleClock::hourMinute(const QString& text)
{
    QList<qint64> numbers;
    for (const QString& piece : text.split(u':', Qt::SkipEmptyParts))
        if (const auto n = foundation::decimalInteger(piece))
            numbers.append(*n);
    if (numbers.size() != 2)
        return std::nullopt;
    return std::pair(numbers[0], numbers[1]);
}

std::optional<QDateTime> ScheduleClock::dayAt(const QDate& day, int hour, int minute, const QTimeZone& zone)
{
    if (!day.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    // The wall-clock reading written as if it were UTC; a moment has that reading in the zone
    // when the zone's offset at the moment is the one subtracted.
    const QDateTime wallAsUtc(day, QTime(hour, minute), QTimeZone::utc());
    const qint64 wall = wallAsUtc.toSecsSinceEpoch();
    const QDateTime from = wallAsUtc.addDays(-2), to = wallAsUtc.addDays(2);
    const QTimeZone::OffsetDataList transitions = zone.transitions(from, to);

    QList<int> offsets{zone.offsetFromUtc(from), zone.offsetFromUtc(wallAsUtc), zone.offsetFromUtc(to)};
    for (const QTimeZone::OffsetData& t : transitions)
        offsets.append(t.offsetFromUtc);
    std::optional<qint64> first;
    for (int offset : std::as_const(offsets)) {
        const qint64 utc = wall - offset;
        if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc())) == offset)
            first = first ? std::min(*first, utc) : utc;
    }
    if (first)
        return QDateTime::fromSecsSinceEpoch(*first, zone);

    // Skipped by a jump forward: the next time that exists is the moment of the jump.
    for (const QTimeZone::OffsetData& t : transitions) {
        const qint64 at = t.atUtc.toSecsSinceEpoch();
        const int before = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(at - 1, QTimeZone::utc()));
        if (t.offsetFromUtc > before && at + before <= wall && wall < at + t.offsetFromUtc)
            return QDateTime::fromSecsSinceEpoch(at, zone);
    }
    return std::nullopt;
}

std::optional<QDateTime> ScheduleClock::todayAt(const QString& text, const QDateTime& now, const QTimeZone& zone)
{
    const auto hm = hourMinute(text);
    if (!hm || hm->first < 0 || hm->first > 23 || hm->second < 0 || hm->second > 59)
        return std::nullopt;
    return dayAt(now.toTimeZone(zone).date(), int(hm->first), int(hm->second), zone);
}

// ---------------------------------------------------------------------------------------------
// Schedules

std::optional<qint64> ScheduleClock::interval(const std::optional<qint64>& count)
{
    if (!count || *count <= 0)
        return std::nullopt;
    return count;
}

bool ScheduleClock::allows(const Mission::Schedule& s, const QDateTime& moment, const QTimeZone& zone)
{
    const double seconds = moment.toMSecsSinceEpoch() / 1000.0;
    if (s.startAt && seconds < *s.startAt)
        return false;
    if (s.endAt && *s.endAt < seconds)
        return false;
    if (!s.weekdays)
        return true;
    // The calendar counts Monday as 1 and Sunday as 7; schedules count Sunday as 1.
    const qint64 weekday = moment.toTimeZone(zone).date().dayOfWeek() % 7 + 1;
    return s.weekdays->contains(weekday);
}

bool ScheduleClock::due(const Mission::Schedule& s, const Moment& m, const QTimeZone& zone)
{
    if (s.onceAt)
        return double(m.now.toMSecsSinceEpoch()) >= *s.onceAt * 1000.0 && !m.anyPull;
    if (!allows(s, m.now, zone))
        return false;

    // Whole units since the last pull; a last pull in the future (a clock set back) is never
    // old enough.
    const qint64 since = m.lastPull.msecsTo(m.now);
    bool intervalDue = false;
    if (const auto minutes = interval(s.everyMinutes))
        intervalDue = since >= 0 && since / 60'000 >= *minutes;
    if (const auto hours = interval(s.everyHours))
        intervalDue = since >= 0 && since / 3'600'000 >= *hours;

    if (!s.dailyAt)
        return intervalDue;
    const auto t = todayAt(*s.dailyAt, m.now, zone);
    if (!t)
        return intervalDue;
    // The daily time fell since the previous tick and nothing was pulled since it.
    if (!(m.lastCheck < *t && *t <= m.now) || !(m.lastPull < *t))
        return false;
    if (!s.everyDays || *s.everyDays < 2 || !m.anyPull)
        return true;
    // Every N days: the last pull started no later than a margin after the daily time N
    // calendar days back, so a mission pulled by its daily time comes round again N days on.
    const auto hm = hourMinute(*s.dailyAt);
    const QDate back = m.now.toTimeZone(zone).date().addDays(-*s.everyDays);
    const auto before = dayAt(back, int(hm->first), int(hm->second), zone);
    return before && m.lastPull <= before->addSecs(kDailyMarginSecs);
}

// ---------------------------------------------------------------------------------------------
// The tick

bool ScheduleClock::missionsRun() const
{
    if (!deps_.allowed(Feature::missions))
        return false;
    if (deps_.on(Feature::missions))
        return true;
    // The Telegram bridge's digests and briefs are made of the missions' reports.
    return deps_.on(Feature::telegram) && deps_.telegramReports();
}

void ScheduleClock::usageJob(AgentStore& store, const QDateTime& now)
{
    if (store.lastRecord().msecsTo(now) < kUsageEveryMs)
        return;
    if (deps_.liteMode())
        return;
    const Flavor flavor = deps_.flavor();
    if (!(flavor == Flavor::hobbet)) {
        const FeatureSet own = flavor == Flavor::lumora ? Flavor::lumoraFeatures() : Flavor::mossbyFeatures();
        if (!own.contains(Feature::usage) || !deps_.on(Feature::usage))
            return;
    }
    store.setLastRecord(now);
    const QPointer<AgentStore> target(&store);
    store.zephle({QStringLiteral("limits")}, [target](const std::optional<QString>&) {
        if (target)
            target->zephle({QStringLiteral("usage"), QStringLiteral("today")});
    });
}

void ScheduleClock::pull(AgentStore& store, const Agent& agent, const Mission::Schedule& schedule, bool log)
{
    if (log)
        store.deps().log(QStringLiteral("schedule: pulling ") + agent.name + QStringLiteral(" (") +
                         deps_.label(schedule) + u')');
    store.zephle(QStringList{QStringLiteral("pull"), agent.name} + deps_.modelArgs());
}

void ScheduleClock::warnOnce(AgentStore& store, const Agent& agent, const Mission::Schedule& s)
{
    if (s.onceAt)
        return;
    QStringList bad;
    if (s.everyMinutes && !interval(s.everyMinutes))
        bad.append(QStringLiteral("everyMinutes %1").arg(*s.everyMinutes));
    if (s.everyHours && !interval(s.everyHours))
        bad.append(QStringLiteral("everyHours %1").arg(*s.everyHours));
    if (bad.isEmpty())
        return;
    const QString key = agent.name + u'|' + bad.join(u',');
    if (warned_.contains(key))
        return;
    warned_.insert(key);
    store.deps().log(QStringLiteral("schedule: ignoring ") + bad.join(QStringLiteral(" and ")) +
                     QStringLiteral(" of ") + agent.name);
}

void ScheduleClock::tick(AgentStore& store)
{
    const QDateTime now = store.deps().clock->now();
    const QTimeZone zone = deps_.zone();
    usageJob(store, now);

    if (missionsRun()) {
        const QList<Agent> missions = store.allMissions();
        for (const Agent& agent : missions) {
            if (!agent.mission || !agent.mission->schedule)
                continue;
            const Mission::Schedule& schedule = *agent.mission->schedule;
            if (QFileInfo::exists(agent.dir + QStringLiteral("/done")))
                continue;   // paused
            warnOnce(store, agent, schedule);

            const QList<Run> pulls = store.pulls(agent);
            QStringList stuck;
            bool waiting = false;
            for (const Run& r : pulls) {
                if (r.status != kWorking)
                    continue;
                const auto started = r.date();
                if (started && started->msecsTo(now) >= deps_.stuckPullMs)
                    stuck.append(r.id);
                else
                    waiting = true;
            }
            if (waiting)
                continue;

            const Moment moment{now, store.lastCheck(), lastPullOf(pulls), !pulls.isEmpty()};
            if (!due(schedule, moment, zone))
                continue;
            if (stuck.isEmpty()) {
                pull(store, agent, schedule, !schedule.onceAt);
                continue;
            }
            // Stopping ends every working run of the agent; a chat with it that is under way
            // is the user's, so the hung pull waits for it to end.
            const QList<Run> all = store.runs().value(agent.name);
            if (std::any_of(all.begin(), all.end(), [](const Run& r) { return r.status == kWorking && !r.isReport(); }))
                continue;
            store.deps().log(QStringLiteral("schedule: stopping ") + agent.name +
                             QStringLiteral(", its pull has been working since ") + stuck.last());
            const QPointer<AgentStore> target(&store);
            const bool log = !schedule.onceAt;
            store.zephle({QStringLiteral("stop"), agent.name}, [this, target, agent, schedule, log](const std::optional<QString>&) {
                if (target)
                    pull(*target, agent, schedule, log);
            });
        }
    }
    store.setLastCheck(now);
}

// ---------------------------------------------------------------------------------------------
// The store's side

void AgentStore::runSchedules()
{
    ScheduleClock::shared().tick(*this);
}

std::optional<QDateTime> AgentStore::today(const QString& at)
{
    return ScheduleClock::todayAt(at, QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
}
