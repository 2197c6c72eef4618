/*
 * Measures runs by blocking in nested event loops while callbacks fill in a record shared with the
 * trial. timeAgents starts a run, and serveUntil then turns the loop until that record holds an
 * end time or the limit passes. The "before" way learns of the end by polling the store, the other
 * two through RunState::watch. Trials go strictly one after another, and the times collected are
 * summed up per way at the end.
 */
#include "base/agents/checks/agent_timing.h"

#include "base/agents/agent_store.h"
#include "base/agents/run.h"
#include "base/agents/run_state.h"
#include "base/agents/warm_agent.h"
#include "base/foundation/atomic_file.h"
#include "base/foundation/clock.h"
#include "base/foundation/private_temp.h"
#include "base/shell/zephle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <numeric>

namespace AgentTiming {

namespace {

// The moment one trial's run was seen to end, shared with that trial's callbacks.
struct Got {
    // Unset while the run is going; setting it is what ends the trial's wait, for a failure too.
    std::optional<qint64> at;
    bool failed = false;
    bool over = false; // the trial was given up: late callbacks change nothing
};

// Serves the event loop for `ms`.
void serve(qint64 ms)
{
    // A nested loop, so timers and callbacks on this thread go on while the benchmark's own call
    // stays on the stack.
    QEventLoop loop;
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

// Serves the loop in slices of 10 ms until `done` holds or `limitMs` have passed.
bool serveUntil(const std::function<bool()>& done, qint64 limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // Checked only after `done`, so a condition that already holds succeeds even with a limit
        // of 0. The wait can overrun the limit by about one slice.
        if (t.elapsed() > limitMs)
            return false;
        serve(10);
    }
    return true;
}

// Looks for the run among the store's published runs every 0.4 s until it has ended.
void pollStore(AgentStore* store, foundation::Clock* clock, const QString& id, const std::shared_ptr<Got>& got)
{
    // Ends the chain of polls of a trial that was given up; without it the chain would go on
    // re-arming itself during later trials.
    if (got->over)
        return;
    for (const QList<Run>& runs : store->runs()) {
        for (const Run& run : runs) {
            if (run.id == id && run.status != QLatin1String("working")) {
                got->failed = run.status != QLatin1String("done");
                got->at = clock->nowMs();
                return;
            }
        }
    }
    // A run the store has not published yet looks the same as one still working, so both lead to
    // another look. The end can thus be noted some 0.4 s after the store shows it, which adds to
    // the "before" times.
    foundation::Scheduler::main().after(400, [store, clock, id, got] { pollStore(store, clock, id, got); });
}

} // namespace

int timeAgents(Deps d)
{
    if (!QCoreApplication::instance()) {
        d.print(QStringLiteral("no application"));
        return 1;
    }
    const QString sample = d.find(sampleRun);
    const std::optional<QString> text = Run::readText(sample + QStringLiteral("/input.md"));
    const std::optional<QByteArray> png = foundation::readFile(sample + QStringLiteral("/input.png"), 64 << 20);
    if (!text || !png) {
        d.print(QStringLiteral("no input"));
        return 1;
    }

    const QStringList modes{QStringLiteral("before"), QStringLiteral("cold"), QStringLiteral("warm")};
    QList<std::pair<QString, double>> results;
    bool allWell = true;

    for (const QString& mode : modes) {
        for (int trial = 0; trial < d.trials; ++trial) {
            if (mode == QLatin1String("warm")) {
                // Done before the clock starts, so the time to get ready is not part of a warm
                // trial. A process that already served a run does not count as ready, hence the
                // check of used() below.
                d.warm->prepare(std::nullopt);
                const bool ready = serveUntil([&] { return d.warm->ready() && !d.warm->used() && d.warm->running(); },
                                              d.readyLimitMs);
                if (!ready) {
                    d.print(QStringLiteral("%1 no ready engine after %2 s")
                                .arg(mode.leftJustified(6))
                                .arg(d.readyLimitMs / 1000));
                    allWell = false;
                    // A skipped trial leaves no time behind, so the average covers fewer than
                    // `trials` values.
                    continue;
                }
                serve(1000);
            }

            // Taken before the mode's own preparations: writing the temporary image in "before"
            // and stopping the warm process in "cold" both count.
            const qint64 start = d.clock->nowMs();
            // Shared, as the callbacks may fire after this pass of the loop has ended; a plain
            // local would be gone by then.
            auto got = std::make_shared<Got>();
            foundation::Clock* clock = d.clock;

            if (mode == QLatin1String("before")) {
                QStringList args{QStringLiteral("run"), QStringLiteral("enhance"), *text};
                QStringList temps;
                if (const auto shot
                    = foundation::writePrivateTempFile(QStringLiteral("shot"), QStringLiteral("png"), *png)) {
                    args << QStringLiteral("--image") << *shot;
                    temps << *shot;
                }
                AgentStore* store = d.store;
                // The callback's id only says that the run was started; the polling it sets off
                // finds the end.
                store->zephle(
                    args,
                    [store, clock, got](std::optional<QString> id) {
                        if (!id) {
                            got->failed = true;
                            got->at = clock->nowMs();
                            return;
                        }
                        pollStore(store, clock, *id, got);
                    },
                    temps);
            } else {
                // With the process stopped, start() finds nothing warm to use and has to take its
                // cold path.
                if (mode == QLatin1String("cold"))
                    d.warm->stop();
                WarmAgent::start(*d.warm, *text, *png, std::nullopt, std::nullopt, std::nullopt,
                                 [clock, got](std::optional<QString> id) {
                                     if (!id) {
                                         got->failed = true;
                                         got->at = clock->nowMs();
                                         return;
                                     }
                                     // The id is known once the run is launched; this second
                                     // callback reports its end and sets the time.
                                     RunState::watch(QStringLiteral("enhance"), *id, [clock, got](const RunState& s) {
                                         if (got->over)
                                             return;
                                         got->failed = s.status != QLatin1String("done");
                                         got->at = clock->nowMs();
                                     });
                                 });
            }

            if (!serveUntil([&] { return got->at.has_value(); }, d.trialLimitMs)) {
                got->over = true;
                d.print(QStringLiteral("%1 gave up after %2 s").arg(mode.leftJustified(6)).arg(d.trialLimitMs / 1000));
                allWell = false;
                continue;
            }
            // A failed run's time is still printed and averaged; the failure shows only in the
            // exit status.
            if (got->failed)
                allWell = false;
            // Milliseconds to seconds: a start at 1000 and an end at 13450 give 12.45.
            const double seconds = double(*got->at - start) / 1000.0;
            results.append({mode, seconds});
            d.print(QString::asprintf("%-6s %.2fs", qPrintable(mode), seconds));
            serve(1000);
        }
    }

    for (const QString& mode : modes) {
        QList<double> times;
        for (const auto& [m, s] : results) {
            if (m == mode)
                times.append(s);
        }
        // With no times the mean would divide by zero and minmax_element would return end
        // iterators, which must not be dereferenced.
        if (times.isEmpty()) {
            d.print(QString::asprintf("%-6s no times", qPrintable(mode)));
            continue;
        }
        const double mean = std::accumulate(times.begin(), times.end(), 0.0) / double(times.size());
        const auto [best, worst] = std::minmax_element(times.begin(), times.end());
        d.print(
            QString::asprintf("%-6s average %.2fs, best %.2fs, worst %.2fs", qPrintable(mode), mean, *best, *worst));
    }

    // Leaves no warm process from the last trial running.
    d.warm->stop();
    return allWell ? 0 : 1;
}

// Fills in the app's shared objects; the trial count and limits keep the defaults of Deps.
int timeAgents(const std::function<void(const QString&)>& print)
{
    Deps d;
    d.print = print;
    d.find = [](const QString& name) { return Zephle::read(name); };
    d.store = &AgentStore::shared();
    d.warm = &WarmAgent::enhance();
    d.clock = &foundation::Clock::system();
    return timeAgents(d);
}

} // namespace AgentTiming
