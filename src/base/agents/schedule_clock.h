#pragma once
// The minute tick that pulls missions by themselves and keeps the usage records current. Each
// tick it starts the usage job (the engine's "limits", then "usage today") at most every 900 s,
// and a pull of every active mission whose schedule is due. All it remembers between ticks is
// the store's `lastCheck` and `lastRecord`; everything else is read afresh from the store.
//
// Times of day are resolved in a time zone on the calendar's own terms: a daily time that a
// daylight-saving jump skips falls on the first moment after the jump, and one that happens
// twice falls on the first of the two.
#include "base/agents/mission.h"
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
struct Run;

class ScheduleClock {
public:
    struct Deps {
        std::function<bool(Feature)> allowed;       // Features::allowed when unset
        std::function<bool(Feature)> on;            // Features::on when unset
        std::function<bool()> liteMode;             // Features' lite mode ("wendlePreview") when unset
        std::function<Flavor()> flavor;             // Flavor::current when unset
        // Whether the Telegram bridge is enabled and sends digests or briefs: with the missions
        // switch off, schedules keep running for it. The bridge installs this; without a
        // bridge nothing is sent, so the answer is no.
        std::function<bool()> telegramReports;
        // "--model" and the model of the "agents" setting, or nothing (AgentStore::modelArgs of
        // "agents" when unset).
        std::function<QStringList()> modelArgs;
        // The schedule's one-line text for the log (Mission::Schedule::label when unset).
        std::function<QString(const Mission::Schedule&)> label;
        std::function<QTimeZone()> zone;            // the system time zone when unset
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

    // One tick over the store's state, at the store clock's present moment.
    void tick(AgentStore& store);

    // Whether the schedule's window (startAt, endAt, both included) and weekdays (1 = Sunday
    // ... 7 = Saturday) admit the moment. Numbers outside 1...7 name no day.
    static bool allows(const Mission::Schedule& schedule, const QDateTime& moment, const QTimeZone& zone);
    // The day of `now` (in `zone`) at the time of day written "HH:mm"; none when the text gives
    // no time of day.
    static std::optional<QDateTime> todayAt(const QString& text, const QDateTime& now, const QTimeZone& zone);
    // A wall-clock time on a day: the next existing moment when a jump skips it, the first of
    // two when it happens twice. None for an hour or minute out of range.
    static std::optional<QDateTime> dayAt(const QDate& day, int hour, int minute, const QTimeZone& zone);
    // The hour and minute of a "HH:mm" text (pieces split at ":", empty ones dropped, each a
    // whole decimal number with an optional sign); none unless exactly two remain.
    static std::optional<std::pair<qint64, qint64>> hourMinute(const QString& text);

    // What decides whether a recurring or one-time schedule is due at one tick.
    struct Moment {
        QDateTime now;
        QDateTime lastCheck;   // the previous tick
        QDateTime lastPull;    // the newest pull's start; the distant past when there is none
        bool anyPull = false;
    };
    static bool due(const Mission::Schedule& schedule, const Moment& m, const QTimeZone& zone);

    // The interval fields the clock honours: a zero or negative count means nothing (else
    // the mission would be pulled at every tick).
    static std::optional<qint64> interval(const std::optional<qint64>& count);

private:
    void usageJob(AgentStore& store, const QDateTime& now);
    bool missionsRun() const;
    void pull(AgentStore& store, const Agent& agent, const Mission::Schedule& schedule, bool log);
    void warnOnce(AgentStore& store, const Agent& agent, const Mission::Schedule& schedule);

    Deps deps_;
    QSet<QString> warned_;   // missions whose unusable interval was logged
};
