#pragma once
// The minute tick that pulls missions by themselves and keeps the usage records current. Each
// tick it starts the usage job (the engine's "limits", then "usage today") at most every 900 s,
// and a pull of every active mission whose schedule is due. All it remembers between ticks is
// previous tick and the usage job's last start; everything else is read afresh from the store. The
// time arithmetic (times of day across daylight-saving jumps, windows, due or not) is
// ScheduleTime's.
#include "base/agents/mission.h"
#include "base/agents/schedule_time.h"
#include "base/shell/feature.h"
#include "base/shell/flavor.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <optional>

class AgentStore;
struct Agent;
namespace foundation {
class Clock;
}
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
    };

    explicit ScheduleClock(Deps deps);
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

private:
    void usageJob(AgentStore& store, const QDateTime& now);
    bool missionsRun() const;
    void pull(AgentStore& store, const Agent& agent, const Mission::Schedule& schedule, bool log);
    void warnOnce(AgentStore& store, const Agent& agent, const Mission::Schedule& schedule);

    Deps deps_;
    QDateTime lastCheck_;
    QDateTime lastRecord_;
    QSet<QString> warned_; // missions whose unusable interval was logged
};
