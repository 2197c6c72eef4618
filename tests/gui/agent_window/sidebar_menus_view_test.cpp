// The sidebar's context menus as the user meets them, over a copy of the basic data home: a
// right click on a row opens the row's menu, its titles show "&" as itself, disabled rows stay
// disabled, choosing an action reaches the store, and rows without a menu open none.
#include "base/agents/agent_test_support.h"
#include "base/shell/marlo.h"
#include "gui/agent_window/hub_window.h"
#include "gui/agent_window/sidebar_view.h"
#include "gui/shell/menu_view.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives a real HubWindow over copied agent files and reads each menu action's effect from disk,
// from HubState or from a log of service calls. The rig gives the window a fixed persona name and
// clock, and builds menus through SidebarMenus::forRow with services that only record or do
// nothing. A test finds a row by id, asks the sidebar for that row's menu, compares its titles and
// triggers actions by id. The rename test builds its own window without the rig, so the
// application's own name setting and prompt are used. Rows are looked up again after a change,
// since their indexes can move.
struct MenuViewRig {
    agenttest::Rig rig;
    std::unique_ptr<AgentStore> store;
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.sidebarmenus"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    QString persona = QStringLiteral("Pim & Co");
    QStringList calls;
    // Declared last so it is destroyed first: the window was given the store and the state, and
    // its callbacks read persona through this.
    std::unique_ptr<HubWindow> window;

    MenuViewRig()
    {
        // The copy has to come before rig.make(), so that the store opens on a home that already
        // holds the fixture's agents.
        agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
        store = rig.make();
        HubWindow::Env env;
        env.missionsOn = [] { return true; };
        env.persona = [this] { return persona; };
        env.look = [] { return qint64(0); };
        env.chatArchived = [](const Conversation&) { return false; };
        env.now = [] { return QDateTime(QDate(2026, 1, 3), QTime(12, 0)); };
        env.appActive = [] { return false; };
        env.keyWindowTitle = [] { return std::optional<QString>(); };
        window = std::make_unique<HubWindow>(*store, state, env);
        window->resize(980, 620);
        SidebarMenuServices services;
        services.reveal = [this](const QString& dir) { calls << "reveal:" + dir; };
        services.ask = [](const QString&, const QString&, const QString&) { return std::optional<QString>(); };
        services.rename = [](const QString&) {};
        services.personaSettings = [this] { calls << "settings"; };
        services.setupAgain = [this] { calls << "setup"; };
        // The services are a local of the constructor, so the lambda keeps its own copy. The
        // store, state and persona are reached through this and read each time a menu is built,
        // which lets a menu reflect changes made after the window was created.
        sidebar()->setMenuFor([this, services](const SidebarRow& row) {
            return SidebarMenus::forRow(row, *store, state, persona, services);
        });
    }
    SidebarView* sidebar() const { return window->sidebar(); }
    // An unknown id records a failure and gives -1. contextMenu(-1) gives null, so the caller's
    // ASSERT_NE then ends the test instead of using another row's menu.
    int rowIndex(const QString& id) const
    {
        const QList<SidebarRow>& rows = sidebar()->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].id == id)
                return i;
        ADD_FAILURE() << "no row " << id.toStdString();
        return -1;
    }
    // Delivers pending events first, then refreshes, so the rows looked up afterwards match the
    // changed state.
    void settle()
    {
        QCoreApplication::processEvents();
        window->refresh();
    }
};

// What the menu shows: the text read as a person reads it, "(…)" when disabled, "-" dividers.
QStringList shown(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions()) {
        const QString t = gui::shownText(a->text());
        // The separator check comes first so that a divider shows as "-" whatever its text or
        // enabled state. A disabled "Pull now" comes out as "(Pull now)".
        out << (a->isSeparator() ? QStringLiteral("-") : a->isEnabled() ? t : u'(' + t + u')');
    }
    return out;
}

} // namespace

TEST(SidebarMenusView, TeamMenuShowsTheNameWithItsAmpersand)
{
    MenuViewRig r;
    std::unique_ptr<QMenu> menu(r.sidebar()->contextMenu(r.rowIndex("team")));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(shown(menu.get()), (QStringList{"Rename Pim & Co…", "New chat with Pim & Co", "-", "Pim & Co settings…",
                                              "Set up again (name, look, bot, goal)…"}));
    // Qt takes a single "&" in an action's text as a shortcut marker, so the raw text must carry
    // "&&" for a person to see one. The list above compares the text as read, this line the text
    // as stored.
    EXPECT_EQ(menu->actions().first()->text(), "Rename Pim && Co…");
    gui::actionById(menu.get(), SidebarMenus::newChatId)->trigger();
    EXPECT_EQ(r.state.selection(), HubState::Selection::newChat());
}

TEST(SidebarMenusView, MissionMenuActsOnTheStore)
{
    MenuViewRig r;
    std::unique_ptr<QMenu> menu(r.sidebar()->contextMenu(r.rowIndex("mission:mission-news")));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(shown(menu.get()), (QStringList{"Pull now", "Pause", "Edit…", "-", "Show in File Manager", "-", "Archive",
                                              "-", "Move to Trash"}));
    gui::actionById(menu.get(), SidebarMenus::revealId)->trigger();
    EXPECT_EQ(r.calls, QStringList{"reveal:" + r.store->agentNamed("mission-news")->dir});
    gui::actionById(menu.get(), SidebarMenus::archiveId)->trigger();
    EXPECT_TRUE(QFileInfo::exists(r.rig.home() + "/mission-news/archived"));

    // Under the "all" filter the archived row's next menu offers to unarchive it.
    r.state.setStatus("all");
    // The filter changes which rows are listed, so the index must be looked up only after this.
    r.settle();
    std::unique_ptr<QMenu> again(r.sidebar()->contextMenu(r.rowIndex("mission:mission-news")));
    ASSERT_NE(again, nullptr);
    // With "Edit…" first, neither pull nor pause stands at the head of an archived mission's menu,
    // as they did before archiving.
    EXPECT_EQ(shown(again.get()).first(), "Edit…");
    EXPECT_EQ(gui::shownText(gui::actionById(again.get(), SidebarMenus::archiveId)->text()), "Unarchive");
}

TEST(SidebarMenusView, PausedMissionDimsThePull)
{
    MenuViewRig r;
    // The file is written after the window was built and nothing is refreshed, so the menu has to
    // pick up the pause when it is asked for.
    agenttest::write(r.rig.home() + "/mission-news/done", "paused\n");
    std::unique_ptr<QMenu> menu(r.sidebar()->contextMenu(r.rowIndex("mission:mission-news")));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(shown(menu.get()).mid(0, 2), (QStringList{"(Pull now)", "Resume"}));
    // The same action id serves both directions: on a paused mission it resumes, which removes the
    // done file.
    gui::actionById(menu.get(), SidebarMenus::pauseId)->trigger();
    EXPECT_FALSE(QFileInfo::exists(r.rig.home() + "/mission-news/done"));
}

TEST(SidebarMenusView, RowsWithoutAMenu)
{
    MenuViewRig r;
    for (const QString& id : {QStringLiteral("heading:Your team"), QStringLiteral("new:New mission"),
                              QStringLiteral("new:New chat"), QStringLiteral("channel:Mac")})
        EXPECT_EQ(r.sidebar()->contextMenu(r.rowIndex(id)), nullptr) << id.toStdString();
    // Indexes outside the list, below zero or past the end, give null rather than a crash.
    EXPECT_EQ(r.sidebar()->contextMenu(-1), nullptr);
    EXPECT_EQ(r.sidebar()->contextMenu(999), nullptr);
}

TEST(SidebarMenusView, RightClickOpensTheRowsMenu)
{
    MenuViewRig r;
    r.window->show();
    // Lets the shown window lay itself out, so the row has a real rectangle to click in.
    QCoreApplication::processEvents();
    QListWidget* list = r.sidebar()->list();
    const QRect rect = list->visualItemRect(list->item(r.rowIndex("team")));
    ASSERT_TRUE(rect.isValid());
    // visualItemRect is in viewport coordinates, so the event goes to the viewport with that
    // point, and the global position is mapped from the same widget.
    QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(), list->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(list->viewport(), &event);
    QMenu* open = nullptr;
    for (QMenu* m : r.sidebar()->findChildren<QMenu*>())
        if (m->isVisible())
            open = m;
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(gui::shownText(open->actions().first()->text()), "Rename Pim & Co…");
    open->close();
}

TEST(SidebarMenusView, RenameAsksForTheNameAndTheSidebarShowsIt)
{
    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    // These defaults are shared by the whole process, so a name left by another test would replace
    // the expected "Marlo". The test clears its own values again at the end.
    defaults.remove("marlo.name");
    agenttest::Rig rig;
    agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
    const std::unique_ptr<AgentStore> store = rig.make();
    QTemporaryDir settings;
    platform::Defaults own(QStringLiteral("com.example.rename"), settings.path() + "/d.json");
    HubState state{HubState::Deps{&own}};
    // The window as the application makes it: the persona's name from the settings, the
    // sidebar's menus over this build's services.
    HubWindow::Env env;
    env.missionsOn = [] { return true; };
    env.appActive = [] { return false; };
    env.keyWindowTitle = [] { return std::optional<QString>(); };
    HubWindow window(*store, state, env);
    window.show();
    QCoreApplication::processEvents();
    // Gives -1 without recording a failure because it is also called while polling.
    // rows().value(-1) is then an empty row, which simply does not match yet.
    const auto teamRow = [&]() -> int {
        for (int i = 0; i < window.sidebar()->rows().size(); ++i)
            if (window.sidebar()->rows()[i].id == "team")
                return i;
        return -1;
    };
    ASSERT_GE(teamRow(), 0);
    std::unique_ptr<QMenu> menu(window.sidebar()->contextMenu(teamRow()));
    ASSERT_NE(menu, nullptr);
    // No settings window and no setup wizard in this build: their rows are not offered.
    EXPECT_EQ(shown(menu.get()), (QStringList{"Rename Marlo…", "New chat with Marlo"}));

    // The prompt comes up filled with the name; a new one typed and confirmed renames.
    QString asked, filled, confirm;
    // A std::function rather than auto, because the lambda names itself to try again. If the
    // dialog is not up yet it comes back in 10 ms.
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, answer);
            return;
        }
        asked = dialog->labelText();
        filled = dialog->textValue();
        confirm = dialog->okButtonText();
        // The spaces and newline around the name test the trimming: the stored name must be
        // exactly "Nova".
        dialog->setTextValue(QStringLiteral("  Nova \n"));
        dialog->accept();
    };
    // Queued before the trigger, because the prompt is modal: trigger() returns only once it is
    // closed, so the answer has to come from inside its event loop.
    QTimer::singleShot(0, answer);
    QAction* rename = gui::actionById(menu.get(), SidebarMenus::renameId);
    ASSERT_NE(rename, nullptr);
    rename->trigger();
    EXPECT_EQ(asked, "Rename Marlo");
    EXPECT_EQ(filled, "Marlo");
    EXPECT_EQ(confirm, "Rename");
    EXPECT_EQ(Marlo::name(), "Nova");
    // The sidebar follows the setting without anything else changing.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window.sidebar()->rows().value(teamRow()).title.startsWith("Nova"); }, 5000))
        << window.sidebar()->rows().value(teamRow()).title.toStdString();
    defaults.remove("marlo.name");
    defaults.remove("marlo.updated");
}
