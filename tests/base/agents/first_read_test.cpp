// The store's reads of the disk on a worker thread. The first: published on the GUI thread when
// it lands, overtaken by a refresh asked for meanwhile, and stopped at once on quitting. Those
// of refreshSoon: published when they land, a burst of asks answered by one more read, a late
// read never published over a newer one.
#include "agent_test_support.h"
#include "base/agents/agent_store.h"
#include "base/foundation/offload.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <deque>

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

namespace {

// A store whose background reads wait for the test: it runs each read's work, and then its
// landing, when it chooses.
struct HeldReadsRig : Rig {
    struct Held {
        std::function<void()> work, done;
    };
    std::deque<Held> held;
    int probes = 0;

    AgentStore::Deps heldDeps()
    {
        AgentStore::Deps d = deps();
        d.offload = [this](QObject*, std::function<void()> work, std::function<void()> done) {
            held.push_back({std::move(work), std::move(done)});
        };
        const auto probe = d.probe;
        d.probe = [this, probe](qint64 pid) {
            ++probes;
            return probe(pid);
        };
        return d;
    }
    void land()
    {
        ASSERT_FALSE(held.empty());
        Held h = held.front();
        held.pop_front();
        h.work();
        h.done();
    }
};

} // namespace

TEST(StoreBackgroundRefresh, ABurstOfAsksCostsTheReadUnderWayAndOneMore)
{
    HeldReadsRig rig;
    rig.agent("first");
    const auto store = std::make_unique<AgentStore>(rig.heldDeps());
    EXPECT_EQ(names(store->agents()), QStringList{"first"}) << "made with a read at once";

    rig.agent("second");
    for (int i = 0; i < 5; ++i)
        store->refreshSoon(); // five launches ending together
    ASSERT_EQ(rig.held.size(), 1u);
    EXPECT_EQ(names(store->agents()), QStringList{"first"}) << "nothing is published before the read lands";

    QSignalSpy changed(store.get(), &AgentStore::changed);
    rig.land();
    EXPECT_EQ(names(store->agents()), (QStringList{"first", "second"}));
    EXPECT_EQ(changed.count(), 1);
    // The asks that came while it read get one read more, begun as the first landed.
    ASSERT_EQ(rig.held.size(), 1u);
    rig.agent("third");
    rig.land();
    EXPECT_EQ(names(store->agents()), (QStringList{"first", "second", "third"}));
    EXPECT_TRUE(rig.held.empty());
}

TEST(StoreBackgroundRefresh, TheTimerReadsThroughTheOffloadAndALateReadIsDropped)
{
    HeldReadsRig rig;
    rig.agent("first");
    const auto store = std::make_unique<AgentStore>(rig.heldDeps());
    rig.scheduler.advance(AgentStore::refreshIntervalMs(rig.flavor));
    ASSERT_EQ(rig.held.size(), 1u) << "the timer's refresh is read away from the GUI thread";

    // The held read looks at the disk, then an operation changes it and refreshes at once.
    HeldReadsRig::Held h = rig.held.front();
    rig.held.pop_front();
    h.work();
    rig.agent("second");
    store->refresh();
    EXPECT_EQ(names(store->agents()), (QStringList{"first", "second"}));
    // The older read lands last and is not published over the newer one.
    QSignalSpy changed(store.get(), &AgentStore::changed);
    h.done();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(names(store->agents()), (QStringList{"first", "second"}));
}

TEST(StoreBackgroundRefresh, AReadNotBegunWhenTheStoreGoesReadsNothing)
{
    HeldReadsRig rig;
    rig.agent("first");
    rig.run("first", "20260101-000000", {{"input.md", "q\n"}, {"status", "working\n"}, {"pid", "4242\n"}});
    rig.processes.insert(4242, {7, 0});
    auto store = std::make_unique<AgentStore>(rig.heldDeps());
    const int probes = rig.probes;
    store->refreshSoon();
    ASSERT_EQ(rig.held.size(), 1u);
    store.reset();
    rig.held.front().work(); // the worker gets to it after the store has gone
    EXPECT_EQ(rig.probes, probes) << "nothing of the store's surroundings is touched";
}

TEST(StoreBackgroundRefresh, ReadsOnTheThreadPoolLandWhatIsOnDisk)
{
    Rig rig;
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("worker-%1").arg(i, 2, 10, QChar('0'));
        rig.agent(name);
        rig.run(name, "20260101-000000", {{"input.md", "q\n"}, {"status", "working\n"}, {"pid", "4242\n"}});
    }
    rig.processes.insert(4242, {7, 0});
    AgentStore::Deps d = rig.deps();
    d.offload = foundation::poolOffload();
    const auto store = std::make_unique<AgentStore>(d);
    // Asks and at-once refreshes mixed, as launches ending and operations do.
    for (int i = 0; i < 10; ++i) {
        rig.agent(QStringLiteral("late-%1").arg(i));
        store->refreshSoon();
        if (i % 3 == 0)
            store->refresh();
        QCoreApplication::processEvents();
    }
    QSignalSpy changed(store.get(), &AgentStore::changed);
    for (int spins = 0; spins < 200 && names(store->agents()).size() < 30; ++spins)
        changed.wait(50);
    EXPECT_EQ(names(store->agents()).size(), 30);
    EXPECT_TRUE(names(store->agents()).contains("late-9"));
}
