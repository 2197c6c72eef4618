#pragma once
// The minute tick that pulls missions by themselves and keeps the usage records current. Each
// tick it starts the usage job (the engine's "limits", then "usage today") at most every 900 s,
// and queues a pull of every active mission whose schedule is due. The queue starts a few pulls
// at a time, spread over the minute: two hundred missions due together would otherwise start two
// hundred engines in one turn of the event loop, all contending for the data home's run lock.
// Between ticks it remembers the previous tick, the usage job's last start and the pulls on their
// way (queued, launching, or launched and not yet listed by the store); everything else is read
// afresh from the store. The time arithmetic (times of day across daylight-saving jumps, windows,
// due or not) is ScheduleTime's.
#include "base/agents/mission.h"
#include "base/agents/schedule_time.h"
#include "base/shell/feature.h"
#include "base/shell/flavor.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

class AgentStore;
struct Agent;
namespace foundation {
class Clock;
class Scheduler;
using TaskId = quint64;
} // namespace foundation
struct Run;

class ScheduleClock {
public:
    struct Deps {
        std::function<bool(Feature)> allowed; // Features::allowed when unset
        std::function<bool(Feature)> on;      // Features::on when unset
        std::function<bool()> liteMode;       // Features' lite mode ("wendlePreview") when unset
        std::function<Flavor()> flavor;       // Flavor::current when unset
        // Whether the Telegram bridge is enabled and sends digests or briefs: with the missions
        // switch off, schedules keep running for it. The bridge installs this; without a
        // bridge nothing is sent, so the answer is no.
        std::function<bool()> telegramReports;
        // "--model" and the model of the "agents" setting, or nothing (AgentEngine::modelArgs of
        // "agents" when unset).
        std::function<QStringList()> modelArgs;
        // The schedule's one-line text for the log (Mission::Schedule::label when unset).
        std::function<QString(const Mission::Schedule&)> label;
        std::function<QTimeZone()> zone;    // the system time zone when unset
        foundation::Clock* clock = nullptr; // the system clock when unset
        // A pull still "working" this long after it started is taken to be hung: when its
        // mission falls due, the clock stops it and starts the new pull instead of waiting on
        // it for ever. The store already reads a run whose process is gone as "died"; this is
        // for an engine process that lives on without finishing.
        qint64 stuckPullMs = 2 * 3'600'000;
        // Where the queue waits between pulls (Scheduler::main() when unset), on `clock`'s time.
        foundation::Scheduler* scheduler = nullptr;
        // Engine launches of the queue under way at once, at most.
        int pullsAtOnce = 3;
        // When more pulls are queued than may run at once, their starts are this span divided
        // by their number apart, so one tick's pulls are started before the next tick.
        qint64 spreadMs = 50'000;
    };

    explicit ScheduleClock(Deps deps);
    ~ScheduleClock();
    // Over the running app's features, edition, settings and time zone.
    ScheduleClock();

    // The process-wide clock the shared store's minute timer ticks.
    static ScheduleClock& shared();
    Deps& deps() { return deps_; }

    // One tick over the store's state, at this clock's present moment.
    void tick(AgentStore& store);

    // What carries over between ticks, in memory only: the previous tick (the moment this
    // clock was made, until the first tick ends) and the last start of the usage job (the
    // distant past until then).
    QDateTime lastCheck() const { return lastCheck_; }
    QDateTime lastRecord() const { return lastRecord_; }
    // The missions queued for a pull, in the order they will start.
    QStringList queued() const;

private:
    struct Queued {
        QString agent;
        bool stopFirst = false; // its pull hung: stop it, then pull
    };
    struct Launched {
        QString runId;
        qint64 atMs = 0;
    };
    void usageJob(AgentStore& store, const QDateTime& now);
    bool missionsRun() const;
    void warnOnce(AgentStore& store, const Agent& agent, const Mission::Schedule& schedule);
    // Whether a pull of the agent is on its way and not yet among `pulls` (the store's).
    bool onItsWay(const QString& agent, const QList<Run>& pulls);
    // Starts what the queue may start now, and waits for the rest.
    void pump();
    // Launches one queued item; false when its mission no longer wants it.
    bool start(AgentStore& store, const Queued& item);
    void answered(const QString& agent, const std::optional<QString>& runId);

    Deps deps_;
    QDateTime lastCheck_;
    QDateTime lastRecord_;
    QSet<QString> warned_;       // missions whose unusable interval was logged
    QPointer<AgentStore> store_; // the store the last tick was over
    QList<Queued> queue_;
    QSet<QString> launching_;           // launched, the engine's answer not in yet
    QHash<QString, Launched> launched_; // answered with a run the store has not listed yet
    qint64 gapMs_ = 0;
    qint64 nextStartMs_ = 0;
    foundation::TaskId wake_ = 0;
    // Answers and waits that come after the clock went find this gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
