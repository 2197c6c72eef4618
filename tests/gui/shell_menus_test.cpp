// The tray menu and the main menu as real Qt menus, offscreen.
#include "base/shell/menu_test_env.h"
#include "gui/shell/app_delegate.h"
#include "gui/shell/menu_view.h"
#include "gui/shell/menus.h"
#include "gui/shell/tray_icon.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Menu widgets need the widgets application object.
class GuiMenus : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no widget is built without a
    // QApplication, which Qt would answer by aborting the whole test program.
    void SetUp() override
    {
        ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr)
            << "menu views need a QApplication; the shared test main must make one where QtWidgets is linked";
    }
    // Old actions and menus go on the next turn of the loop.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Lists the titles of one level, with "-" for a separator and the doubled ampersands undone.
// Hidden and disabled actions are listed like the others, so a test that cares about those states
// has to check them itself.
QStringList shown(const QWidget* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : gui::shownText(a->text()));
    return out;
}

// Null means either that no action has this id or that the action carries no submenu. Most callers
// use the result directly, so a missing menu there ends in a crash and not in a failed
// expectation.
QMenu* submenu(const QWidget* w, const QString& id)
{
    QAction* a = gui::actionById(w, id);
    return a ? a->menu<QMenu*>() : nullptr;
}

// Gives the dump as text and, if asked, the line count the dumper returned, so that a test can
// hold the two against each other.
QString dump(const MenuContext& ctx, int* lines = nullptr)
{
    QString text;
    QTextStream out(&text);
    const int n = gui::dumpMainMenu(out, ctx);
    if (lines)
        *lines = n;
    return text;
}

// The Edit block, the same for each edition. Redo reads ⌘Z just like Undo; the dump leaves Shift
// out, as the Ctrl+Shift+k row of the last test shows by coming out as ⌘K.
const char* const editAndHelp[] = {
    "Edit",
    "    Undo  ⌘Z",
    "    Redo  ⌘Z",
    "    ────",
    "    Cut  ⌘X",
    "    Copy  ⌘C",
    "    Paste  ⌘V",
    "    Select All  ⌘A",
};

// Every part ends in a newline, the last one too. Blocks can therefore be joined with a plain +,
// and the number of newlines equals the number of lines.
QString lines(std::initializer_list<const char*> parts)
{
    QString out;
    for (const char* p : parts)
        out += QString::fromUtf8(p) + u'\n';
    return out;
}

// Does for the array what lines() does for a braced list, since an initializer_list parameter
// can't take an existing array.
QString editMenuText()
{
    QString out;
    for (const char* l : editAndHelp)
        out += QString::fromUtf8(l) + u'\n';
    return out;
}

const QString windowMenuText = lines({"Window", "    Minimize  ⌘M", "    Zoom", "    ────", "    Bring All to Front", "    ────",
                                      "    Floating icon", "    Show the dock"});
const QString helpMenuText = lines({"Help", "    Send Feedback…"});

} // namespace

// Compares the whole text, so an extra, missing or moved row fails as well as a wrong title. Of
// the three editions, lumora has no History, Usage, Highlight or Snippets, while mossby has no
// agent rows but gains Magic.
TEST_F(GuiMenus, MainMenuDumpPerEdition)
{
    const struct {
        Flavor::Value edition;
        QString text;
    } table[] = {
        {Flavor::hobbet,
         lines({"Zephle", "    About Zephle", "    ────", "    History…  ⌘Y", "    Usage…", "    Claude Commands…",
                "    Open Marlo…", "    Open Daily News…", "    Open Q&A Scout…", "    ────", "    Settings…  ⌘,", "    ────",
                "    Quit Zephle  ⌘Q"})
             + editMenuText() + lines({"Highlight", "    In the bar", "Snippets", "    Q&A"}) + windowMenuText
             + helpMenuText},
        {Flavor::lumora,
         lines({"Zephle", "    About Zephle", "    ────", "    Open Marlo…", "    Open Daily News…", "    Open Q&A Scout…", "    ────",
                "    Settings…  ⌘,", "    ────", "    Quit Zephle  ⌘Q"})
             + editMenuText() + windowMenuText + helpMenuText},
        {Flavor::mossby,
         lines({"Zephle", "    About Zephle", "    ────", "    History…  ⌘Y", "    Usage…", "    Claude Commands…", "    ────",
                "    Settings…  ⌘,", "    ────", "    Quit Zephle  ⌘Q"})
             + editMenuText()
             + lines({"Highlight", "    In the bar", "Snippets", "    Q&A", "Magic", "    Guide me…", "    Enhance…",
                      "    Take to Chat"})
             + windowMenuText + helpMenuText},
    };
    for (const auto& row : table) {
        // A fresh environment for each edition, so that no switch or default carries over from the
        // row before.
        MenuTestEnv env(row.edition);
        int n = 0;
        const QString text = dump(env.full(), &n);
        EXPECT_EQ(text.toStdString(), row.text.toStdString()) << Flavor(row.edition).rawValue().toStdString();
        // The returned count has to agree with the text, separators and menu titles included.
        EXPECT_EQ(n, text.count(u'\n'));
    }

    // The public edition keeps a Magic menu with the guide off; the others have none.
    MenuTestEnv pub(Flavor::mossby);
    // Turning the guide off must take away its own row and nothing else. The expected piece runs
    // from the Magic title to the Window title, so any other row in between would fail too.
    pub.features->setSwitch(Feature::guide, false);
    EXPECT_TRUE(dump(pub.full()).contains(lines({"Magic", "    Enhance…", "    Take to Chat", "Window"})));
    MenuTestEnv full(Flavor::hobbet);
    EXPECT_FALSE(dump(full.full()).contains("Magic"));
}

TEST_F(GuiMenus, TheRunningApplicationsDumpIsNeverEmpty)
{
    QString text;
    QTextStream out(&text);
    // No context is passed, so the rows depend on the state of the running program. That is why
    // the checks ask for a minimum of lines and a few fixed menus instead of the full text.
    const int n = gui::dumpMainMenu(out);
    EXPECT_GT(n, 10);
    // The newlines around each title pin it to a line of its own without indentation, so a row of
    // the same name inside another menu doesn't count.
    for (const char* top : {"\nEdit\n", "\nWindow\n", "\nHelp\n    Send Feedback…\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(top))) << text.toStdString();
}

TEST_F(GuiMenus, TrayMenuShowsTheModelWithLiteralAmpersands)
{
    MenuTestEnv env(Flavor::hobbet);
    // This name has to turn up in both the talk row and the agent's Open row, and its ampersand
    // must survive in each.
    env.defaults.set("marlo.name", QString("R&D"));
    env.voiceOn = true;
    // Stands before the menus are built, so that the watch spans their construction as well as
    // their use.
    LogWatch log;
    gui::ShellMenus menus(env.full());
    QMenu* tray = menus.trayMenu();
    ASSERT_NE(tray, nullptr);

    // shown() has undone the escaping, so this list is what a user reads. The raw action texts are
    // checked separately below.
    EXPECT_EQ(shown(tray),
              (QStringList{"Talk to R&D: talk keys on", "Highlight  ⌃⇧", "-", "Snippets", "Highlight options", "-",
                           "History…", "Usage…", "Claude Commands…", "Open R&D…", "Open Daily News…",
                           "Open Q&A Scout…", "-", "Floating icon", "Show the dock", "Settings…", "Send Feedback…",
                           "Quit Zephle"}));
    // "&" is doubled in the action text, so no letter turns into a mnemonic.
    EXPECT_EQ(gui::actionById(tray, "agent:scout")->text(), "Open Q&&A Scout…");
    EXPECT_EQ(gui::actionById(tray, "talk")->text(), "Talk to R&&D: talk keys on");
    EXPECT_EQ(submenu(tray, "snippets")->actions().at(0)->text(), "Q&&A");
    EXPECT_EQ(shown(submenu(tray, "highlightOptions")), QStringList{"In the tray"});

    EXPECT_EQ(gui::actionById(tray, "settings")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(gui::actionById(tray, "quit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(gui::actionById(tray, "history")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_TRUE(gui::actionById(tray, "talk")->isCheckable());
    EXPECT_TRUE(gui::actionById(tray, "talk")->isChecked());
    EXPECT_TRUE(gui::actionById(tray, "overlay.icon")->isCheckable());
    EXPECT_FALSE(gui::actionById(tray, "overlay.icon")->isChecked());
    // shown() would list hidden or dimmed rows as well, so this loop is what proves that the rows
    // above can be seen and chosen.
    for (const QAction* a : tray->actions())
        EXPECT_TRUE(a->isEnabled() && a->isVisible()) << a->text().toStdString();

    // Choosing rows reaches the services; a check row passes its new state.
    gui::actionById(tray, "talk")->trigger();
    // trigger() flips a checkable action before its handler hears of it. Talk began checked and so
    // reports false; the floating icon began unchecked and reports true.
    gui::actionById(tray, "overlay.icon")->trigger();
    gui::actionById(tray, "agent:chat")->trigger();
    gui::actionById(tray, "settings")->trigger();
    // One agent row makes two calls, first the selection and then the showing, so four triggers
    // leave five entries. The comparison fixes their order too.
    EXPECT_EQ(env.calls, (QStringList{"voice:false", "icon:true", "select:chat", "showAgents", "settings"}));

    // Offscreen there is no system tray: one line says so and the menu is still there.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_EQ(menus.trayIcon(), nullptr);
        EXPECT_EQ(log.added().count("platform: system tray not available on Linux"), 1) << log.added().toStdString();
    }
}

TEST_F(GuiMenus, TrayMenuIsBuiltAfreshEachTimeItOpens)
{
    MenuTestEnv env(Flavor::hobbet);
    gui::ShellMenus menus(env.full());
    QMenu* tray = menus.trayMenu();
    // Shows that the row exists to begin with; otherwise its absence after the switch would prove
    // nothing.
    ASSERT_NE(gui::actionById(tray, "agent:scout"), nullptr);

    env.features->setSwitch(Feature::chat, false);
    env.iconOn = true;
    // Emitting the signal stands for opening the menu, without a popup on screen. The tray pointer
    // is used on afterwards, so the menu has to be refilled in place and not replaced by another.
    emit tray->aboutToShow();
    settle();
    EXPECT_EQ(gui::actionById(tray, "agent:scout"), nullptr);
    // The dock row goes together with chat, while the floating icon row stays and shows the state
    // set above.
    EXPECT_EQ(gui::actionById(tray, "overlay.dock"), nullptr);
    EXPECT_TRUE(gui::actionById(tray, "overlay.icon")->isChecked());

    env.features->setSwitch(Feature::chat, true);
    // An agent without a title of its own gets one from its id, each word capitalised: "new one"
    // becomes "Open New One…".
    env.agents << MenuAgent{"new one", std::nullopt};
    emit tray->aboutToShow();
    settle();
    EXPECT_NE(gui::actionById(tray, "agent:new one"), nullptr);
    EXPECT_EQ(gui::actionById(tray, "agent:new one")->text(), "Open New One…");
}

TEST_F(GuiMenus, MainMenuBarsFollowFeatureChangesAndRebuildWhenOpened)
{
    MenuTestEnv env(Flavor::hobbet);
    gui::ShellMenus menus(env.full());
    QWidget window;
    QMenuBar* bar = menus.makeMainMenuBar(&window);
    ASSERT_TRUE(gui::mainMenuBars().contains(bar));
    EXPECT_EQ(shown(bar), (QStringList{"Zephle", "Edit", "Highlight", "Snippets", "Window", "Help"}));
    // The agent row must be there first, so that its absence after the switch can be put down to
    // the rebuild.
    EXPECT_NE(gui::actionById(submenu(bar, "app"), "agent:chat"), nullptr);
    EXPECT_EQ(gui::actionById(submenu(bar, "app"), "settings")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));

    // Lite mode takes chat away: the gate's change rebuilds the bar.
    env.features->setWendlePreview(true);
    settle();
    EXPECT_EQ(gui::actionById(submenu(bar, "app"), "agent:chat"), nullptr);
    // The top level stays the same: losing chat takes rows out of the application menu but removes
    // no menu from the bar.
    EXPECT_EQ(shown(bar), (QStringList{"Zephle", "Edit", "Highlight", "Snippets", "Window", "Help"}));

    // Opening a menu reads the current state.
    env.features->setWendlePreview(false);
    // Lets the rebuild caused by the switch finish before the agents change, so that the new agent
    // can only come in through the opening of the menu below.
    settle();
    env.agents.clear();
    env.agents << MenuAgent{"solo", QString("Solo & Co")};
    // Looked up anew, because the rebuilds above may have replaced the submenu and left an earlier
    // pointer dangling. After aboutToShow the same pointer is still used, so opening has to refill
    // this very menu.
    QMenu* app = submenu(bar, "app");
    emit app->aboutToShow();
    settle();
    EXPECT_EQ(gui::actionById(app, "agent:chat"), nullptr);
    EXPECT_EQ(gui::shownText(gui::actionById(app, "agent:solo")->text()), "Open Solo & Co…");

    delete bar;
    // The deleted bar must have left the list, or a later rebuild would reach into freed memory.
    // The pointer serves only for comparison here.
    EXPECT_FALSE(gui::mainMenuBars().contains(bar));
}

TEST_F(GuiMenus, AnApplicationNameWithAnAmpersandShowsAsItIs)
{
    MenuTestEnv env(Flavor::mossby);
    // A copy of the full context with just the name replaced; the dump and the real menu bar are
    // then both made from it.
    MenuContext ctx = env.full();
    ctx.appName = [] { return QStringLiteral("Q&A Tools"); };
    const QString text = dump(ctx);
    EXPECT_TRUE(text.startsWith("Q&A Tools\n    About Q&A Tools\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("    Quit Q&A Tools  ⌘Q\n"));
    gui::ShellMenus menus(ctx);
    QWidget window;
    QMenuBar* bar = menus.makeMainMenuBar(&window);
    // The dump shows the name literally, whereas the action needs the doubled ampersand: with a
    // single one Qt would underline the A and drop the sign.
    EXPECT_EQ(bar->actions().at(0)->text(), "Q&&A Tools");
}

TEST_F(GuiMenus, EditCommandsReachTheFocusedField)
{
    MenuTestEnv env(Flavor::hobbet);
    MenuContext ctx = env.full();
    // The desktop's own routing and window list.
    ctx.services.standard = {};
    ctx.services.windows = {};
    gui::ShellMenus menus(ctx);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit("select me");
    layout->addWidget(field);
    layout->setMenuBar(menus.makeMainMenuBar(&window));
    window.show();
    window.activateWindow();
    field->setFocus();
    // The edit command goes to whichever widget has the focus, so the test means something only
    // once the window is active and the field has it. Platforms that never grant focus skip the
    // test instead of failing it.
    if (!QTest::qWaitForWindowActive(&window) || QApplication::focusWidget() != field)
        GTEST_SKIP() << "this platform gives no window focus";
    QMenuBar* bar = qobject_cast<QMenuBar*>(layout->menuBar());
    ASSERT_NE(bar, nullptr);
    // Triggers the menu's action and sends no Ctrl+A key, which the line edit would handle on its
    // own without the menu taking part.
    gui::actionById(submenu(bar, "edit"), "edit.selectAll")->trigger();
    EXPECT_EQ(field->selectedText(), "select me");
    // Our window shows in the Window menu's list, checked as the one in front.
    window.setWindowTitle("Field");
    QMenu* windows = submenu(bar, "window");
    // The title was set after the bar was built, so the list has to be read again on opening to
    // show it. The windows stand at the end of the menu, hence last().
    emit windows->aboutToShow();
    settle();
    EXPECT_EQ(shown(windows).last(), "Field");
    EXPECT_TRUE(windows->actions().last()->isChecked());
}

// Each ampersand is doubled by itself, so "&&" becomes four and a trailing one becomes two. The
// way back must give the original title for each row, the empty one included.
TEST_F(GuiMenus, MnemonicEscapes)
{
    const struct {
        const char* title;
        const char* text;
    } table[] = {{"Q&A", "Q&&A"}, {"&&", "&&&&"}, {"plain", "plain"}, {"", ""}, {"a&", "a&&"}};
    for (const auto& row : table) {
        EXPECT_EQ(gui::actionText(row.title), row.text);
        EXPECT_EQ(gui::shownText(gui::actionText(row.title)), row.title);
    }
    // These texts hold real mnemonics instead of escaped titles: a single ampersand vanishes and
    // the letter after it stays.
    EXPECT_EQ(gui::shownText("&View"), "View");
    EXPECT_EQ(gui::shownText("Save &As…"), "Save As…");
}

namespace {

struct Top {
    const char* title;
    // noMenu puts a plain action on the bar with no submenu at all, while items with an empty list
    // makes a submenu without rows. Both have to count as empty.
    enum { noMenu, items } shape;
    QList<std::pair<bool, bool>> rows;   // (separator, visible) per row
};

} // namespace

// A menu is dropped when its title, without the mnemonic, is exactly "View" and no row in it is
// visible apart from separators. In the first case View holds two hidden rows and a visible
// separator, so it goes, while File keeps its one visible row. Other titles stay even when empty.
TEST_F(GuiMenus, EmptyViewMenusAreDropped)
{
    const struct {
        const char* name;
        QList<Top> tops;
        QStringList left;
    } table[] = {
        {"only hidden rows and separators",
         {{"File", Top::items, {{false, true}}}, {"View", Top::items, {{false, false}, {true, true}, {false, false}}}},
         {"File"}},
        {"one visible row keeps it", {{"View", Top::items, {{false, false}, {false, true}}}}, {"View"}},
        {"no submenu", {{"View", Top::noMenu, {}}}, {}},
        {"empty submenu", {{"View", Top::items, {}}}, {}},
        {"empty Edit and Window stay", {{"Edit", Top::items, {}}, {"Window", Top::items, {}}}, {"Edit", "Window"}},
        {"other spellings are not touched", {{"view", Top::items, {}}, {"View ", Top::items, {}}}, {"view", "View "}},
        {"a mnemonic is not part of the title", {{"&View", Top::items, {}}}, {}},
        {"each View on its own",
         {{"View", Top::items, {{false, true}}}, {"Help", Top::items, {}}, {"View", Top::items, {{true, true}}}},
         {"View", "Help"}},
    };
    for (const auto& row : table) {
        QMenuBar bar;
        for (const Top& t : row.tops) {
            if (t.shape == Top::noMenu) {
                bar.addAction(QString::fromUtf8(t.title));
                continue;
            }
            QMenu* m = bar.addMenu(QString::fromUtf8(t.title));
            for (auto [separator, visible] : t.rows) {
                // Visibility is set on separators as well as rows, so the table can show that a
                // visible separator alone doesn't keep a menu.
                QAction* a = separator ? m->addSeparator() : m->addAction("row");
                a->setVisible(visible);
            }
        }
        gui::ZephleAppDelegate::dropEmptyMenus(&bar);
        QStringList left;
        // Reads the raw text, so that a trailing space or a different case in a surviving title is
        // compared exactly.
        for (const QAction* a : bar.actions())
            left << a->text();
        EXPECT_EQ(left, row.left) << row.name;
    }
    gui::ZephleAppDelegate::dropEmptyMenus(nullptr);   // no main menu: nothing happens
}

TEST_F(GuiMenus, DelegateLaunchStepsActivationAndReopen)
{
    QStringList steps;
    QWidget window;
    auto* bar = new QMenuBar(&window);
    // A View menu holding just a separator counts as empty, so each call adds one that the next
    // tidying has to remove.
    const auto addView = [bar] { bar->addMenu("View")->addSeparator(); };
    bar->addMenu("Edit");
    addView();
    // The delegate is handed three callbacks and no bar, so it has to find this one among the
    // registered bars.
    gui::registerMainMenuBar(bar);
    // The menus are tidied before the other launch steps run.
    gui::ZephleAppDelegate delegate({[&] { steps << QString("style, View %1").arg(bar->actions().size() == 2 ? "present" : "gone"); },
                                     [&] { steps << "otherApp"; },
                                     [&] { steps << "toggle"; }});
    delegate.applicationDidFinishLaunching();
    delegate.applicationDidFinishLaunching();   // once only
    // The first step noted the bar's state at the moment it ran: two actions would have read
    // "present". "gone" therefore proves that the tidying came first, and the two entries prove
    // that the second launch call added nothing.
    EXPECT_EQ(steps, (QStringList{"style, View gone", "otherApp"}));
    EXPECT_EQ(shown(bar), QStringList{"Edit"});

    // Put back by someone else, gone again at the next activation.
    addView();
    // Emits the application's signal by hand, so the test needs no real change of the active
    // window.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(shown(bar), QStringList{"Edit"});

    // The answer is false and the overlay is toggled whichever flag is passed; mid(2) below skips
    // the two launch steps to count just these toggles.
    EXPECT_FALSE(delegate.applicationShouldHandleReopen(true));
    EXPECT_FALSE(delegate.applicationShouldHandleReopen(false));
    EXPECT_EQ(steps.mid(2), (QStringList{"toggle", "toggle"}));

    // Without the overlay and the other steps: a reopen does nothing, the launch logs.
    LogWatch log;
    // All the steps are left unset here, so a reopen has to get by without a toggle, and a launch
    // names the two missing steps in the log instead of calling them.
    gui::ZephleAppDelegate bare({});
    EXPECT_FALSE(bare.applicationShouldHandleReopen());
    bare.applicationDidFinishLaunching();
    EXPECT_TRUE(log.added().contains("snippet menu styling: not available in this build"));
    EXPECT_TRUE(log.added().contains("other app tracking: not available in this build"));
}

TEST_F(GuiMenus, InstalledMenusRunTheLaunchStepsOnTheFirstTurn)
{
    MenuTestEnv env(Flavor::hobbet);
    auto* menus = gui::installMenus(env.full(), nullptr);
    EXPECT_EQ(gui::ShellMenus::current(), menus);
    // Nothing has run straight after installing: the launch steps wait for the event loop, which
    // processEvents() then turns once.
    EXPECT_FALSE(env.calls.contains("snippetMenuStyle"));
    QCoreApplication::processEvents();
    EXPECT_EQ(env.calls, (QStringList{"snippetMenuStyle", "otherApp"}));
    // A reopen reaches the overlay.
    menus->reopen();
    EXPECT_EQ(env.calls.last(), "overlayToggle");
    delete menus;
    // Deleting the menus must also clear the current pointer, or later callers would be handed a
    // dead object.
    EXPECT_EQ(gui::ShellMenus::current(), nullptr);
}

TEST_F(GuiMenus, TrayIconIsTheEditionsMarkTinted)
{
    for (Flavor edition : {Flavor::hobbet, Flavor::mossby}) {
        const QIcon icon = gui::markIcon(edition, QColor(200, 30, 30));
        EXPECT_TRUE(icon.isMask());
        for (int side : {16, 22, 48}) {
            // ARGB32 keeps the colour apart from the alpha, so the channels can be compared with
            // the tint directly, without undoing a premultiplication.
            const QImage img = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
            int ink = 0, offColour = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb c = img.pixel(x, y);
                    if (qAlpha(c) < 250)
                        continue;
                    ++ink;
                    // Two steps of leeway per channel allow for rounding on the way through the
                    // pixmap.
                    offColour += std::abs(qRed(c) - 200) > 2 || std::abs(qGreen(c) - 30) > 2;
                }
            // The minimum grows with the area: more than 25 of 256 pixels at 16, more than 230 of
            // 2304 at 48. A mark that is blank or nearly so at any of the sizes fails.
            EXPECT_GT(ink, side * side / 10) << side;
            EXPECT_EQ(offColour, 0) << side;
        }
    }
}

// Builds one bar by hand with a row for each form the dump knows, so the format is tested apart
// from the application's own menus.
TEST(MenuDump, ItemFormsHiddenItemsAndDepthLimit)
{
    QMenuBar bar;
    QMenu* top = bar.addMenu("Top");
    QAction* on = top->addAction("Checked");
    on->setCheckable(true);
    on->setChecked(true);
    QAction* off = top->addAction("Unchecked");
    off->setCheckable(true);
    top->addAction("Dimmed")->setEnabled(false);
    top->addAction("Hidden")->setVisible(false);
    // Whatever follows the tab in a title is the trigger text; the dump splits it off and puts it
    // behind ⇥.
    top->addAction("Name\tTrigger");
    top->addAction("Keyed")->setShortcut(QKeySequence("Ctrl+Shift+k"));
    top->addSeparator();
    QMenu* d1 = top->addMenu("One");
    QMenu* d2 = d1->addMenu("Two");
    QMenu* d3 = d2->addMenu("Three");
    // Top stands at depth 0 and Three at depth 3, the deepest level written. This row would be at
    // depth 4 and is left out, without a line to mark the cut.
    d3->addAction("Too deep");
    QMenu* gone = top->addMenu("Gone");
    gone->addAction("Inside a hidden menu");
    // Hides the submenu through the action that stands for it in Top. Its own row is still
    // visible, yet must not be dumped either.
    gone->menuAction()->setVisible(false);

    QString text;
    QTextStream out(&text);
    const int n = gui::dumpMenuBar(&bar, out);
    EXPECT_EQ(text.toStdString(), QString::fromUtf8("Top\n"
                                                    "    ✓ Checked\n"
                                                    "    Unchecked\n"
                                                    "    Dimmed  (dimmed)\n"
                                                    "    Name  ⇥ Trigger\n"
                                                    "    Keyed  ⌘K\n"
                                                    "    ────\n"
                                                    "    One\n"
                                                    "        Two\n"
                                                    "            Three\n")
                                      .toStdString());
    // Top, the five visible plain rows, the separator and the three nested menus make ten; the
    // hidden and the too deep rows add nothing to the count.
    EXPECT_EQ(n, 10);
}
