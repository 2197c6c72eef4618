#include "base/agents/schedule_clock.h"

#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/foundation/clock.h"
#include "base/shell/edition_features.h"
#include "base/shell/features.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

constexpr qint64 kUsageEveryMs = 900'000;
// A pull the engine answered with a run id that the store has not listed for this long is
// taken to be gone (its folder removed), so it no longer holds its mission back.
constexpr qint64 kUnlistedMs = 600'000;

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
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
    // Daily times count from the moment the clock is made, so a start after one does not
    // pull for it that day.
    lastCheck_ = deps_.clock->now();
    lastRecord_ = ScheduleTime::distantPast();
}

ScheduleClock::ScheduleClock() : ScheduleClock(Deps{}) {}

ScheduleClock::~ScheduleClock()
{
    if (wake_)
        deps_.scheduler->cancel(wake_);
}

QStringList ScheduleClock::queued() const
{
    QStringList names;
    for (const Queued& q : queue_)
        names.append(q.agent);
    return names;
}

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
    // The full edition records usage whatever the switch says.
    if (!(flavor == Flavor::hobbet) && (!editionOffers(flavor, Feature::usage) || !deps_.on(Feature::usage)))
        return;
    lastRecord_ = now;
    const QPointer<AgentStore> target(&store);
    store.zephle({QStringLiteral("limits")}, [target](const std::optional<QString>&) {
        if (target)
            target->zephle({QStringLiteral("usage"), QStringLiteral("today")});
    });
}

// ---------------------------------------------------------------------------------------------
// The queue

bool ScheduleClock::onItsWay(const QString& agent, const QList<Run>& pulls)
{
    if (launching_.contains(agent)
        || std::any_of(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.agent == agent; }))
        return true;
    const auto it = launched_.constFind(agent);
    if (it == launched_.constEnd())
        return false;
    const bool listed = std::any_of(pulls.begin(), pulls.end(), [&](const Run& r) { return r.id == it->runId; });
    if (listed || deps_.clock->nowMs() - it->atMs > kUnlistedMs) {
        launched_.erase(it);
        return false; // from here on the store's own view of the run decides
    }
    return true;
}

void ScheduleClock::pump()
{
    if (wake_) {
        deps_.scheduler->cancel(wake_);
        wake_ = 0;
    }
    AgentStore* store = store_;
    if (!store) {
        queue_.clear();
        return;
    }
    while (!queue_.isEmpty() && launching_.size() < std::max(1, deps_.pullsAtOnce)) {
        const qint64 now = deps_.clock->nowMs();
        if (now < nextStartMs_) {
            wake_ = deps_.scheduler->after(nextStartMs_ - now, [this, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.expired())
                    return;
                wake_ = 0;
                pump();
            });
            return;
        }
        if (start(*store, queue_.takeFirst()))
            nextStartMs_ = now + gapMs_;
    }
}

bool ScheduleClock::start(AgentStore& store, const Queued& item)
{
    // The mission as it is now: paused, changed or gone since it was queued, it waits for its
    // next time like any other.
    if (!missionsRun())
        return false;
    const QList<Agent>& missions = store.allMissions();
    const auto agent
        = std::find_if(missions.begin(), missions.end(), [&](const Agent& a) { return a.name == item.agent; });
    if (agent == missions.end() || !agent->mission || !agent->mission->schedule
        || QFileInfo::exists(agent->dir + QStringLiteral("/done")))
        return false;
    const Mission::Schedule schedule = *agent->mission->schedule;
    const QString name = item.agent;
    const auto alive = std::weak_ptr<bool>(alive_);
    launching_.insert(name);
    if (item.stopFirst) {
        store.zephle({QStringLiteral("stop"), name}, [this, alive, name](const std::optional<QString>&) {
            if (alive.expired())
                return;
            launching_.remove(name);
            queue_.prepend({name, false}); // the pull follows its stop before anything else
            pump();
        });
        return true;
    }
    if (!schedule.onceAt)
        store.deps().log(QStringLiteral("schedule: pulling ") + name + QStringLiteral(" (") + deps_.label(schedule)
                         + u')');
    store.zephle(QStringList{QStringLiteral("pull"), name} + deps_.modelArgs(),
                 [this, alive, name](const std::optional<QString>& id) {
                     if (!alive.expired())
                         answered(name, id);
                 });
    return true;
}

void ScheduleClock::answered(const QString& agent, const std::optional<QString>& runId)
{
    launching_.remove(agent);
    // Until the store lists the run, the mission counts as pulled; a launch that failed leaves
    // it due at the next tick.
    if (runId)
        launched_.insert(agent, {*runId, deps_.clock->nowMs()});
    pump();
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

    store_ = &store;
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
            if (onItsWay(agent.name, pulls))
                continue;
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
                queue_.append({agent.name, false});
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
            queue_.append({agent.name, true});
        }
        const int atOnce = std::max(1, deps_.pullsAtOnce);
        gapMs_ = queue_.size() > atOnce ? deps_.spreadMs / queue_.size() : 0;
        pump();
    }
    lastCheck_ = now;
}

// ---------------------------------------------------------------------------------------------
// The store's side

void AgentStore::runSchedules() { ScheduleClock::shared().tick(*this); }

std::optional<QDateTime> AgentStore::today(const QString& at) { return ScheduleTime::today(at); }
