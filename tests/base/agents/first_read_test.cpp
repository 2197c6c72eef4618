// The store's first read of the disk on a worker thread: published on the GUI thread when it
// lands, overtaken by a refresh asked for meanwhile, and stopped at once on quitting.
#include "agent_test_support.h"
#include "base/agents/agent_store.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <atomic>

using agenttest::ids;
using agenttest::names;
using agenttest::Rig;

namespace {

// A rig whose store reads its first view of the disk on a worker.
struct OffThread : Rig {
    OffThread()
    {
        agenttest::copyTree(agenttest::fixtureHome("basic"), dir.path() + "/home");
        root = agenttest::fixtureHome("engine-root");
    }
    std::unique_ptr<AgentStore> makeOffThread(AgentStore::Deps d)
    {
        d.readFirstOffThread = true;
        return std::make_unique<AgentStore>(std::move(d));
    }
};

// Working runs in `count` agents, each with a live pid, so the read asks the probe once per agent.
void workingAgents(Rig& rig, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("worker-%1").arg(i, 2, 10, QChar('0'));
        rig.agent(name);
        rig.run(name, "20260101-000000", {{"input.md", "q\n"}, {"status", "working\n"}, {"pid", "4242\n"}});
    }
}

// A probe that holds the worker at its first call until the test lets it go.
struct HeldProbe {
    QSemaphore entered, proceed;
    std::atomic<int> calls{0};
    AgentStore::Deps over(AgentStore::Deps d)
    {
        d.probe = [this](qint64) -> std::optional<AgentStore::ProcessInfo> {
            if (calls.fetch_add(1) == 0) {
                entered.release();
                proceed.acquire();
            }
            return AgentStore::ProcessInfo{};
        };
        d.readFirstOffThread = true;
        return d;
    }
};

} // namespace

TEST(StoreFirstRead, LandsOnTheGuiThreadWithWhatAReadAtOnceGives)
{
    OffThread sync;
    const auto expected = sync.make();

    OffThread rig;
    const auto store = rig.makeOffThread(rig.deps());
    EXPECT_FALSE(store->loaded());
    EXPECT_TRUE(store->agents().isEmpty()) << "nothing is published before the read lands";
    QSignalSpy changed(store.get(), &AgentStore::changed);
    int called = 0;
    QObject context;
    store->whenLoaded(&context, [&] {
        ++called;
        EXPECT_TRUE(store->loaded());
        EXPECT_EQ(names(store->agents()), names(expected->agents()));
    });
    EXPECT_EQ(called, 0) << "never inside the call";

    ASSERT_TRUE(changed.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(store->loaded());
    EXPECT_EQ(called, 1);
    EXPECT_EQ(names(store->agents()), names(expected->agents()));
    EXPECT_EQ(names(store->allMissions()), names(expected->allMissions()));
    EXPECT_EQ(names(store->archived()), names(expected->archived()));
    EXPECT_EQ(store->tileless(), expected->tileless());
    // The two homes lie in different folders: the runs compare by agent, id and status.
    const auto runList = [](const AgentStore& of) {
        QStringList out;
        for (auto it = of.runs().constBegin(); it != of.runs().constEnd(); ++it)
            for (const ::Run& r : *it)
                out.append(it.key() + u'/' + r.id + u' ' + r.status);
        return out;
    };
    EXPECT_FALSE(runList(*expected).isEmpty());
    EXPECT_EQ(runList(*store), runList(*expected));
    EXPECT_EQ(store->mode(), expected->mode());
    // The read's log lines are written on the GUI thread once it lands, as a read at once does.
    EXPECT_EQ(rig.logs, sync.logs);
    EXPECT_TRUE(rig.reporter.batches.isEmpty()) << "the first read hands nothing on";

    // Once loaded, a late caller hears so on a later turn, and a dead context hears nothing.
    store->whenLoaded(&context, [&] { ++called; });
    {
        QObject gone;
        store->whenLoaded(&gone, [&] { called += 100; });
    }
    EXPECT_EQ(called, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(called, 2);
}

TEST(StoreFirstRead, ARefreshAskedForMeanwhilePublishesTheDiskAsItIsNow)
{
    Rig rig;
    workingAgents(rig, 3);
    HeldProbe held;
    const auto store = std::make_unique<AgentStore>(held.over(rig.deps()));
    held.entered.acquire(); // the worker has listed the agents and is reading the first one's runs
    rig.agent("latecomer");
    held.proceed.release();

    // An operation's refresh must leave the published state current when it returns.
    store->refresh();
    EXPECT_TRUE(store->loaded());
    EXPECT_EQ(names(store->agents()), (QStringList{"latecomer", "worker-00", "worker-01", "worker-02"}));
    EXPECT_EQ(ids(store->runs().value("worker-02")), QStringList{"20260101-000000"});

    // The worker's own, older result is not published over it (the refresh waited for it).
    QSignalSpy changed(store.get(), &AgentStore::changed);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(names(store->agents()).size(), 4);
}

TEST(StoreFirstRead, StoppingEndsTheReadAtTheNextRun)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "quitting");
        Rig rig;
        workingAgents(rig, 20);
        HeldProbe held;
        auto store = std::make_unique<AgentStore>(held.over(rig.deps()));
        int called = 0;
        store->whenLoaded(nullptr, [&] { ++called; });
        held.entered.acquire();
        store->stopReading(); // what quitting the application does
        held.proceed.release();
        if (destroy) {
            store.reset(); // waits for the worker, which stops before the next run
        } else {
            QSignalSpy changed(store.get(), &AgentStore::changed);
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            EXPECT_EQ(changed.count(), 0) << "a stopped read publishes nothing";
            EXPECT_FALSE(store->loaded());
        }
        EXPECT_EQ(held.calls.load(), 1) << "the other 19 working runs were never read";
        EXPECT_EQ(called, 0);
    }
}
