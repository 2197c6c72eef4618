#pragma once
// What each utility mode, self-test launch mode and developer launch flag runs, and the runners
// that carry them out with the process rules: output on standard output, line buffering, the
// bounded run of the main loop and the exit status.
//
// The table starts empty: an entry nobody filled belongs to a subsystem that is not in this
// build, and running it prints "<flag>: not available in this build" and ends the process
// with status 2, so nothing claims to have run.
#include "base/devmodes/launch_args.h"
#include "base/devmodes/process_control.h"
#include "base/shell/startup_schedule.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace devmodes {

using UtilityHandler = std::function<void(const UtilityMode&, ProcessControl&)>;
// Returns the exit status for a mode that ends when it returns; none: 0, or, for a mode with a
// run-loop wait, go on to that wait.
using SelfTestHandler = std::function<std::optional<int>(const SelfTestLaunch&, ProcessControl&)>;
struct FlagEntry {
    // When the schedule is made (--settings sets its preset pane then).
    std::function<void(const DevFlagLaunch&)> onRead;
    // At the flag's time; a flag that ends the process calls exit() itself.
    std::function<void(const DevFlagLaunch&, ProcessControl&)> run;
    // Why the flag cannot be carried out now (a mission that does not exist), asked before a
    // running copy takes it over; none when it can.
    std::function<std::optional<QString>(const DevFlagLaunch&)> refusal;
};

struct DevModeTable {
    std::array<UtilityHandler, utilityCount> utility;
    std::array<SelfTestHandler, selfTestCount> selfTests;
    std::array<FlagEntry, devFlagCount> flags;

    UtilityHandler& operator[](UtilityKind k) { return utility[size_t(k)]; }
    SelfTestHandler& operator[](SelfTest t) { return selfTests[size_t(t)]; }
    FlagEntry& operator[](DevFlag f) { return flags[size_t(f)]; }
    const UtilityHandler& operator[](UtilityKind k) const { return utility[size_t(k)]; }
    const SelfTestHandler& operator[](SelfTest t) const { return selfTests[size_t(t)]; }
    const FlagEntry& operator[](DevFlag f) const { return flags[size_t(f)]; }
};

inline constexpr int notAvailableStatus = 2;
QString notAvailable(const QString& flag);

// Stage 1: runs the mode on the main loop until its task ends the process; returns the status.
int runUtility(const UtilityMode& mode, const DevModeTable& table, ProcessControl& io);
// Stage 2: runs the self-test and returns the status the process ends with.
int runSelfTest(const SelfTestLaunch& launch, const DevModeTable& table, ProcessControl& io);
// Stage 3: the schedule items of the flags found, in their order. Calls each entry's onRead now.
QList<StartupItem> flagItems(const QList<DevFlagLaunch>& flags, const DevModeTable& table, ProcessControl& io);

// The application's initialiser around the self-tests: moves an old home into place, migrates
// settings, runs the first self-test that applies (returning its status: the process ends) or
// else starts the guide's watcher, calls `launchFlags` (the deferred schedule) and seeds the
// built-in snippets. None: a normal start.
std::optional<int> initialiseApp(const QStringList& args, const StartupServices& services, const DevModeTable& table,
                                 ProcessControl& io, const std::function<void()>& launchFlags);

// The overlay-network check: `check` runs on a worker thread while this thread waits at most
// `timeoutMs`. Prints "host ok" or "problem: <reason>" and returns 0; on a time-out prints the
// problem and abandons the process with status 1, since the worker cannot be stopped.
struct TailnetAnswer {
    std::optional<QString> host;
    std::optional<QString> problem;
};
inline constexpr qint64 talkCheckTimeoutMs = 30'000;
int talkCheck(std::function<TailnetAnswer()> check, qint64 timeoutMs, ProcessControl& io);

} // namespace devmodes
