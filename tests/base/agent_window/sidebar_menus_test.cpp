// The sidebar's context menus over a data home in a temporary folder: which rows a mission's
// menu holds in each state (active, paused, archived, working, a watch, in the page header),
// their titles and enabled states; that each choice reaches the store or the window state;
// the "Your team" menu with its seams; and which rows have a menu at all.
#include "base/agent_window/sidebar_menus.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_test_support.h"
#include "base/shell/menu_test_env.h"
#include "platform/defaults.h"

#include <gtest/gtest.h>

using agenttest::Files;
using Selection = HubState::Selection;

namespace {

// The process id that working() writes into a run's pid file. MenuRig enters the same id in the
// rig's process table, because a working run whose process is not found would be listed as died.
constexpr qint64 kLivePid = 4242;

// Holds what a menu needs: settings, window state, store and services. The member order matters:
// `defaults` takes the path of `settings`, `state` takes the address of `defaults`, and `store`,
// made from `rig`, is destroyed before it. The `reveal` service captures `this`, so a MenuRig must
// stay where it was built.
struct MenuRig {
    agenttest::Rig rig;
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.menus"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    std::unique_ptr<AgentStore> store;
    QStringList calls;
    SidebarMenuServices services;

    MenuRig()
    {
        rig.processes.insert(kLivePid, {7, 0});
        rig.root = rig.dir.path() + "/engine";
        services.reveal = [this](const QString& dir) { calls << "reveal:" + dir; };
    }
    // A mission folder; `markers` are file names written into it ("done", "archived").
    void mission(const QString& name, const QByteArray& kind = {}, const QStringList& markers = {})
    {
        // The JSON is spliced from raw strings, so ("mission-a", "watch") gives {"title": "T
        // mission-a", "kind": "watch"}. Nothing is escaped, so names and kinds must hold no quotes
        // or backslashes. With an empty kind the key is left out instead of being written empty.
        const QByteArray json = kind.isEmpty()
                                    ? R"({"title": "T )" + name.toUtf8() + R"("})"
                                    : R"({"title": "T )" + name.toUtf8() + R"(", "kind": ")" + kind + R"("})";
        Files files{{"mission.json", json}};
        // Markers go into the same folder as mission.json. The checks here depend on whether a
        // marker file exists, so the text written into it is only filler.
        for (const QString& m : markers)
            files.insert(m, m == "done" ? "paused\n" : "1700000000");
        rig.agent(name, "# " + name.toUtf8() + "\n", files);
    }
    // Adds a run that claims to be working under the live process id. Its id is fixed, so a
    // mission can have one such run, and it has to be written before open() for the store's first
    // read to find it.
    void working(const QString& name)
    {
        rig.run(name, "20260101-100000",
                {{"input.md", "go\n"},
                 {"status", "working\n"},
                 {"kind", "pull\n"},
                 {"pid", QByteArray::number(kLivePid) + '\n'}});
    }
    // Makes the store, which reads the folders at once. Call it after mission() and working(), and
    // before agent() or menu(), which both dereference `store`.
    AgentStore& open()
    {
        store = rig.make();
        return *store;
    }
    // Looks the agent up in the store as it is now. A missing one fails the test but gives an
    // empty Agent, so the remaining checks still run.
    Agent agent(const QString& name) const
    {
        const auto a = store->agentNamed(name);
        EXPECT_TRUE(a.has_value()) << name.toStdString();
        return a.value_or(Agent{});
    }
    // Builds a fresh menu from the store's present record. A list kept from an earlier call still
    // has the titles and enabled states of that moment, which the pause test makes use of.
    QList<MenuItem> menu(const QString& name, bool inPane = false)
    {
        return SidebarMenus::missionActions(agent(name), *store, state, inPane, services);
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(rig.home() + u'/' + relative); }
};

// "title" for an enabled row, "(title)" for a disabled one, "-" for a divider.
QStringList shape(const QList<MenuItem>& items)
{
    QStringList out;
    for (const MenuItem& m : items)
        out << (m.isSeparator() ? QStringLiteral("-") : m.enabled ? m.title : u'(' + m.title + u')');
    return out;
}

// The result refers into `items`. With a temporary menu, as in item(r.menu(...), id).choose(), it
// lasts until the end of that statement, so don't keep it longer. A missing id fails the test and
// gives an empty static item in place of a null dereference.
const MenuItem& item(const QList<MenuItem>& items, const QString& id)
{
    const MenuItem* m = MenuTree::find(items, id);
    EXPECT_NE(m, nullptr) << id.toStdString();
    static const MenuItem none;
    return m ? *m : none;
}

} // namespace

TEST(SidebarMenus, MissionRowsByState)
{
    // The rows that follow pull and pause. In the page header they are the whole menu, whatever
    // the mission's state.
    const QStringList tail = {"Edit…", "-", "Show in Finder", "-", "Archive", "-", "Move to Trash"};
    const QStringList archivedTail = {"Edit…", "-", "Show in Finder", "-", "Unarchive", "-", "Move to Trash"};
    struct Case {
        const char* what;
        QByteArray kind;
        QStringList markers;
        bool working;
        bool inPane;
        QStringList want;
    };
    // Two things decide the first rows separately. The pull row is disabled by a "done" marker or
    // by a working run, while Pause or Resume follows the marker alone: a paused watch with a
    // working run gives "(Check now)" and "Resume". An archived mission has neither row, even when
    // it is also paused, and a kind other than "watch" reads "Pull now".
    const Case cases[] = {
        {"active", {}, {}, false, false, QStringList{"Pull now", "Pause"} + tail},
        {"watch", "watch", {}, false, false, QStringList{"Check now", "Pause"} + tail},
        {"orbit kind", "orbit", {}, false, false, QStringList{"Pull now", "Pause"} + tail},
        {"paused", {}, {"done"}, false, false, QStringList{"(Pull now)", "Resume"} + tail},
        {"working", {}, {}, true, false, QStringList{"(Pull now)", "Pause"} + tail},
        {"paused watch, working", "watch", {"done"}, true, false, QStringList{"(Check now)", "Resume"} + tail},
        {"archived", {}, {"archived"}, false, false, archivedTail},
        {"archived and paused", {}, {"archived", "done"}, false, false, archivedTail},
        {"in the page header", {}, {}, false, true, tail},
        {"paused, working, in the page header", {}, {"done"}, true, true, tail},
    };
    for (const Case& c : cases) {
        // A new rig for each case, since they all use the name "mission-a" and leftover markers or
        // runs would change the next menu.
        MenuRig r;
        r.mission("mission-a", c.kind, c.markers);
        if (c.working)
            r.working("mission-a");
        r.open();
        // Checks the setup before the menu. Were the run not taken as working, the wrong rows
        // would look like a fault of the menu.
        ASSERT_EQ(r.store->working(r.agent("mission-a")), c.working) << c.what;
        EXPECT_EQ(shape(r.menu("mission-a", c.inPane)), c.want) << c.what;
    }
}

TEST(SidebarMenus, MissionWithoutRecordIsNoWatch)
{
    MenuRig r;
    r.rig.agent("helper");
    r.open();
    const Agent a = r.agent("helper");
    // An agent without a mission has no kind to compare, so watch() has to answer false and the
    // pull row falls back to the plain title.
    EXPECT_FALSE(SidebarMenus::watch(a));
    EXPECT_EQ(item(r.menu("helper"), SidebarMenus::pullId).title, "Pull now");
}

TEST(SidebarMenus, PullLaunchesTheEngine)
{
    MenuRig r;
    r.mission("mission-a", "watch");
    r.open();
    item(r.menu("mission-a"), SidebarMenus::pullId).choose();
    ASSERT_EQ(r.rig.launcher.calls.size(), 1);
    // The model arguments are expected through the same engine function, so this fixes their place
    // after the command and the mission name, not which models they name.
    EXPECT_EQ(r.rig.launcher.calls[0].args,
              QStringList({"pull", "mission-a"}) + AgentEngine::modelArgs(QStringLiteral("agents")));
    // No callback is handed over: the menu does not wait to hear the id of the run it starts.
    EXPECT_FALSE(r.rig.launcher.calls[0].started);
}

TEST(SidebarMenus, PauseAndResumeFollowTheMarkerAtTheClick)
{
    MenuRig r;
    r.mission("mission-a");
    r.open();
    // Kept across the pause on purpose, so that its row still says "Pause" when it is chosen a
    // second time below.
    const QList<MenuItem> menu = r.menu("mission-a");
    ASSERT_EQ(item(menu, SidebarMenus::pauseId).title, "Pause");
    item(menu, SidebarMenus::pauseId).choose();
    EXPECT_TRUE(r.exists("mission-a/done"));
    // The test calls no refresh() between the choice and this new menu, so choosing the row must
    // itself bring the store up to date.
    EXPECT_EQ(item(r.menu("mission-a"), SidebarMenus::pauseId).title, "Resume");
    EXPECT_FALSE(item(r.menu("mission-a"), SidebarMenus::pullId).enabled);

    // The menu built before the pause resumes when chosen again: the marker decides, not the title.
    item(menu, SidebarMenus::pauseId).choose();
    EXPECT_FALSE(r.exists("mission-a/done"));
    EXPECT_EQ(item(r.menu("mission-a"), SidebarMenus::pauseId).title, "Pause");
}

TEST(SidebarMenus, ArchiveUnarchiveAndTrash)
{
    MenuRig r;
    r.mission("mission-a");
    r.mission("mission-b");
    r.open();
    item(r.menu("mission-a"), SidebarMenus::archiveId).choose();
    EXPECT_TRUE(r.exists("mission-a/archived"));
    EXPECT_EQ(agenttest::names(r.store->archived()), QStringList{"mission-a"});
    EXPECT_EQ(item(r.menu("mission-a"), SidebarMenus::archiveId).title, "Unarchive");
    // The same row id works in both directions; a menu built after archiving carries the opposite
    // action.
    item(r.menu("mission-a"), SidebarMenus::archiveId).choose();
    EXPECT_FALSE(r.exists("mission-a/archived"));
    EXPECT_TRUE(r.store->archived().isEmpty());

    // Trashing another mission than the one shown keeps the selection; the shown one leaves it.
    r.state.setSelection(Selection::mission("mission-b"));
    item(r.menu("mission-a"), SidebarMenus::trashId).choose();
    EXPECT_FALSE(r.exists("mission-a"));
    EXPECT_TRUE(r.exists("_trash/mission-a/shelved"));
    EXPECT_EQ(r.state.selection(), Selection::mission("mission-b"));
    item(r.menu("mission-b"), SidebarMenus::trashId).choose();
    EXPECT_TRUE(r.exists("_trash/mission-b"));
    // With the shown mission gone its page has nothing left to show, so the selection moves to the
    // shelf.
    EXPECT_EQ(r.state.selection(), Selection::shelf());
    EXPECT_FALSE(r.store->agentNamed("mission-b"));
}

TEST(SidebarMenus, EditSelectsThenOpensQuickEdit)
{
    MenuRig r;
    r.mission("mission-a");
    r.open();
    // Starts on another page, so that selecting the mission is a real change and raises a signal.
    r.state.setSelection(Selection::fleet());
    QList<std::optional<Selection>> seen;
    // Notes the selection at the moment of each signal. Two are expected, one for the selection
    // and one for the quick edit; in the opposite order the first entry would still be the fleet
    // page.
    QObject::connect(&r.state, &HubState::changed, [&] { seen << r.state.selection(); });
    item(r.menu("mission-a"), SidebarMenus::editId).choose();
    EXPECT_EQ(r.state.selection(), Selection::mission("mission-a"));
    EXPECT_EQ(r.state.quickEdit(), std::optional<QString>("mission-a"));
    // The page is selected before the quick edit is asked for.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], Selection::mission("mission-a"));
}

TEST(SidebarMenus, ShowInFinderRevealsTheFolderOrLogs)
{
    MenuRig r;
    r.mission("mission-a");
    r.open();
    item(r.menu("mission-a"), SidebarMenus::revealId).choose();
    EXPECT_EQ(r.calls, QStringList{"reveal:" + r.agent("mission-a").dir});

    // Without the service the row stays in the menu, and choosing it writes a log line instead of
    // calling an empty function. The menu is built again below, after the service is cleared.
    r.services.reveal = {};
    LogWatch log;
    item(r.menu("mission-a"), SidebarMenus::revealId).choose();
    EXPECT_TRUE(log.added().contains("Show in Finder: not available in this build")) << log.added().toStdString();
}

TEST(SidebarMenus, TeamMenu)
{
    MenuRig r;
    // These stubs do nothing: the rows appear because the services are set, and only the new chat
    // row is chosen here.
    r.services.ask = [](const QString&, const QString&, const QString&) { return std::optional<QString>(); };
    r.services.rename = [](const QString&) {};
    r.services.personaSettings = [] {};
    r.services.setupAgain = [] {};
    // The ampersand is there because Qt menus read a single "&" as a shortcut mark. The titles in
    // the menu model must carry the name exactly as given.
    const QList<MenuItem> menu = SidebarMenus::team("Pim & Co", r.state, r.services);
    EXPECT_EQ(shape(menu), (QStringList{"Rename Pim & Co…", "New chat with Pim & Co", "-", "Pim & Co settings…",
                                        "Set up again (name, look, bot, goal)…"}));
    item(menu, SidebarMenus::newChatId).choose();
    EXPECT_EQ(r.state.selection(), Selection::newChat());
}

TEST(SidebarMenus, TeamRenameAsksThenRenames)
{
    struct Case {
        std::optional<QString> answer;
        QStringList want;
    };
    // Cancelling and answering with nothing are different: an empty string is still handed to
    // rename, while std::nullopt stops before it.
    const Case cases[] = {
        {QString("Nova"), {"ask:Rename Pim|Pim|Rename", "rename:Nova"}},
        {QString(""), {"ask:Rename Pim|Pim|Rename", "rename:"}}, // the rename itself ignores it
        {std::nullopt, {"ask:Rename Pim|Pim|Rename"}},           // cancelled
    };
    for (const Case& c : cases) {
        MenuRig r;
        r.services.ask = [&](const QString& message, const QString& name, const QString& button) {
            r.calls << "ask:" + message + '|' + name + '|' + button;
            return c.answer;
        };
        r.services.rename = [&](const QString& name) { r.calls << "rename:" + name; };
        item(SidebarMenus::team("Pim", r.state, r.services), SidebarMenus::renameId).choose();
        EXPECT_EQ(r.calls, c.want);
    }
}

TEST(SidebarMenus, TeamRowsWithoutAnOwnerAreLeftOut)
{
    struct Case {
        const char* what;
        // `rename` switches on both `ask` and `rename`, which the row needs together: one gets the
        // new name, the other applies it.
        bool rename, settings, setup;
        QStringList shape;
    };
    // The divider belongs to the rows after it. It appears when the settings or the setup row is
    // there, so a menu without both ends at the new chat row and has no trailing line.
    const Case cases[] = {
        {"nothing but the window", false, false, false, {"New chat with Pim"}},
        {"renaming only", true, false, false, {"Rename Pim…", "New chat with Pim"}},
        {"the settings window", true, true, false, {"Rename Pim…", "New chat with Pim", "-", "Pim settings…"}},
        {"the setup wizard", false, false, true, {"New chat with Pim", "-", "Set up again (name, look, bot, goal)…"}},
    };
    for (const Case& c : cases) {
        MenuRig r;
        if (c.rename) {
            r.services.ask = [](const QString&, const QString&, const QString&) { return std::optional<QString>(); };
            r.services.rename = [](const QString&) {};
        }
        if (c.settings)
            r.services.personaSettings = [&] { r.calls << "settings"; };
        if (c.setup)
            r.services.setupAgain = [&] { r.calls << "setup"; };
        const QList<MenuItem> menu = SidebarMenus::team("Pim", r.state, r.services);
        EXPECT_EQ(shape(menu), c.shape) << c.what;
        // Only rows that should exist are chosen, because item() fails the test for a missing id.
        if (c.settings)
            item(menu, SidebarMenus::settingsId).choose();
        if (c.setup)
            item(menu, SidebarMenus::setupId).choose();
        QStringList want;
        if (c.settings)
            want << "settings";
        if (c.setup)
            want << "setup";
        EXPECT_EQ(r.calls, want) << c.what;
    }
}

TEST(SidebarMenus, WhichRowsHaveAMenu)
{
    MenuRig r;
    r.mission("mission-a");
    r.mission("mission-z", {}, {"archived"});
    r.open();
    auto row = [](SidebarRow::Kind kind, std::optional<Selection> tag) {
        SidebarRow x;
        x.kind = kind;
        x.tag = std::move(tag);
        return x;
    };
    struct Case {
        const char* what;
        SidebarRow row;
        QString first; // the first row's title, empty for no menu
    };
    // A mission row gets its menu by looking the tag up in the store, so "mission-q", which no
    // folder backs, gives an empty one. The team row starts with the new chat row because this rig
    // has no rename service.
    const Case cases[] = {
        {"team", row(SidebarRow::Kind::team, Selection::fleet()), "New chat with Pim"},
        {"active mission", row(SidebarRow::Kind::mission, Selection::mission("mission-a")), "Pull now"},
        {"archived mission", row(SidebarRow::Kind::mission, Selection::mission("mission-z")), "Edit…"},
        {"mission gone from the store", row(SidebarRow::Kind::mission, Selection::mission("mission-q")), ""},
        {"heading", row(SidebarRow::Kind::heading, std::nullopt), ""},
        {"new mission", row(SidebarRow::Kind::newRow, Selection::editMission()), ""},
        {"place", row(SidebarRow::Kind::place, Selection::briefs()), ""},
    };
    for (const Case& c : cases) {
        const QList<MenuItem> menu = SidebarMenus::forRow(c.row, *r.store, r.state, "Pim", r.services);
        // first() must not be called on an empty list, so a row without a menu is compared as an
        // empty title.
        EXPECT_EQ(menu.isEmpty() ? QString() : menu.first().title, c.first) << c.what;
    }
}
