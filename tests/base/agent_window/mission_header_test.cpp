// The mission page header: the status line for every state (paused with and without a
// schedule, working, active by hand, next run today or another day, watch wording, the
// 12-hour clock), the facts read from the folder markers and the store, the title, the brief
// and until lines, the run and stop launches, and the popover bindings over the window state.
#include "base/agent_window/mission_header.h"
#include "base/agent_window/hub_state.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_test_support.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <gtest/gtest.h>

namespace H = MissionHeaderModel;
using agenttest::Files;

namespace {

const QTimeZone utc = QTimeZone::utc();
// The fixed "today" of these tests. The 16th is therefore the "Wed" in the expected texts.
const QDate tuesday(2026, 12, 15);

// Style is "24" or "12". Locale, zone and date are pinned so that "Wed" and "1:30 PM" do not
// depend on the machine running the tests.
Clock::Context clockOf(const QString& style)
{
    return Clock::Context{style, QLocale(QLocale::English, QLocale::UnitedStates), utc, tuesday};
}

Mission::Schedule::LabelContext labels()
{
    return {QDateTime(tuesday, QTime(9, 0), utc), QLocale(QLocale::English, QLocale::UnitedStates), true};
}

// A moment in December 2026, in UTC, the month the fixed clock stands in.
QDateTime at(int day, int h, int m) { return QDateTime(QDate(2026, 12, day), QTime(h, m), utc); }

TEST(MissionStatusLine, ComposesTheFirstCaseThatApplies)
{
    // StatusFacts is filled by position: paused, the reason shown for it, working, watch, schedule
    // label, next run.
    struct Case {
        const char* name;
        H::StatusFacts facts;
        const char* style;
        QString want;
    };
    const QString daily = QStringLiteral("Every day at 08:00");
    // Paused wins over working, and working over the active line: the first row is also working
    // but reads "Paused", and the "working" row has a next run at 13:30 that must not appear. The
    // weekday depends on the calendar date, not on the distance in hours: 23:59 on the 15th shows
    // the time alone, while 00:00 on the 16th, a minute later, shows "Wed 00:00".
    const Case cases[] = {
        {"paused with schedule, even while working",
         {true, "Paused", true, false, daily, {}},
         "24",
         QStringLiteral("Paused \u00B7 Every day at 08:00")},
        {"paused without schedule has no separator", {true, "Paused", false, false, {}, {}}, "24", "Paused"},
        {"ended watch", {true, "Ended: condition met", false, true, {}, {}}, "24", "Ended: condition met"},
        {"working", {false, {}, true, false, daily, at(15, 13, 30)}, "24", QStringLiteral("Running now\u2026")},
        {"working watch", {false, {}, true, true, daily, {}}, "24", QStringLiteral("Checking now\u2026")},
        {"by hand",
         {false, {}, false, false, {}, {}},
         "24",
         QStringLiteral("Active \u00B7 Runs when you press \u25B6")},
        {"schedule without a prediction",
         {false, {}, false, false, daily, {}},
         "24",
         QStringLiteral("Active \u00B7 Every day at 08:00")},
        {"next run later today shows the time only",
         {false, {}, false, false, QStringLiteral("Every 4 hours"), at(15, 13, 30)},
         "24",
         QStringLiteral("Active \u00B7 Every 4 hours \u00B7 next run 13:30")},
        {"next run on another day shows the weekday",
         {false, {}, false, false, daily, at(16, 8, 0)},
         "24",
         QStringLiteral("Active \u00B7 Every day at 08:00 \u00B7 next run Wed 08:00")},
        {"watch says next check",
         {false, {}, false, true, QStringLiteral("Every hour"), at(15, 23, 59)},
         "24",
         QStringLiteral("Active \u00B7 Every hour \u00B7 next check 23:59")},
        {"12-hour clock",
         {false, {}, false, false, daily, at(15, 13, 30)},
         "12",
         QStringLiteral("Active \u00B7 Every day at 08:00 \u00B7 next run 1:30 PM")},
        {"midnight starts another day",
         {false, {}, false, false, daily, at(16, 0, 0)},
         "24",
         QStringLiteral("Active \u00B7 Every day at 08:00 \u00B7 next run Wed 00:00")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(H::statusLine(c.facts, clockOf(c.style)), c.want) << c.name;
}

TEST(MissionStatusLine, TodayIsTakenInTheClocksTimeZone)
{
    // 23:30 UTC on Tuesday is already Wednesday two hours east.
    Clock::Context east = clockOf("24");
    // The offset is in seconds. It turns 23:30 on the 15th into 01:30 on the 16th while today
    // stays the 15th, so the weekday must appear.
    east.zone = QTimeZone(2 * 3600);
    east.today = tuesday;
    // There is no schedule label but there is a next run: the by-hand wording stays and the next
    // run is still appended.
    const H::StatusFacts f{false, {}, false, false, {}, at(15, 23, 30)};
    EXPECT_EQ(H::statusLine(f, east),
              QStringLiteral("Active \u00B7 Runs when you press \u25B6 \u00B7 next run Wed 01:30"));
    // The same facts under the UTC clock fall on today, so only the time is left.
    EXPECT_EQ(H::statusLine(f, clockOf("24")),
              QStringLiteral("Active \u00B7 Runs when you press \u25B6 \u00B7 next run 23:30"));
}

// Links a working run's pid file to the entry the rig's process table holds for it.
constexpr qint64 kLivePid = 5151;

// One engine folder per rig: write missions and runs first, then open(), then ask for the line.
// The nextRun callback captures this, so a rig must stay where it was built; a copy would still
// count into the first one.
struct HeaderRig {
    agenttest::Rig rig;
    std::unique_ptr<AgentStore> store;
    int asked = 0;
    std::optional<QDateTime> next = at(15, 13, 30);
    // Counts its calls, so a test can tell whether the status line looked for a prediction at all.
    H::NextRun nextRun = [this](const Agent&) {
        ++asked;
        return next;
    };

    HeaderRig()
    {
        rig.processes.insert(kLivePid, {7, 0});
        rig.root = rig.dir.path() + "/engine";
    }
    // Each marker becomes a file in the mission's folder. "done" gets a text as its content and
    // other markers a number.
    void mission(const QString& name, const QByteArray& json, const QStringList& markers = {})
    {
        Files files{{"mission.json", json}};
        for (const QString& m : markers)
            files.insert(m, m == "done" ? "paused\n" : "1700000000");
        rig.agent(name, "# " + name.toUtf8() + "\n", files);
    }
    // A working run also gets a pid file naming the live process. Entries in more go in last and
    // replace the defaults, which is how a case turns the "pull" kind into "chat" or "check".
    void run(const QString& name, const QString& id, const QByteArray& status, const Files& more = {})
    {
        Files files{{"input.md", "go\n"}, {"status", status + '\n'}, {"kind", "pull\n"}};
        if (status == "working")
            files.insert("pid", QByteArray::number(kLivePid) + '\n');
        files.insert(more);
        rig.run(name, id, files);
    }
    // Makes a new store from the folders as they are now, so runs written later do not show until
    // it is refreshed. A missing agent fails the test but does not stop it, and an empty Agent is
    // returned.
    Agent open(const QString& name)
    {
        store = rig.make();
        const auto a = store->agentNamed(name);
        EXPECT_TRUE(a.has_value()) << name.toStdString();
        return a.value_or(Agent{});
    }
    // Goes through the overload that gathers the facts itself from folder and store, unlike the
    // tests above, which pass them in ready-made.
    QString line(const Agent& a) { return H::statusLine(a, *store, nextRun, clockOf("24"), labels()); }
};

TEST(MissionHeaderFacts, MarkersAndRunsDecideTheLineDotAndRunControl)
{
    // dot and canRun are separate on purpose: an archived mission without a done marker keeps its
    // dot but cannot be run. asksNextRun is true just for the rows whose line starts with
    // "Active", because paused and working lines have no use for a prediction.
    struct Case {
        const char* name;
        QByteArray json;
        QStringList markers;
        QByteArray runStatus; // empty: no run
        Files runFiles;
        QString want;
        bool dot;
        bool canRun;
        bool asksNextRun;
    };
    const QByteArray daily = R"({"title": "News", "schedule": {"dailyAt": "08:00"}})";
    const QByteArray plain = R"({"title": "News"})";
    // The done marker has the same content in every row that has one, so the reason comes from
    // elsewhere: a routine reads "Paused", a watch whose run has a watch file saying done reads
    // "Ended: condition met", and a task with a finished run reads "Done".
    const Case cases[] = {
        {"paused and working shows the reason",
         daily,
         {"done"},
         "working",
         {},
         QStringLiteral("Paused \u00B7 Every day at 08:00"),
         false,
         false,
         false},
        {"paused without schedule", plain, {"done"}, {}, {}, "Paused", false, false, false},
        {"archived but not done is active and green yet cannot run",
         plain,
         {"archived"},
         {},
         {},
         QStringLiteral("Active \u00B7 Runs when you press \u25B6 \u00B7 next run 13:30"),
         true,
         false,
         true},
        {"working", daily, {}, "working", {}, QStringLiteral("Running now\u2026"), true, true, false},
        {"watch working",
         R"({"title": "W", "kind": "watch"})",
         {},
         "working",
         {},
         QStringLiteral("Checking now\u2026"),
         true,
         true,
         false},
        {"watch ended",
         R"({"title": "W", "kind": "watch"})",
         {"done"},
         "done",
         {{"watch", "done\n"}},
         "Ended: condition met",
         false,
         false,
         false},
        {"task that has run", R"({"title": "T", "kind": "task"})", {"done"}, "done", {}, "Done", false, false, false},
        {"a working chat turn about it is no run",
         daily,
         {},
         "working",
         {{"kind", "chat\n"}},
         QStringLiteral("Active \u00B7 Every day at 08:00 \u00B7 next run 13:30"),
         true,
         true,
         true},
        {"a working check is",
         R"({"title": "W", "kind": "watch"})",
         {},
         "working",
         {{"kind", "check\n"}},
         QStringLiteral("Checking now\u2026"),
         true,
         true,
         false},
        {"active with schedule",
         daily,
         {},
         "done",
         {},
         QStringLiteral("Active \u00B7 Every day at 08:00 \u00B7 next run 13:30"),
         true,
         true,
         true},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so no folder or call count carries over from the one before.
        HeaderRig h;
        h.mission("mission-a", c.json, c.markers);
        if (!c.runStatus.isEmpty())
            h.run("mission-a", "20261215-070000", c.runStatus, c.runFiles);
        const Agent a = h.open("mission-a");
        // Has to come before the check of asked below, since this call is what may invoke nextRun.
        EXPECT_EQ(h.line(a), c.want) << c.name;
        EXPECT_EQ(H::dotOn(a), c.dot) << c.name;
        EXPECT_EQ(H::canRun(a), c.canRun) << c.name;
        EXPECT_EQ(h.asked > 0, c.asksNextRun) << c.name;
        // Working means a working pull, report or check, whatever the markers say.
        const bool pullWorking = c.runStatus == "working" && c.runFiles.value("kind", "pull\n") != "chat\n";
        // Differs from the status line on purpose: the paused mission with a working pull counts
        // as working here, though its line says "Paused". A working chat run does not count.
        EXPECT_EQ(H::working(a, *h.store), pullWorking) << c.name;
    }
}

TEST(MissionHeaderFacts, MarkersAreReadAtEveryCall)
{
    HeaderRig h;
    h.mission("mission-a", R"({"title": "News"})");
    // This one Agent value is used to the end, and neither it nor the store is reloaded after the
    // marker is written.
    const Agent a = h.open("mission-a");
    EXPECT_TRUE(H::canRun(a));
    // Changes the folder behind the loaded Agent. Answers kept from loading time would still say
    // the mission can run.
    agenttest::write(a.dir + "/done", "paused\n");
    EXPECT_FALSE(H::canRun(a));
    EXPECT_FALSE(H::dotOn(a));
    EXPECT_EQ(h.line(a), "Paused");
}

// The folder does not exist, so this agent suits only functions that work from the name and the
// mission.
Agent agentOf(const QString& name, std::optional<Mission> mission)
{
    Agent a;
    a.name = name;
    a.dir = "/nowhere/" + name;
    a.mission = std::move(mission);
    return a;
}

// An until of "" still creates a Watch, with an empty condition, while leaving it out creates
// none. The cases below need both.
Mission missionOf(const QString& title, std::optional<QString> kind = {}, QString brief = {},
                  std::optional<QString> until = {})
{
    Mission m;
    m.title = title;
    m.kind = std::move(kind);
    m.brief = std::move(brief);
    if (until)
        m.watch = Mission::Watch{*until};
    return m;
}

TEST(MissionHeaderText, TitleBriefAndUntilLines)
{
    struct Case {
        const char* name;
        Agent agent;
        QString title;
        std::optional<QString> brief;
        std::optional<QString> until;
    };
    // Brief and until give no value instead of an empty string when there is nothing to show. The
    // until line needs both the watch kind and a non-empty condition; the routine row has a
    // condition but gets no line. Without a mission the title comes from the name: "chat" gives
    // the persona passed in, and "daily news" has each word capitalised.
    const Case cases[] = {
        {"mission",
         agentOf("mission-x", missionOf("Morning news", {}, "What happened")),
         "Morning news",
         "What happened",
         {}},
        {"empty brief", agentOf("mission-x", missionOf("M", {}, {})), "M", {}, {}},
        {"watch with condition", agentOf("m", missionOf("W", "watch", {}, "it ships")), "W", {}, "Until: it ships"},
        {"watch with empty condition", agentOf("m", missionOf("W", "watch", {}, "")), "W", {}, {}},
        {"routine with a condition shows none", agentOf("m", missionOf("R", {}, {}, "it ships")), "R", {}, {}},
        {"chat without mission is the persona", agentOf("chat", {}), "Pim", {}, {}},
        {"other agent without mission is capitalised", agentOf("daily news", {}), "Daily News", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(H::title(c.agent, QStringLiteral("Pim")), c.title) << c.name;
        EXPECT_EQ(H::briefLine(c.agent), c.brief) << c.name;
        EXPECT_EQ(H::untilLine(c.agent), c.until) << c.name;
    }
    // The prefix sets the mission's own key apart from keys such as "mission-a/scout", which go
    // into the same inspect state.
    EXPECT_EQ(H::inspectKey(agentOf("mission-x", {})), "mission:mission-x");
}

TEST(MissionHeaderActions, PullCarriesTheAgentsModelAndStopRefreshes)
{
    EXPECT_EQ(H::pullArgs("mission-a", {}), QStringList({"pull", "mission-a"}));
    EXPECT_EQ(H::stopArgs("mission-a"), QStringList({"stop", "mission-a"}));

    HeaderRig h;
    h.mission("mission-a", R"({"title": "News"})");
    const Agent a = h.open("mission-a");
    // These defaults are shared by the whole process, not owned by the rig, so the key is removed
    // before the first pull and again after the second.
    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    const QString key = QStringLiteral("model.agents");

    defaults.remove(key);
    H::pull(*h.store, a);
    // Changed between two pulls on the same store and agent, so the model has to be looked up at
    // each pull and not remembered.
    defaults.set(key, QStringLiteral("opus"));
    H::pull(*h.store, a);
    // Removed before the first ASSERT, since a failing one leaves the test and would hand "opus"
    // on to later tests.
    defaults.remove(key);
    // Lives to the end of the test, so it is still there when the recorded stop callback is fired
    // below.
    AgentEngine engine(*h.store);
    H::stop(engine, a);

    auto& calls = h.rig.launcher.calls;
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].args, QStringList({"pull", "mission-a"}));
    // No callback was passed to this pull, so none may reach the launcher.
    EXPECT_FALSE(calls[0].started);
    EXPECT_EQ(calls[1].args, QStringList({"pull", "mission-a", "--model", "opus"}));
    EXPECT_EQ(calls[2].args, QStringList({"stop", "mission-a"}));
    // The callback is called further down, and calling an empty std::function would throw.
    ASSERT_TRUE(calls[2].started);

    // The stop's callback re-reads the folders: a run that appeared since shows at once, also
    // after a failed stop (no run id).
    h.run("mission-a", "20261215-080000", "done");
    // The new run is on disk, but the store still holds what it read before. This shows that the
    // refresh below comes from the callback.
    EXPECT_TRUE(h.store->runs().value("mission-a").isEmpty());
    calls[2].started(std::nullopt);
    EXPECT_EQ(agenttest::ids(h.store->runs().value("mission-a")), QStringList({"20261215-080000"}));
}

TEST(MissionHeaderActions, PullTellsWhetherTheEngineStartedARun)
{
    HeaderRig h;
    h.mission("mission-a", R"({"title": "News"})");
    const Agent a = h.open("mission-a");
    QList<bool> heard;
    // The launcher only records the call, so heard stays empty until the test fires the callbacks
    // itself.
    H::pull(*h.store, a, [&](bool started) { heard.append(started); });
    H::pull(*h.store, a, [&](bool started) { heard.append(started); });
    auto& calls = h.rig.launcher.calls;
    ASSERT_EQ(calls.size(), 2);
    ASSERT_TRUE(calls[0].started);
    // Any run id becomes true and a missing one false, so the caller of pull never sees the id.
    calls[0].started(QStringLiteral("20261215-090000"));
    calls[1].started(std::nullopt); // refused, or the engine could not be started at all
    EXPECT_EQ(heard, (QList<bool>{true, false}));
}

TEST(MissionHeaderPopovers, BindingsOverTheWindowState)
{
    // Declared in order of use: the state holds a pointer to the defaults and the defaults use a
    // file in this directory, so destruction runs from the state back to the directory.
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.header"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    const Agent a = agentOf("mission-a", missionOf("A"));
    const QString key = H::inspectKey(a);

    EXPECT_FALSE(H::inspecting(state, key));
    state.setInspect(key);
    EXPECT_TRUE(H::inspecting(state, key));
    // Keys are compared whole; one that merely begins with the agent's name does not match.
    EXPECT_FALSE(H::inspecting(state, "mission-a/"));

    // Writing true opens nothing; writing false clears whatever is open.
    state.setInspect(QStringLiteral("mission-a/scout"));
    H::setInspecting(state, key, true);
    EXPECT_EQ(state.inspect(), QStringLiteral("mission-a/scout"));
    H::setInspecting(state, key, false);
    EXPECT_EQ(state.inspect(), std::nullopt);

    state.setQuickEdit(QStringLiteral("mission-b"));
    // The quick edit is bound by agent name: with "mission-b" open, mission-a counts as not being
    // edited.
    EXPECT_FALSE(H::quickEditing(state, a));
    // Same rule as for the inspect state: writing true must not take the quick edit away from
    // mission-b.
    H::setQuickEditing(state, a, true);
    EXPECT_EQ(state.quickEdit(), QStringLiteral("mission-b"));
    H::setQuickEditing(state, a, false);
    EXPECT_EQ(state.quickEdit(), std::nullopt);

    // "Edit mission" in the information popover hands over to the quick edit.
    state.setInspect(key);
    // One call changes both states: it clears the inspect key and then has to leave this agent's
    // name as the quick edit.
    H::editFromInfo(state, a);
    EXPECT_EQ(state.inspect(), std::nullopt);
    EXPECT_TRUE(H::quickEditing(state, a));
}

} // namespace
