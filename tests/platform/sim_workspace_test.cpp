/*
 * Checks a simulated list of running apps, keyed by pid, through its public calls. One case takes
 * a single list through adding, replacing, removing and clearing, each step relying on the state
 * left before it. The other reads on a second thread while the test thread adds and removes.
 */
#include "platform/sim/sim_workspace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::ActivationPolicy;
using platform::RunningApp;
using platform::sim::SimWorkspace;

namespace {
RunningApp app(qint64 pid, std::optional<QString> id, QString name = "App")
{
    return {pid, std::move(id), std::move(name), {}, ActivationPolicy::regular};
}
} // namespace

TEST(SimWorkspace, KeepsAppsByPid)
{
    SimWorkspace w({app(30, "com.b"), app(10, "com.a")});
    w.add(app(20, "com.a"));
    w.add(app(5, std::nullopt));
    QList<qint64> pids;
    for (const auto& a : w.runningApps())
        pids << a.pid;
    // Added as 30, 10, 20, 5, the apps come back in ascending pid order.
    EXPECT_EQ(pids, (QList<qint64>{5, 10, 20, 30}));
    EXPECT_EQ(w.runningApps("com.a").size(), 2);
    EXPECT_TRUE(w.isRunning("com.b"));

    w.add(app(30, "com.c", "Renamed")); // the same pid replaces
    EXPECT_FALSE(w.isRunning("com.b"));
    EXPECT_EQ(w.app(30)->localizedName, "Renamed");

    EXPECT_TRUE(w.remove(10));
    EXPECT_FALSE(w.remove(10));
    EXPECT_FALSE(w.app(10));
    EXPECT_EQ(w.runningApps("com.a").size(), 1);
    w.clear();
    EXPECT_TRUE(w.runningApps().isEmpty());
    EXPECT_FALSE(w.isRunning("com.a"));
}

TEST(SimWorkspace, ReadsWhileAnotherThreadChangesIt)
{
    SimWorkspace w;
    std::atomic<bool> done{false};
    std::atomic<int> faults{0};
    std::thread reader([&] {
        while (!done) {
            for (const auto& a : w.runningApps(QStringLiteral("com.x")))
                if (a.bundleId != QStringLiteral("com.x"))
                    ++faults;
            w.isRunning(QStringLiteral("com.x"));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        w.add(app(i, "com.x"));
        // At i = 0 this names pid -1, which was never added; at i = 3 it removes pid 2, so the
        // list also shrinks under the reader.
        if (i % 3 == 0)
            w.remove(i - 1);
    }
    // The reader loops until this is set, so joining first would never return.
    done = true;
    reader.join();
    EXPECT_EQ(faults.load(), 0);
}
