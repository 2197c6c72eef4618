/*
 * Runs the app's developer modes from a table of handlers and orders the steps of a start around
 * them. initialiseApp() comes first and either returns a self-test's exit status or lets the start
 * go on; flagItems() turns launch flags into items to be run later. An entry without a handler is
 * reported as not available and ends with its own status. Printing, the event loop and exiting all
 * go through the ProcessControl passed in.
 */
#include "base/devmodes/dev_mode_table.h"

#include <QCoreApplication>
#include <QSemaphore>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace devmodes {

// ---------------------------------------------------------------------------------------------
// Runners

QString notAvailable(const QString& flag) { return flag + QStringLiteral(": not available in this build"); }

int runUtility(const UtilityMode& mode, const DevModeTable& table, ProcessControl& io)
{
    const UtilityKind kind = kindOf(mode);
    const UtilityHandler& handler = table[kind];
    if (!handler) {
        io.print(notAvailable(flagOf(kind)));
        return notAvailableStatus;
    }
    // Set before the handler runs, so that its first output is already line buffered.
    if (lineBuffered(kind))
        io.lineBuffer();
    handler(mode, io);
    // The mode's task ends the process; until then the loop serves it.
    return io.runLoop(-1, 0);
}

int runSelfTest(const SelfTestLaunch& launch, const DevModeTable& table, ProcessControl& io)
{
    const SelfTestRow& row = rowOf(launch.test);
    const SelfTestHandler& handler = table[launch.test];
    if (!handler) {
        io.print(notAvailable(launch.flag()));
        return notAvailableStatus;
    }
    if (row.lineBuffered)
        io.lineBuffer();
    // A status from the handler is final and skips the loop. Without one, a row with a loop time
    // lets pending work run that long and then gives the row's status; a row without a loop time
    // gives 0.
    if (const std::optional<int> status = handler(launch, io))
        return *status;
    if (row.runLoopMs > 0)
        return io.runLoop(row.runLoopMs, row.statusAfterLoop);
    return 0;
}

QList<StartupItem> flagItems(const QList<DevFlagLaunch>& flags, const DevModeTable& table, ProcessControl& io)
{
    QList<StartupItem> items;
    for (const DevFlagLaunch& launch : flags) {
        const FlagEntry& entry = table[launch.flag];
        // Called while the list is being built, so each flag's onRead has run before any item
        // starts, whatever its delay or route.
        if (entry.onRead)
            entry.onRead(launch);
        StartupItem item;
        item.name = launch.name();
        item.delayMs = launch.route() == Route::delayed ? launch.delayMs() : 0;
        item.viaBackground = launch.route() == Route::background;
        if (entry.run) {
            // The handler and launch are copied, but `io` is held by reference and must outlive
            // the items. Whether the process is ending is asked when the item runs, since an
            // earlier item may have called for the end by then.
            item.run = [run = entry.run, launch, &io] {
                if (!io.ending())
                    run(launch, io);
            };
        } else {
            // The missing handler is reported only when the item's turn comes, so building the
            // list neither prints nor exits for it.
            item.run = [name = item.name, &io] {
                if (io.ending())
                    return;
                io.print(notAvailable(name));
                io.exit(notAvailableStatus);
            };
        }
        items.append(item);
    }
    return items;
}

std::optional<int> initialiseApp(const QStringList& args, const StartupServices& services, const DevModeTable& table,
                                 ProcessControl& io, const std::function<void()>& launchFlags)
{
    // These two run on every start, a self-test's too: a test sees the data where it will be.
    if (services.moveHome)
        services.moveHome();
    if (services.migrateSettings)
        services.migrateSettings();
    // A self-test returns here, before the guide watcher, the launch flags and the snippets, so it
    // runs without them. Returning nothing at the end means the normal start continues.
    if (const auto test = selfTestMode(args))
        return runSelfTest(*test, table, io);
    if (services.guideWatcher)
        services.guideWatcher();
    if (launchFlags)
        launchFlags();
    if (services.seedSnippets)
        services.seedSnippets();
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The overlay-network check

int talkCheck(std::function<TailnetAnswer()> check, qint64 timeoutMs, ProcessControl& io)
{
    struct Shared {
        QSemaphore done;
        TailnetAnswer answer;
    };
    // Owned by both sides, because after a timeout the thread may still write its answer when this
    // function has long returned.
    auto shared = std::make_shared<Shared>();
    // A plain thread, detached: a hung tool must not hold up the end of the process.
    std::thread([shared, check = std::move(check)] {
        shared->answer = check();
        // Released only after the answer is written, so whoever acquires it sees a complete
        // answer.
        shared->done.release();
    }).detach();
    // The wait takes an int, so a longer timeout is capped instead of wrapping round. On a timeout
    // the answer must not be touched, as the thread may be writing it; 2500 ms is reported as "2.5
    // s".
    if (!shared->done.tryAcquire(1, int(std::min<qint64>(timeoutMs, INT_MAX)))) {
        io.print(QStringLiteral("problem: no answer within %1 s").arg(timeoutMs / 1000.0));
        io.abandon(1);
        return 1;
    }
    const TailnetAnswer& a = shared->answer;
    // A problem without a text prints "problem: ?". Any answer in time gives status 0, a reported
    // problem included; 1 stands for no answer.
    io.print(a.host ? QStringLiteral("host ok")
                    : QStringLiteral("problem: ") + a.problem.value_or(QStringLiteral("?")));
    return 0;
}

} // namespace devmodes
