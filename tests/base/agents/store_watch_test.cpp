// The store that watches its folders: after its first read it stops reading on a timer, and
// what the engine, the user or another process changes on the disk still shows, heard through
// the folders' watch alone (the manual scheduler here never fires). While a run works the
// timer goes on, since its process can end without a word on the disk.
#include "agent_test_support.h"
#include "base/agents/agent_store.h"

#include <QDir>
#include <QFile>
#include <QTest>

using agenttest::ids;
using agenttest::names;
using agenttest::Rig;

namespace {

struct WatchCase {
    const char* what;
    std::function<void(Rig&)> change;
    std::function<bool(const AgentStore&)> seen;
};

bool hasRun(const AgentStore& s, const QString& agent, const QString& id)
{
    return ids(s.runs().value(agent)).contains(id);
}

QString statusOf(const AgentStore& s, const QString& agent, const QString& id)
{
    for (const Run& r : s.runs().value(agent))
        if (r.id == id)
            return r.status;
    return {};
}

} // namespace

TEST(StoreWatch, WhatChangesOnTheDiskShowsWithoutATimer)
{
    Rig rig;
    rig.agent("scout");
    rig.run("scout", "20260101-000001", {{"input.md", "first\n"}, {"status", "done\n"}});
    rig.agent("quiet");
    AgentStore::Deps d = rig.deps();
    d.watchFolders = true;
    AgentStore store(std::move(d));
    ASSERT_TRUE(store.loaded());
    // The first read's new watches are followed by one more read.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.polling()) << "nothing works: no timer";

    const std::vector<WatchCase> cases{
        {"a run the engine starts (its folder, then its files, input.md last)",
         [](Rig& r) {
             r.run("scout", "20260101-000002", {{"input.md", "second\n"}, {"status", "done\n"}});
         },
         [](const AgentStore& s) { return hasRun(s, "scout", "20260101-000002"); }},
        {"a new agent", [](Rig& r) { r.agent("fresh"); },
         [](const AgentStore& s) { return names(s.agents()).contains("fresh"); }},
        {"a run in an agent that had none: its runs folder comes with it",
         [](Rig& r) {
             r.run("quiet", "20260101-000003", {{"input.md", "third\n"}, {"status", "done\n"}});
         },
         [](const AgentStore& s) { return hasRun(s, "quiet", "20260101-000003"); }},
        {"an agent's settings rewritten in place", [](Rig& r) { r.file("quiet/agent.json", R"({"hidden": true})"); },
         [](const AgentStore& s) { return s.tileless().contains("quiet"); }},
        {"the mode file written by another process", [](Rig& r) { agenttest::write(r.modeFile(), "focus\n"); },
         [](const AgentStore& s) { return s.mode() == QStringLiteral("focus"); }},
        {"a run folder removed",
         [](Rig& r) { ASSERT_TRUE(QDir(r.runDir("scout", "20260101-000001")).removeRecursively()); },
         [](const AgentStore& s) { return !hasRun(s, "scout", "20260101-000001"); }},
        {"an agent removed", [](Rig& r) { ASSERT_TRUE(QDir(r.home() + "/fresh").removeRecursively()); },
         [](const AgentStore& s) { return !names(s.agents()).contains("fresh"); }},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.seen(store)) << "already so before the change";
        c.change(rig);
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.seen(store); }, 20000));
        EXPECT_FALSE(store.polling());
    }

    // A working run keeps the timer going; its end, written by the engine, is heard and stops it.
    rig.processes.insert(4242, AgentStore::ProcessInfo{});
    rig.run("scout", "20260101-000004", {{"input.md", "fourth\n"}, {"status", "working\n"}, {"pid", "4242\n"}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusOf(store, "scout", "20260101-000004") == Run::working; }, 20000));
    EXPECT_TRUE(store.polling()) << "a working run's process is looked at on the timer";
    agenttest::write(rig.runDir("scout", "20260101-000004") + "/status", "done\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusOf(store, "scout", "20260101-000004") == "done"; }, 20000));
    EXPECT_FALSE(store.polling());
}

TEST(StoreWatch, WithoutTheWatchTheTimerReadsAsBefore)
{
    Rig rig;
    rig.agent("scout");
    const auto store = rig.make();
    EXPECT_TRUE(store->polling());
    rig.run("scout", "20260101-000001", {{"input.md", "first\n"}, {"status", "done\n"}});
    rig.scheduler.advance(AgentStore::refreshIntervalMs(rig.flavor));
    EXPECT_TRUE(hasRun(*store, "scout", "20260101-000001"));
}
