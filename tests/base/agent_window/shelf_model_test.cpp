// The shelf's order and rows, the store's shelf listing over a home, and the "--mission" flag.
#include "base/agent_window/shelf_model.h"
#include "platform/defaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a shelf row whose title equals its name. Without seconds the date stays a default
// QDateTime, which is what undated means in these tests.
agentstore::Shelved entry(const QString& name, std::optional<qint64> seconds)
{
    agentstore::Shelved s;
    s.name = name;
    s.title = name;
    s.icon = "newspaper";
    s.kind = "orbit";
    if (seconds)
        s.date = QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
    return s;
}

QStringList names(const QList<agentstore::Shelved>& l)
{
    QStringList out;
    for (const auto& s : l)
        out.append(s.name);
    return out;
}

} // namespace

// Dated entries go from newest to oldest, and undated ones follow in the order they came in: u1
// stays before u2 even with a dated entry between them.
TEST(ShelfModel, NewestFirstUndatedLast)
{
    struct Case {
        QList<agentstore::Shelved> in;
        QStringList out;
    };
    const Case cases[] = {
        {{entry("a", 100), entry("b", 300), entry("c", 200)}, {"b", "c", "a"}},
        {{entry("u1", {}), entry("a", 100), entry("u2", {}), entry("b", 300)}, {"b", "a", "u1", "u2"}},
        {{entry("u1", {}), entry("u2", {})}, {"u1", "u2"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(ShelfModel::order(c.in)), c.out);
}

// Watch and task keep a tone of their own, while heartbeat shares the one of orbit.
TEST(ShelfModel, RowToneAndTimeLine)
{
    EXPECT_EQ(ShelfModel::tone("watch"), "watch");
    EXPECT_EQ(ShelfModel::tone("task"), "task");
    EXPECT_EQ(ShelfModel::tone("heartbeat"), "orbit");
    EXPECT_EQ(ShelfModel::tone("orbit"), "orbit");
    // Exactly three hours after the entry's 100 seconds, so the line must read "3 hours ago". An
    // undated entry gives an empty line.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(100 + 3 * 3600, Qt::UTC);
    EXPECT_EQ(ShelfModel::dateLine(entry("a", 100), now), "3 hours ago");
    EXPECT_EQ(ShelfModel::dateLine(entry("a", {}), now), "");
}

namespace {

// Runs the flag against a fresh state and records what the show callback sees. The state holds a
// pointer to defaults, so defaults is declared first.
struct FlagRig {
    QTemporaryDir dir;
    platform::Defaults defaults{QStringLiteral("com.example.flag"), dir.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    int shown = 0;
    // Copied inside the callback, because the chart flag is switched off again by the time apply()
    // returns.
    bool chartWhenShown = false;
    Agent agent(const QString& name, bool archivedMarker)
    {
        const QString folder = dir.path() + "/agents/" + name;
        // Opening a file doesn't create its parent folders, so this has to come before the marker
        // is written.
        QDir().mkpath(folder);
        if (archivedMarker)
            QFile(folder + "/archived").open(QIODevice::WriteOnly);
        Mission m;
        m.title = name;
        return Agent{name, "star", "", folder, m};
    }
    bool run(const QString& name, const QList<Agent>& missions, const QList<Agent>& archived)
    {
        return MissionFlag::apply(name, missions, archived, state, [this] {
            ++shown;
            chartWhenShown = state.showChart();
        });
    }
};

} // namespace

// Each block has its own rig, so selection, filter and call count start afresh. apply() returns
// true when it found a target, and then shows the window once.
TEST(MissionFlag, SelectsShelfOrMission)
{
    {
        FlagRig rig;
        // Both lists are empty: "shelf" is a target of its own and needs no mission.
        EXPECT_TRUE(rig.run("shelf", {}, {}));
        EXPECT_EQ(rig.state.selection(), HubState::Selection::shelf());
        EXPECT_EQ(rig.shown, 1);
        EXPECT_TRUE(rig.chartWhenShown);
        EXPECT_FALSE(rig.state.showChart()); // switched off again afterwards
    }
    {
        FlagRig rig;
        const Agent a = rig.agent("mission-a", false);
        EXPECT_TRUE(rig.run("mission-a", {a}, {}));
        EXPECT_EQ(rig.state.selection(), HubState::Selection::mission("mission-a"));
        // A mission that is not archived leaves the filter at "active".
        EXPECT_EQ(rig.state.status(), "active");
        EXPECT_EQ(rig.shown, 1);
    }
    {
        FlagRig rig; // archived: the filter widens so the row is listed
        const Agent old = rig.agent("mission-old", true);
        EXPECT_TRUE(rig.run("mission-old", {}, {old}));
        EXPECT_EQ(rig.state.selection(), HubState::Selection::mission("mission-old"));
        EXPECT_EQ(rig.state.status(), "all");
    }
    {
        // The title the user reads names the mission as well as its folder, in any case; a
        // folder name wins over another mission's title.
        FlagRig rig;
        Agent news = rig.agent("mission-news", false);
        news.mission->title = "Daily AI News";
        // This mission's title equals the other's folder name, and it is listed first below.
        // Taking the first match by either name would pick mission-b for "mission-news".
        Agent other = rig.agent("mission-b", false);
        other.mission->title = "mission-news";
        // The exact title, another case and surrounding blanks must all lead to the same mission.
        for (const char* asked : {"Daily AI News", "daily ai news", " Daily AI News "}) {
            EXPECT_TRUE(rig.run(asked, {other, news}, {})) << asked;
            EXPECT_EQ(rig.state.selection(), HubState::Selection::mission("mission-news")) << asked;
        }
        EXPECT_TRUE(MissionFlag::known("Daily AI News", {news}, {}));
        EXPECT_TRUE(rig.run("mission-news", {other, news}, {}));
        EXPECT_EQ(rig.state.selection(), HubState::Selection::mission("mission-news"));
        // An empty name matches nothing, even with a mission in the list.
        EXPECT_FALSE(rig.run("", {news}, {}));
    }
    {
        FlagRig rig; // no such mission: nothing at all
        // A selection set beforehand shows that a failed lookup leaves it as it was.
        rig.state.setSelection(HubState::Selection::briefs());
        EXPECT_FALSE(rig.run("mission-x", {rig.agent("mission-a", false)}, {}));
        EXPECT_EQ(rig.state.selection(), HubState::Selection::briefs());
        EXPECT_EQ(rig.shown, 0);
    }
}
