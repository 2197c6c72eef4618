// The shelf of deleted missions: moving a mission onto it and back, name clashes on either
// side, sending it on to the user's Trash, and listing it.
#include "agent_test_support.h"
#include "base/agents/agent_store.h"

#include "base/foundation/swift_number.h"

#include "support/files.h"

#include <QSignalSpy>

using agenttest::names;
using agenttest::Rig;

namespace {

bool exists(const QString& path) { return QFileInfo::exists(path); }

// Rig with a store whose system trasher is replaced, so a test sees which folders the store hands
// over and can make the handover fail. The steps go: mission() writes a folder, listed() makes the
// store read it, then trash() takes the Agent that came back.
struct Shelf : Rig {
    std::unique_ptr<AgentStore> store;
    QStringList trashed;
    bool trashWorks = true;

    Shelf()
    {
        // The half second is there to check fractions: the stamp file gets "1700000000.5", while a
        // clash suffix uses the whole seconds, 1700000000.
        clock.set(1'700'000'000'500);
        store = make();
        // The path is recorded before trashWorks is looked at, so a refused call counts as well.
        // The number in the target name keeps a second folder from colliding with the first.
        store->setTrasher([this](const QString& path) {
            trashed.append(path);
            return trashWorks && QDir().rename(path, dir.path() + "/Trash-" + QString::number(trashed.size()));
        });
    }
    QString shelf() const { return home() + "/_trash"; }
    // Writes files only. The store doesn't know the mission until a refresh, which listed() does.
    void mission(const QString& name, const QByteArray& json, const agenttest::Files& more = {})
    {
        agent(name, "# M\n\n> m\n", more);
        file(name + "/mission.json", json);
    }
    // Looks in both lists because an archived mission is absent from agents(). Returns a copy, so
    // the Agent stays usable after its folder has moved. When nothing matches, the test is marked
    // failed but runs on with an empty Agent.
    Agent listed(const QString& name)
    {
        store->refresh();
        for (const QList<Agent>* list : {&store->agents(), &store->archived()})
            for (const Agent& a : *list)
                if (a.name == name)
                    return a;
        ADD_FAILURE() << "not listed: " << qPrintable(name);
        return {};
    }
};

TEST(Shelf, RoundTrip)
{
    Shelf s;
    s.mission("mission-news", R"({"title": "Daily news", "icon": "globe", "kind": "watch"})",
              {{"done", "paused\n"}, {"archived", "1.0"}, {"memory.md", "- keep\n"}});
    s.file("mission-news/runs/20240101-080000/input.md", "q"); // a run folder rides along
    const Agent news = s.listed("mission-news");
    ASSERT_EQ(names(s.store->archived()), QStringList{"mission-news"});

    s.store->trash(news);
    const QString onShelf = s.shelf() + "/mission-news";
    EXPECT_FALSE(exists(s.home() + "/mission-news"));
    EXPECT_EQ(support::readAll(onShelf + "/shelved"), "1700000000.5");
    EXPECT_FALSE(exists(onShelf + "/archived")) << "off the archive";
    EXPECT_EQ(support::readAll(onShelf + "/done"), "paused\n") << "the pause travels with it";
    EXPECT_EQ(support::readAll(onShelf + "/memory.md"), "- keep\n");
    EXPECT_TRUE(exists(onShelf + "/runs/20240101-080000"));
    EXPECT_TRUE(s.store->archived().isEmpty()) << "the trash refreshes";
    EXPECT_FALSE(s.store->agentNamed("mission-news"));
    // The date is read back from the shelved file: 1700000000.5 seconds become 1'700'000'000'500
    // ms, so the fraction survives the text form.
    EXPECT_EQ(s.store->shelved(s.shelf()),
              (QList<AgentStore::Shelved>{{"mission-news", "Daily news", "globe", "watch",
                                           QDateTime::fromMSecsSinceEpoch(1'700'000'000'500, Qt::UTC)}}));

    // Restore takes the folder's name on the shelf, not an Agent, since a shelved mission is in
    // neither of the store's lists.
    s.store->restore("mission-news", s.shelf());
    EXPECT_FALSE(exists(onShelf));
    EXPECT_FALSE(exists(s.home() + "/mission-news/shelved"));
    EXPECT_FALSE(exists(s.home() + "/mission-news/archived"));
    EXPECT_EQ(support::readAll(s.home() + "/mission-news/done"), "paused\n") << "comes back paused, unarchived";
    EXPECT_EQ(names(s.store->agents()), QStringList{"mission-news"}) << "the restore refreshes";
    EXPECT_TRUE(s.store->shelved(s.shelf()).isEmpty());
}

TEST(Shelf, ANameTakenOnTheShelfGetsTheSecondsAndKeepsThem)
{
    Shelf s;
    s.mission("mission-a", R"({"title": "First"})");
    s.store->trash(s.listed("mission-a"));
    s.mission("mission-a", R"({"title": "Second"})");
    s.store->trash(s.listed("mission-a"));
    s.mission("mission-a", R"({"title": "Third"})");
    // The clock stands still, so this stamp equals the second one. mission-a and
    // mission-a-1700000000 are both taken by now, which forces the counter, starting at 2.
    s.store->trash(s.listed("mission-a")); // the same second again

    EXPECT_EQ(support::readAll(s.shelf() + "/mission-a/mission.json"), R"({"title": "First"})");
    EXPECT_EQ(support::readAll(s.shelf() + "/mission-a-1700000000/mission.json"), R"({"title": "Second"})");
    EXPECT_EQ(support::readAll(s.shelf() + "/mission-a-1700000000-2/mission.json"), R"({"title": "Third"})");

    s.store->restore("mission-a-1700000000", s.shelf());
    EXPECT_EQ(names(s.store->agents()), QStringList{"mission-a-1700000000"}) << "the suffix stays";
}

TEST(Shelf, ARestoreNeverGoesOverAFolderOfThatName)
{
    Shelf s;
    s.mission("mission-a", R"({"title": "Old"})");
    s.store->trash(s.listed("mission-a"));
    s.mission("mission-a", R"({"title": "New"})");
    s.store->refresh();
    // Drops what the setup logged, so the exact comparison below sees the restore's line alone.
    s.logs.clear();

    s.store->restore("mission-a", s.shelf());
    EXPECT_EQ(s.logs, QStringList{"mission: mission-a already exists; not restoring over it"});
    EXPECT_EQ(support::readAll(s.home() + "/mission-a/mission.json"), R"({"title": "New"})");
    EXPECT_EQ(support::readAll(s.shelf() + "/mission-a/mission.json"), R"({"title": "Old"})");
    // The stamp must survive a refused restore, or the entry would lose its date on the shelf.
    EXPECT_TRUE(exists(s.shelf() + "/mission-a/shelved"));

    // Names that are no single folder are refused too.
    for (const QString& bad : {QString("../mission-a"), QString(""), QString("..")}) {
        // Joined to the shelf path, "../mission-a" would reach the live mission in the home, ""
        // the shelf itself and ".." the whole home.
        s.store->restore(bad, s.shelf());
        s.store->deleteNow(bad);
    }
    // The trasher records each path it is given, so an empty list shows that deleteNow turned
    // these names away before calling it.
    EXPECT_TRUE(s.trashed.isEmpty());
    EXPECT_EQ(support::readAll(s.shelf() + "/mission-a/mission.json"), R"({"title": "Old"})");
}

TEST(Shelf, AFailedMoveLeavesTheMissionWhereAndAsItWas)
{
    Shelf s;
    s.mission("mission-a", R"({"title": "A"})", {{"archived", "5.0"}});
    const Agent a = s.listed("mission-a");
    // A plain file now holds the shelf's path, so no folder can be made there and the move has to
    // fail.
    s.file("_trash", "a file where the shelf should be");
    s.logs.clear();

    s.store->trash(a);
    ASSERT_EQ(s.logs.size(), 1);
    // Only the start is compared, because the reason after the colon can differ between systems.
    EXPECT_TRUE(s.logs[0].startsWith("mission: couldn't move mission-a: ")) << qPrintable(s.logs[0]);
    // A successful trash drops this marker, so a failed one must leave it with its old content.
    // Without it the mission would count as active again.
    EXPECT_EQ(support::readAll(s.home() + "/mission-a/archived"), "5.0") << "still archived, so never pulled";
    EXPECT_EQ(names(s.store->archived()), QStringList{"mission-a"});
    EXPECT_TRUE(s.store->agents().isEmpty());
}

TEST(Shelf, DeleteNowSendsTheShelvedFolderToTheTrash)
{
    Shelf s;
    s.mission("mission-a", R"({"title": "A"})");
    s.store->trash(s.listed("mission-a"));
    // Created after the trash above, so the refresh that trash does is not counted.
    QSignalSpy changed(s.store.get(), &AgentStore::changed);

    // The refusal comes first: it leaves the folder on the shelf, so the second call still has
    // something to move.
    for (const bool works : {false, true}) {
        s.trashWorks = works;
        s.store->deleteNow("mission-a");
        EXPECT_EQ(exists(s.shelf() + "/mission-a"), !works);
    }
    EXPECT_EQ(s.trashed, (QStringList{s.shelf() + "/mission-a", s.shelf() + "/mission-a"}));
    EXPECT_EQ(changed.count(), 2) << "observers hear of it, also when the Trash refused";
    s.store->deleteNow("mission-gone");
    EXPECT_EQ(s.trashed.size(), 2) << "nothing there, nothing to move";
    EXPECT_TRUE(s.store->shelved(s.shelf()).isEmpty());
}

TEST(Shelf, ListingNewestFirst)
{
    Shelf s;
    // A folder outside the agents home, which shows that shelved() reads the path it is given.
    const QString shelf = s.dir.path() + "/shelf";
    // A null array means the file is left out, which is not the same as an empty file. Without
    // mission.json the folder is still created, so that the entry exists.
    auto put = [&](const QString& name, const QByteArray& mission, const QByteArray& shelved) {
        if (!mission.isNull())
            agenttest::write(shelf + "/" + name + "/mission.json", mission);
        else
            QDir().mkpath(shelf + "/" + name);
        if (!shelved.isNull())
            agenttest::write(shelf + "/" + name + "/shelved", shelved);
    };
    put("mission-old", R"({"title": "Old", "icon": "leaf", "kind": "task"})", "1000.0\n");
    // Spaces around the number must not spoil the date, nor may the line break in the entry
    // before.
    put("mission-new", R"({"title": "New"})", " 3000.25 ");
    put("mission-bare", QByteArray(), "2000");
    put("mission-broken", "{not json", "2000");
    put("mission-undated", R"({"title": "Undated"})", "soon");
    // "nan" can parse as a floating-point number, yet it has no place in a date order, so it has
    // to count as undated, like "soon".
    put("mission-nan", R"({"title": "NaN"})", "nan");
    put("mission-missing", R"({"title": "Missing"})", QByteArray());
    // Its date would put it first, so a missing name filter shows up at once in the order below.
    put("notes", R"({"title": "Not a mission folder"})", "9999");
    agenttest::write(shelf + "/mission-file", "a stray file");

    const QList<AgentStore::Shelved> list = s.store->shelved(shelf);
    QStringList order;
    for (const auto& e : list)
        order << e.name;
    // By date this gives 3000.25, then the two at 2000, then 1000, and last the four without a
    // usable date. The stray file is listed too, as one of those four.
    EXPECT_EQ(order, (QStringList{"mission-new", "mission-bare", "mission-broken", "mission-old", "mission-file",
                                  "mission-missing", "mission-nan", "mission-undated"}))
        << "equal dates and undated entries keep the listing's order";
    auto entry = [&](const QString& name) {
        for (const auto& e : list)
            if (e.name == name)
                return e;
        return AgentStore::Shelved{};
    };
    EXPECT_EQ(entry("mission-old"), (AgentStore::Shelved{"mission-old", "Old", "leaf", "task",
                                                         QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC)}));
    EXPECT_EQ(entry("mission-new").title, "New");
    EXPECT_EQ(entry("mission-new").icon, "newspaper");
    EXPECT_EQ(entry("mission-new").kind, "orbit");
    EXPECT_EQ(entry("mission-new").date, QDateTime::fromMSecsSinceEpoch(3'000'250, Qt::UTC));
    // With no mission.json the folder name serves as the title, and icon and kind fall back to the
    // same defaults as for a mission that leaves them out.
    EXPECT_EQ(entry("mission-bare"), (AgentStore::Shelved{"mission-bare", "mission-bare", "newspaper", "orbit",
                                                          QDateTime::fromMSecsSinceEpoch(2'000'000, Qt::UTC)}));
    EXPECT_EQ(entry("mission-broken").title, "mission-broken");
    EXPECT_EQ(entry("mission-undated").date, std::nullopt);
    EXPECT_EQ(entry("mission-nan").date, std::nullopt);
    // A shelf folder that doesn't exist yet reads as an empty shelf.
    EXPECT_TRUE(s.store->shelved(s.dir.path() + "/nowhere").isEmpty());
}

} // namespace
