#include "base/agents/schedule_clock.h"

#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/foundation/clock.h"
#include "base/shell/features.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

constexpr qint64 kUsageEveryMs = 900'000;

// The newest pull's start, the distant past when there is none or its id gives no date.
QDateTime lastPullOf(const QList<Run>& pulls)
{
    if (pulls.isEmpty())
        return ScheduleTime::distantPast();
    return pulls.first().date().value_or(ScheduleTime::distantPast());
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
        deps_.modelArgs = [] { return AgentEngine::modelArgs(QStringLiteral("agents")); };
    if (!deps_.label)
        deps_.label = [](const Mission::Schedule& s) { return s.label(); };
    if (!deps_.zone)
        deps_.zone = [] { return QTimeZone::systemTimeZone(); };
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    // Daily times count from the moment the clock is made, so a start after one does not
    // pull for it that day.
    lastCheck_ = deps_.clock->now();
    lastRecord_ = ScheduleTime::distantPast();
}

ScheduleClock::ScheduleClock() : ScheduleClock(Deps{}) {}

ScheduleClock& ScheduleClock::shared()
{
    static ScheduleClock* clock = new ScheduleClock();
    return *clock;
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
    if (lastRecord_.msecsTo(now) < kUsageEveryMs)
        return;
    if (deps_.liteMode())
        return;
    const Flavor flavor = deps_.flavor();
    if (!(flavor == Flavor::hobbet)) {
        const FeatureSet own = flavor == Flavor::lumora ? Flavor::lumoraFeatures() : Flavor::mossbyFeatures();
        if (!own.contains(Feature::usage) || !deps_.on(Feature::usage))
            return;
    }
    lastRecord_ = now;
    const QPointer<AgentStore> target(&store);
    store.zephle({QStringLiteral("limits")}, [target](const std::optional<QString>&) {
        if (target)
            target->zephle({QStringLiteral("usage"), QStringLiteral("today")});
    });
}

void ScheduleClock::pull(AgentStore& store, const Agent& agent, const Mission::Schedule& schedule, bool log)
{
    if (log)
        store.deps().log(QStringLiteral("schedule: pulling ") + agent.name + QStringLiteral(" (")
                         + deps_.label(schedule) + u')');
    store.zephle(QStringList{QStringLiteral("pull"), agent.name} + deps_.modelArgs());
}

void ScheduleClock::warnOnce(AgentStore& store, const Agent& agent, const Mission::Schedule& s)
{
    if (s.onceAt)
        return;
    QStringList bad;
    if (s.everyMinutes && !ScheduleTime::interval(s.everyMinutes))
        bad.append(QStringLiteral("everyMinutes %1").arg(*s.everyMinutes));
    if (s.everyHours && !ScheduleTime::interval(s.everyHours))
        bad.append(QStringLiteral("everyHours %1").arg(*s.everyHours));
    if (bad.isEmpty())
        return;
    const QString key = agent.name + u'|' + bad.join(u',');
    if (warned_.contains(key))
        return;
    warned_.insert(key);
    store.deps().log(QStringLiteral("schedule: ignoring ") + bad.join(QStringLiteral(" and ")) + QStringLiteral(" of ")
                     + agent.name);
}

void ScheduleClock::tick(AgentStore& store)
{
    const QDateTime now = deps_.clock->now();
    const QTimeZone zone = deps_.zone();
    usageJob(store, now);

    if (missionsRun()) {
        const QList<Agent> missions = store.allMissions();
        for (const Agent& agent : missions) {
            if (!agent.mission || !agent.mission->schedule)
                continue;
            const Mission::Schedule& schedule = *agent.mission->schedule;
            if (QFileInfo::exists(agent.dir + QStringLiteral("/done")))
                continue; // paused
            warnOnce(store, agent, schedule);

            const QList<Run> pulls = store.pulls(agent);
            QStringList stuck;
            bool waiting = false;
            for (const Run& r : pulls) {
                if (r.status != Run::working)
                    continue;
                const auto started = r.date();
                if (started && started->msecsTo(now) >= deps_.stuckPullMs)
                    stuck.append(r.id);
                else
                    waiting = true;
            }
            if (waiting)
                continue;

            const ScheduleTime::Moment moment{now, lastCheck_, lastPullOf(pulls), !pulls.isEmpty()};
            if (!ScheduleTime::due(schedule, moment, zone))
                continue;
            if (stuck.isEmpty()) {
                pull(store, agent, schedule, !schedule.onceAt);
                continue;
            }
            // Stopping ends every working run of the agent; a chat with it that is under way
            // is the user's, so the hung pull waits for it to end.
            const QList<Run> all = store.runs().value(agent.name);
            if (std::any_of(all.begin(), all.end(),
                            [](const Run& r) { return r.status == Run::working && !r.isReport(); }))
                continue;
            store.deps().log(QStringLiteral("schedule: stopping ") + agent.name
                             + QStringLiteral(", its pull has been working since ") + stuck.last());
            const QPointer<AgentStore> target(&store);
            const bool log = !schedule.onceAt;
            store.zephle({QStringLiteral("stop"), agent.name},
                         [this, target, agent, schedule, log](const std::optional<QString>&) {
                             if (target)
                                 pull(*target, agent, schedule, log);
                         });
        }
    }
    lastCheck_ = now;
}

// ---------------------------------------------------------------------------------------------
// The store's side

void AgentStore::runSchedules() { ScheduleClock::shared().tick(*this); }

std::optional<QDateTime> AgentStore::today(const QString& at) { return ScheduleTime::today(at); }
