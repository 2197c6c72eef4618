// The tray menu and the main menu as real Qt menus, offscreen.
#include "base/foundation/clock.h"
#include "base/shell/menu_test_env.h"
#include "gui/shell/app_delegate.h"
#include "gui/shell/menu_view.h"
#include "gui/shell/menus.h"
#include "gui/shell/tray_icon.h"
#include "support/shots.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Menu widgets need the widgets application object.
class GuiMenus : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no widget is built without its
    // application object.
    void SetUp() override
    {
        ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr)
            << "menu views need a QApplication; the shared test main must make one where QtWidgets is linked";
    }
    // Old actions and menus go on the next turn of the loop.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// The rows as a reader sees them: doubled ampersands are undone and a separator becomes "-".
// Hidden actions are listed too, so a test that cares about visibility has to check it separately.
QStringList shown(const QWidget* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : gui::shownText(a->text()));
    return out;
}

// Null both when the id is not found and when its action has no submenu. Most callers use the
// result directly, so they rely on the id being there.
QMenu* submenu(const QWidget* w, const QString& id)
{
    QAction* a = gui::actionById(w, id);
    return a ? a->menu<QMenu*>() : nullptr;
}

// Dumps the menu for a context into a string. The count that the dump reports goes to lines when
// the caller asks for it.
QString dump(const MenuContext& ctx, int* lines = nullptr)
{
    QString text;
    QTextStream out(&text);
    const int n = gui::dumpMainMenu(out, ctx);
    if (lines)
        *lines = n;
    return text;
}

// Holds the Edit menu alone; the Help rows are in helpMenuText.
const char* const editAndHelp[] = {
    "Edit",
    "    Undo  Ctrl+Z",
    "    Redo  Ctrl+Shift+Z",
    "    ────",
    "    Cut  Ctrl+X",
    "    Copy  Ctrl+C",
    "    Paste  Ctrl+V",
    "    Select All  Ctrl+A",
};

// Every part gets its own line feed, the last one too, so blocks for several menus can be joined
// with a plain +. The parts are decoded as UTF-8 because of the ellipses and the rules.
QString lines(std::initializer_list<const char*> parts)
{
    QString out;
    for (const char* p : parts)
        out += QString::fromUtf8(p) + u'\n';
    return out;
}

// The same joining as lines(), for rows kept in an array, which an initializer list cannot take.
QString editMenuText()
{
    QString out;
    for (const char* l : editAndHelp)
        out += QString::fromUtf8(l) + u'\n';
    return out;
}

// The talk keys' switch stands beside the overlay's where the edition talks: the menu bar is the
// tray menu's stand-in on a desktop without a tray.
const QString windowMenuText
    = lines({"Window", "    Minimize  Ctrl+M", "    Maximize", "    ────", "    Floating icon", "    Show the dock"});
const QString talkingWindowMenuText
    = lines({"Window", "    Minimize  Ctrl+M", "    Maximize", "    ────", "    Talk to Marlo: talk keys on",
             "    Floating icon", "    Show the dock"});
const QString helpMenuText = lines({"Help", "    Send Feedback…"});

} // namespace

TEST_F(GuiMenus, MainMenuDumpPerEdition)
{
    // The whole dump is spelled out for each edition, so a row that is added, lost or moved fails
    // here. Lumora lacks History, Usage, Claude Commands, Highlight and Snippets; Mossby lacks the
    // three Open rows and the talk row, but has Magic.
    const struct {
        Flavor::Value edition;
        QString text;
    } table[] = {
        {Flavor::hobbet,
         lines({"Zephle", "    About Zephle", "    ────", "    History…  Ctrl+Y", "    Usage…", "    Claude Commands…",
                "    Open Marlo…", "    Open Daily News…", "    Open Q&A Scout…", "    ────", "    Settings…  Ctrl+,",
                "    ────", "    Quit Zephle  Ctrl+Q"})
             + editMenuText() + lines({"Highlight", "    In the bar", "Snippets", "    Q&A"}) + talkingWindowMenuText
             + helpMenuText},
        {Flavor::lumora,
         lines({"Zephle", "    About Zephle", "    ────", "    Open Marlo…", "    Open Daily News…",
                "    Open Q&A Scout…", "    ────", "    Settings…  Ctrl+,", "    ────", "    Quit Zephle  Ctrl+Q"})
             + editMenuText() + talkingWindowMenuText + helpMenuText},
        {Flavor::mossby,
         lines({"Zephle", "    About Zephle", "    ────", "    History…  Ctrl+Y", "    Usage…", "    Claude Commands…",
                "    ────", "    Settings…  Ctrl+,", "    ────", "    Quit Zephle  Ctrl+Q"})
             + editMenuText()
             + lines({"Highlight", "    In the bar", "Snippets", "    Q&A", "Magic", "    Guide me…", "    Enhance…",
                      "    Take to Chat"})
             + windowMenuText + helpMenuText},
    };
    for (const auto& row : table) {
        MenuTestEnv env(row.edition);
        int n = 0;
        const QString text = dump(env.full(), &n);
        EXPECT_EQ(text.toStdString(), row.text.toStdString()) << Flavor(row.edition).rawValue().toStdString();
        // The reported count must equal the number of line feeds, so separators and menu titles
        // count as lines too.
        EXPECT_EQ(n, text.count(u'\n'));
    }

    // The public edition keeps a Magic menu with the guide off; the others have none.
    MenuTestEnv pub(Flavor::mossby);
    // The expected text is one unbroken run from Magic to Window, so a guide row left between them
    // would break the match.
    pub.features->setSwitch(Feature::guide, false);
    EXPECT_TRUE(dump(pub.full()).contains(lines({"Magic", "    Enhance…", "    Take to Chat", "Window"})));
    MenuTestEnv full(Flavor::hobbet);
    EXPECT_FALSE(dump(full.full()).contains("Magic"));
}

TEST_F(GuiMenus, TheRunningApplicationsDumpIsNeverEmpty)
{
    // Uses the overload without a context, whose rows depend on the running application, so only a
    // minimum size and fixed menus are checked. The line feed before each title ties it to the
    // start of a line, since rows are indented.
    QString text;
    QTextStream out(&text);
    const int n = gui::dumpMainMenu(out);
    EXPECT_GT(n, 10);
    for (const char* top : {"\nEdit\n", "\nWindow\n", "\nHelp\n    Send Feedback…\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(top))) << text.toStdString();
}

TEST_F(GuiMenus, TrayMenuShowsTheModelWithLiteralAmpersands)
{
    MenuTestEnv env(Flavor::hobbet);
    // The ampersand in the name runs through the talk row and the Open row, which must show it as
    // typed.
    env.defaults.set("marlo.name", QString("R&D"));
    env.voiceOn = true;
    // Created before the menus, so that a line logged while they are being built is caught as
    // well.
    LogWatch log;
    gui::ShellMenus menus(env.full());
    QMenu* tray = menus.trayMenu();
    ASSERT_NE(tray, nullptr);

    EXPECT_EQ(shown(tray), (QStringList{"Talk to R&D: talk keys on", "Highlight  Shift+Super", "-", "Snippets",
                                        "Highlight options", "-", "History…", "Usage…", "Claude Commands…", "Open R&D…",
                                        "Open Daily News…", "Open Q&A Scout…", "-", "Floating icon", "Show the dock",
                                        "Settings…", "Send Feedback…", "Quit Zephle"}));
    // "&" is doubled in the action text, so no letter turns into a mnemonic.
    EXPECT_EQ(gui::actionById(tray, "agent:scout")->text(), "Open Q&&A Scout…");
    // shown() has already undone the doubling in the list above, so the raw action text is read
    // here.
    EXPECT_EQ(gui::actionById(tray, "talk")->text(), "Talk to R&&D: talk keys on");
    EXPECT_EQ(submenu(tray, "snippets")->actions().at(0)->text(), "Q&&A");
    EXPECT_EQ(shown(submenu(tray, "highlightOptions")), QStringList{"In the tray"});

    EXPECT_EQ(gui::actionById(tray, "settings")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(gui::actionById(tray, "quit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(gui::actionById(tray, "history")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_TRUE(gui::actionById(tray, "talk")->isCheckable());
    // The check marks mirror the context: voice was switched on above, and the floating icon was
    // left off.
    EXPECT_TRUE(gui::actionById(tray, "talk")->isChecked());
    EXPECT_TRUE(gui::actionById(tray, "overlay.icon")->isCheckable());
    EXPECT_FALSE(gui::actionById(tray, "overlay.icon")->isChecked());
    for (const QAction* a : tray->actions())
        EXPECT_TRUE(a->isEnabled() && a->isVisible()) << a->text().toStdString();

    // Choosing rows reaches the services; a check row passes its new state.
    gui::actionById(tray, "talk")->trigger();
    gui::actionById(tray, "overlay.icon")->trigger();
    gui::actionById(tray, "agent:chat")->trigger();
    gui::actionById(tray, "settings")->trigger();
    EXPECT_EQ(env.calls, (QStringList{"voice:false", "icon:true", "select:chat", "showAgents", "settings"}));

    // Offscreen there is no system tray: one line says so and the menu is still there.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_EQ(menus.trayIcon(), nullptr);
        // A count of exactly one, so repeating the line on a later look for a tray would fail too.
        EXPECT_EQ(log.added().count("platform: no system tray on this desktop yet"), 1) << log.added().toStdString();
    }
}

TEST_F(GuiMenus, TrayMenuIsBuiltAfreshEachTimeItOpens)
{
    MenuTestEnv env(Flavor::hobbet);
    gui::ShellMenus menus(env.full());
    QMenu* tray = menus.trayMenu();
    ASSERT_NE(gui::actionById(tray, "agent:scout"), nullptr);

    // Changing the switches is not expected to touch the open menu's rows; the rebuild comes with
    // aboutToShow below.
    env.features->setSwitch(Feature::chat, false);
    env.iconOn = true;
    // Emitting the signal stands in for a user opening the menu, without a popup that would need a
    // window system.
    emit tray->aboutToShow();
    // Replaced actions wait for deferred deletion, and no event loop runs here. Without this step
    // a lookup could still meet an old row.
    settle();
    EXPECT_EQ(gui::actionById(tray, "agent:scout"), nullptr);
    // With chat off the dock row goes as well, while the floating icon row stays and shows its new
    // state.
    EXPECT_EQ(gui::actionById(tray, "overlay.dock"), nullptr);
    EXPECT_TRUE(gui::actionById(tray, "overlay.icon")->isChecked());

    env.features->setSwitch(Feature::chat, true);
    // An agent without a name of its own gets its title from its id: "new one" becomes "New One".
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
    // The window owns the bar. Deleting the bar by hand at the end takes it out of its parent, so
    // it is not deleted a second time.
    QMenuBar* bar = menus.makeMainMenuBar(&window);
    ASSERT_TRUE(gui::mainMenuBars().contains(bar));
    EXPECT_EQ(shown(bar), (QStringList{"Zephle", "Edit", "Highlight", "Snippets", "Window", "Help"}));
    // Shows that the agent row exists beforehand; its absence after the preview switch would prove
    // nothing otherwise.
    EXPECT_NE(gui::actionById(submenu(bar, "app"), "agent:chat"), nullptr);
    EXPECT_EQ(gui::actionById(submenu(bar, "app"), "settings")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));

    // Lite mode takes chat away: the gate's change rebuilds the bar.
    env.features->setWendlePreview(true);
    settle();
    EXPECT_EQ(gui::actionById(submenu(bar, "app"), "agent:chat"), nullptr);
    // Only rows inside the application menu change; the titles along the bar stay the same.
    EXPECT_EQ(shown(bar), (QStringList{"Zephle", "Edit", "Highlight", "Snippets", "Window", "Help"}));

    // Opening a menu reads the current state.
    env.features->setWendlePreview(false);
    settle();
    env.agents.clear();
    // This agent does have a name, which is shown in place of the id "solo".
    env.agents << MenuAgent{"solo", QString("Solo & Co")};
    // Looked up only after the rebuild has settled, because a menu taken from the bar earlier may
    // have been replaced. The pointer is used again after aboutToShow, so opening must refill this
    // menu and not replace it.
    QMenu* app = submenu(bar, "app");
    emit app->aboutToShow();
    settle();
    EXPECT_EQ(gui::actionById(app, "agent:chat"), nullptr);
    EXPECT_EQ(gui::shownText(gui::actionById(app, "agent:solo")->text()), "Open Solo & Co…");

    delete bar;
    // A destroyed bar must leave the list by itself, or later rebuilds would reach a dead widget.
    EXPECT_FALSE(gui::mainMenuBars().contains(bar));
}

TEST_F(GuiMenus, AnApplicationNameWithAnAmpersandShowsAsItIs)
{
    MenuTestEnv env(Flavor::mossby);
    MenuContext ctx = env.full();
    // The context is a copy, so only this test's menus get the name.
    ctx.appName = [] { return QStringLiteral("Q&A Tools"); };
    const QString text = dump(ctx);
    EXPECT_TRUE(text.startsWith("Q&A Tools\n    About Q&A Tools\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("    Quit Q&A Tools  Ctrl+Q\n"));
    gui::ShellMenus menus(ctx);
    QWidget window;
    QMenuBar* bar = menus.makeMainMenuBar(&window);
    // The dump shows a single ampersand, while the action underneath carries two; both halves are
    // needed for Qt to draw one.
    EXPECT_EQ(bar->actions().at(0)->text(), "Q&&A Tools");
}

TEST_F(GuiMenus, EditCommandsReachTheFocusedField)
{
    MenuTestEnv env(Flavor::hobbet);
    MenuContext ctx = env.full();
    // The desktop's own routing and window list.
    ctx.services.standard = {};
    // The environment's recording services are emptied here, so the commands and the window list
    // act on real widgets and env.calls plays no part.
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
    // Select All goes to the field with the focus, so an active window is not enough: the field
    // itself must hold it.
    if (!QTest::qWaitForWindowActive(&window) || QApplication::focusWidget() != field)
        GTEST_SKIP() << "this platform gives no window focus";
    QMenuBar* bar = qobject_cast<QMenuBar*>(layout->menuBar());
    ASSERT_NE(bar, nullptr);
    gui::actionById(submenu(bar, "edit"), "edit.selectAll")->trigger();
    EXPECT_EQ(field->selectedText(), "select me");
    // Our window shows in the Window menu's list, checked as the one in front.
    window.setWindowTitle("Field");
    // The list is read when the menu opens, so the title has to be set before the signal is
    // emitted.
    QMenu* windows = submenu(bar, "window");
    emit windows->aboutToShow();
    settle();
    EXPECT_EQ(shown(windows).last(), "Field");
    EXPECT_TRUE(windows->actions().last()->isChecked());
    // A window that closed leaves the list, checked or not (the Welcome after Later).
    QWidget welcome;
    welcome.setWindowTitle("Welcome");
    welcome.show();
    welcome.activateWindow();
    // An assertion and not a skip: the first window has already shown that this platform gives
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&welcome));
    emit windows->aboutToShow();
    settle();
    EXPECT_TRUE(shown(windows).contains("Welcome"));
    // The widget only hides and lives on until the test ends, so the list must go by what is
    // visible and not by what exists.
    welcome.close();
    // Closing the other window does not promise that this one becomes active, so it is asked for
    // and waited on before the check mark is read.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    emit windows->aboutToShow();
    settle();
    EXPECT_FALSE(shown(windows).contains("Welcome"));
    EXPECT_TRUE(windows->actions().last()->isChecked()) << "the window in front is the checked one again";
}

// Quit and Settings answer their keys in every one of our windows, not only in the one whose
// menu bar has them, and a key the menu bar took runs once.
TEST_F(GuiMenus, TheApplicationsKeysWorkInEveryWindowAndRunOnce)
{
    MenuTestEnv env(Flavor::hobbet);
    gui::ShellMenus menus(env.full());
    QWidget agents;
    auto* agentsLayout = new QVBoxLayout(&agents);
    agentsLayout->setMenuBar(menus.makeMainMenuBar(&agents));
    // Gives this window a child that can take the focus, so its key press starts in a text field
    // as in the other window.
    agentsLayout->addWidget(new QLineEdit);
    QWidget settings; // another of our windows, with no menu bar
    auto* field = new QLineEdit;
    (new QVBoxLayout(&settings))->addWidget(field);
    agents.show();
    settings.show();

    // One key press: the window in front, the key with its modifiers, and the full list of calls
    // it should cause. An empty list means that the key must not be taken.
    struct Case {
        QWidget* front;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QStringList calls;
    };
    const Case cases[] = {
        {&settings, Qt::Key_Q, Qt::ControlModifier, {"quit"}},
        {&settings, Qt::Key_Comma, Qt::ControlModifier, {"settings"}},
        {&agents, Qt::Key_Q, Qt::ControlModifier, {"quit"}},
        {&settings, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {&settings, Qt::Key_Q, Qt::NoModifier, {}},
    };
    for (const Case& c : cases) {
        c.front->activateWindow();
        if (!QTest::qWaitForWindowActive(c.front))
            GTEST_SKIP() << "this platform gives no window focus";
        // Keys go to the window's focus child where there is one, as real typing does, and to the
        // window itself otherwise.
        QWidget* target = c.front->focusWidget() ? c.front->focusWidget() : c.front;
        // Each case starts from an empty list, so a call left from the one before cannot count.
        env.calls.clear();
        QTest::keyClick(target, c.key, c.mods);
        // Comparing whole lists also catches a key handled twice: the menu bar and the
        // application-wide handling together would give quit, quit.
        EXPECT_EQ(env.calls, c.calls) << QKeySequence(c.key | c.mods).toString().toStdString() << " in "
                                      << (c.front == &settings ? "settings" : "agents");
    }
    // Of all the cases only the plain Q types anything into this field, so a single letter shows
    // that it got through and the shortcuts left no text behind.
    EXPECT_EQ(field->text(), "q") << "typing is left to the field";
}

TEST_F(GuiMenus, MnemonicEscapes)
{
    // Each title with its escaped form. "&&" becomes four ampersands, since every one is doubled
    // on its own, including one at the end of the text.
    const struct {
        const char* title;
        const char* text;
    } table[] = {{"Q&A", "Q&&A"}, {"&&", "&&&&"}, {"plain", "plain"}, {"", ""}, {"a&", "a&&"}};
    for (const auto& row : table) {
        EXPECT_EQ(gui::actionText(row.title), row.text);
        // The round trip must give back the title exactly; the two checks below the table cover
        // text with a real mnemonic, whose single marker is dropped.
        EXPECT_EQ(gui::shownText(gui::actionText(row.title)), row.title);
    }
    EXPECT_EQ(gui::shownText("&View"), "View");
    EXPECT_EQ(gui::shownText("Save &As…"), "Save As…");
}

namespace {

// Describes one entry of a menu bar: noMenu is a bare action, items is a submenu that may have no
// rows at all.
struct Top {
    const char* title;
    enum { noMenu, items } shape;
    QList<std::pair<bool, bool>> rows; // (separator, visible) per row
};

} // namespace

// A View entry goes unless its submenu has at least one visible row that is not a separator. Other
// titles stay even when empty, and the match minds case and trailing blanks.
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
                QAction* a = separator ? m->addSeparator() : m->addAction("row");
                // Set for separators too, so that a visible separator alone can be shown not to
                // save a menu.
                a->setVisible(visible);
            }
        }
        gui::ZephleAppDelegate::dropEmptyMenus(&bar);
        QStringList left;
        // The raw text is compared, without undoing mnemonics, so the expected titles are exactly
        // those given to the bar.
        for (const QAction* a : bar.actions())
            left << a->text();
        EXPECT_EQ(left, row.left) << row.name;
    }
    gui::ZephleAppDelegate::dropEmptyMenus(nullptr); // no main menu: nothing happens
}

TEST_F(GuiMenus, DelegateLaunchStepsActivationAndReopen)
{
    QStringList steps;
    QWidget window;
    auto* bar = new QMenuBar(&window);
    // A View menu holding nothing but a separator, which is empty by the rule above. It is a
    // lambda because the menu is put back later.
    const auto addView = [bar] { bar->addMenu("View")->addSeparator(); };
    bar->addMenu("Edit");
    addView();
    // The delegate is not handed the bar; it finds it through this registration.
    gui::registerMainMenuBar(bar);
    // The menus are tidied before the other launch steps run.
    gui::ZephleAppDelegate delegate(
        {[&] { steps << QString("style, View %1").arg(bar->actions().size() == 2 ? "present" : "gone"); },
         [&] { steps << "otherApp"; }, [&] { steps << "toggle"; }});
    // The style step counts the bar's entries as it runs: two would mean Edit and View are both
    // there, one that View has already been dropped. That is how the order of the launch is seen.
    delegate.applicationDidFinishLaunching();
    delegate.applicationDidFinishLaunching(); // once only
    // The second launch call added nothing, and the toggle step is not part of the launch.
    EXPECT_EQ(steps, (QStringList{"style, View gone", "otherApp"}));
    EXPECT_EQ(shown(bar), QStringList{"Edit"});

    // Put back by someone else, gone again at the next activation.
    addView();
    // Emitted by hand, so the tidying is tested without a window that really gets activated.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(shown(bar), QStringList{"Edit"});

    // The answer is false whatever the argument, and each call still runs the toggle once.
    EXPECT_FALSE(delegate.applicationShouldHandleReopen(true));
    EXPECT_FALSE(delegate.applicationShouldHandleReopen(false));
    // Skips the two launch steps recorded earlier.
    EXPECT_EQ(steps.mid(2), (QStringList{"toggle", "toggle"}));

    // Without the overlay and the other steps: a reopen does nothing, the launch logs.
    LogWatch log;
    // All steps are left empty. The launch must report the two missing ones in the log instead of
    // calling them.
    gui::ZephleAppDelegate bare({});
    EXPECT_FALSE(bare.applicationShouldHandleReopen());
    bare.applicationDidFinishLaunching();
    EXPECT_TRUE(log.added().contains("snippet menu styling: not available in this build"));
    EXPECT_TRUE(log.added().contains("other app tracking: not available in this build"));
}

TEST_F(GuiMenus, InstalledMenusRunTheLaunchStepsOnTheFirstTurn)
{
    MenuTestEnv env(Flavor::hobbet);
    // Built on the heap, so that its end can be tested below while env, which records the calls,
    // is still alive.
    auto* menus = gui::installMenus(env.full(), nullptr);
    EXPECT_EQ(gui::ShellMenus::current(), menus);
    // Installing must only queue the launch steps; they run when events are processed on the next
    // line.
    EXPECT_FALSE(env.calls.contains("snippetMenuStyle"));
    QCoreApplication::processEvents();
    // The offscreen platform has no tray, so the agents window is shown as well.
    EXPECT_EQ(env.calls, (QStringList{"showAgents", "snippetMenuStyle", "otherApp"}));
    // Without a tray a reopen brings the agents window back, not the overlay.
    menus->reopen();
    EXPECT_EQ(env.calls.last(), "showAgents");
    // Deleting the menus also clears current(), so no stale pointer is left for the next test.
    delete menus;
    EXPECT_EQ(gui::ShellMenus::current(), nullptr);
}

TEST_F(GuiMenus, WithoutATrayTheAgentsWindowShowsAndTheTrayComesWhenOneAppears)
{
    MenuTestEnv env(Flavor::hobbet);
    // Time moves only when the test advances it, so the watch for a tray can be followed without
    // waiting.
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler(clock);
    bool available = false;
    gui::ShellMenus::Options options;
    // Captures the flag by reference: changing it later makes a tray appear to menus that are
    // already built.
    options.trayAvailable = [&] { return available; };
    options.scheduler = &scheduler;
    gui::ShellMenus menus(env.full(), options);
    EXPECT_EQ(menus.trayIcon(), nullptr);
    QCoreApplication::processEvents();
    // Checked again at the end of this part, where the count must still be one: neither the
    // waiting nor the tray's arrival opens the window a second time.
    EXPECT_EQ(env.calls.count("showAgents"), 1) << "the agents window stands in for the tray";

    // Within this test the name is the spy and hides the helper function shown().
    QSignalSpy shown(&menus, &gui::ShellMenus::trayShown);
    // However long the watch runs, no tray item may be made while none is available.
    scheduler.advance(60'000);
    EXPECT_EQ(menus.trayIcon(), nullptr);
    // The panel starts after the application.
    available = true;
    // One step of 5'000 must be enough for the watch to look again and find the tray.
    scheduler.advance(5'000);
    ASSERT_NE(menus.trayIcon(), nullptr);
    EXPECT_EQ(shown.count(), 1);
    // The tray icon opens the very menu that trayMenu() hands out, not a second copy.
    EXPECT_EQ(menus.trayIcon()->contextMenu(), menus.trayMenu());
    EXPECT_EQ(menus.trayIcon()->toolTip(), "Zephle");
    // A watch still running would have many chances here to make another item or to signal again.
    scheduler.advance(60'000);
    EXPECT_EQ(shown.count(), 1) << "one tray item, and the watch has stopped";
    EXPECT_EQ(env.calls.count("showAgents"), 1);

    // With a tray from the start nothing opens by itself.
    MenuTestEnv second(Flavor::hobbet);
    gui::ShellMenus::Options withTray;
    withTray.trayAvailable = [] { return true; };
    // Shares the scheduler with the first menus, but has its own environment, so its calls are
    // counted apart.
    withTray.scheduler = &scheduler;
    gui::ShellMenus tray(second.full(), withTray);
    QCoreApplication::processEvents();
    EXPECT_NE(tray.trayIcon(), nullptr);
    EXPECT_FALSE(second.calls.contains("showAgents"));

    // A process that shows no tray item (beside a running copy) neither watches nor opens.
    MenuTestEnv third(Flavor::hobbet);
    gui::ShellMenus::Options none;
    // With the tray switched off there is no fallback either: the agents window must stay closed
    // although no icon exists.
    none.tray = false;
    gui::ShellMenus guest(third.full(), none);
    QCoreApplication::processEvents();
    EXPECT_EQ(guest.trayIcon(), nullptr);
    EXPECT_FALSE(third.calls.contains("showAgents"));
}

TEST_F(GuiMenus, AReopenBringsTheAgentsWindowWithoutATrayAndTogglesTheOverlayWithOne)
{
    const struct {
        bool tray;
        bool overlay;
        QStringList calls;
    } cases[] = {
        // Without a tray item the agents window is where the app lives.
        {false, true, {"showAgents"}},
        {false, false, {"showAgents"}},
        // With one, the overlay answers; without an overlay the agents window does.
        {true, true, {"overlayToggle"}},
        {true, false, {"showAgents"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tray ? "tray" : "no tray") + (c.overlay ? ", overlay" : ", no overlay"));
        MenuTestEnv env(Flavor::hobbet);
        // Changed per case: clearing the toggle in this copy is how a build without the overlay is
        // played.
        MenuContext ctx = env.full();
        if (!c.overlay)
            ctx.services.overlay.toggle = {};
        gui::ShellMenus::Options options;
        options.trayAvailable = [tray = c.tray] { return tray; };
        gui::ShellMenus menus(ctx, options);
        // Lets the first turn pass, in which menus without a tray show the agents window. Clearing
        // the calls afterwards leaves only what the reopen itself does.
        QCoreApplication::processEvents();
        env.calls.clear();
        menus.reopen();
        EXPECT_EQ(env.calls, c.calls);
    }
}

namespace {
// WCAG's relative luminance and contrast ratio.
double luminance(QRgb c)
{
    // Turns an 8-bit channel into linear light. Dark values use the straight part: 10 / 255 is
    // about 0.0392 and is divided by 12.92, while 11 already takes the power curve.
    const auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black gives 0.
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}
// The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1, black on white gives 1.05 / 0.05 = 21.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The icon as a panel of one colour shows it.
QImage onPanel(const QIcon& icon, int side, QColor panel)
{
    // Filled with the panel's colour before the icon is drawn, so transparent and soft pixels mix
    // with it as they would on a real panel.
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(panel);
    QPainter p(&img);
    p.drawPixmap(0, 0, icon.pixmap(side, side));
    return img;
}
} // namespace

TEST_F(GuiMenus, TrayIconIsReadableOnDarkAndLightPanels)
{
    for (Flavor edition : {Flavor::hobbet, Flavor::mossby}) {
        for (int side : {16, 22, 48}) {
            SCOPED_TRACE(std::string(edition.rawValue().toStdString()) + " " + std::to_string(side));
            // Whatever text colour the application's palette has: a panel is not the app.
            QImage drawn[2];
            // Draws the icon twice on the same black panel, first with black and then with white
            // as the palette's text colour. Any use of that colour would make the two images
            // differ.
            for (int i = 0; i < 2; ++i) {
                QPalette pal = QGuiApplication::palette();
                pal.setColor(QPalette::WindowText, i ? Qt::white : Qt::black);
                QGuiApplication::setPalette(pal);
                drawn[i] = onPanel(gui::markIcon(edition), side, Qt::black);
            }
            // Put back before the checks, so the changed palette does not reach the drawing below
            // or later tests.
            QGuiApplication::setPalette(QPalette());
            EXPECT_EQ(drawn[0], drawn[1]) << "the icon does not follow the application's palette";

            // One column for each of the four panel colours, so that a single picture shows them
            // side by side.
            QImage sheet(side * 4, side, QImage::Format_ARGB32);
            int column = 0;
            for (const QColor panel :
                 {QColor(Qt::black), QColor(0x30, 0x30, 0x30), QColor(Qt::white), QColor(0xee, 0xee, 0xee)}) {
                const QImage img = onPanel(gui::markIcon(edition), side, panel);
                // The painter is a temporary and ends with this statement, leaving the sheet free
                // for the next column and for saving.
                QPainter(&sheet).drawImage(side * column++, 0, img);
                // Most of the square stands out from the panel: the icon's shape is seen.
                int standsOut = 0;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        standsOut += contrast(img.pixel(x, y), panel.rgb()) >= 3.0;
                // At side 16 there are 256 pixels, and more than 128 of them must reach a contrast
                // of 3 with the panel.
                EXPECT_GT(standsOut, side * side / 2) << panel.name().toStdString();
                // And in its middle, where no panel shows through, the mark stands out from the
                // tile around it.
                const QRgb tile = gui::markTile(edition).rgb();
                int mark = 0, ground = 0;
                // Leaves out a fifth on each side. At side 16 that is 3 pixels, so rows and
                // columns 3 to 12 are looked at, 100 pixels in all.
                for (int y = side / 5; y < side - side / 5; ++y)
                    for (int x = side / 5; x < side - side / 5; ++x) {
                        const double c = contrast(img.pixel(x, y), tile);
                        // Pixels with a contrast from 1.2 up to 3 count as neither mark nor tile,
                        // which leaves soft edges out of both sums.
                        mark += c >= 3.0;
                        ground += c < 1.2;
                    }
                // The limits are shares of the full square: at side 16 more than 16 pixels of mark
                // and more than 21 of tile.
                EXPECT_GT(mark, side * side / 16) << panel.name().toStdString();
                EXPECT_GT(ground, side * side / 12) << panel.name().toStdString();
            }
            // Kept for looking at and not checked. The expectations above do not end the test, so
            // the picture is written even when one of them fails.
            sheet.save(testshots::folder(QDir::tempPath() + "/zephle-shots") + "/tray_mark_" + edition.rawValue() + "_"
                       + QString::number(side) + ".png");
        }
    }
}

TEST(MenuDump, ItemFormsHiddenItemsAndDepthLimit)
{
    QMenuBar bar;
    QMenu* top = bar.addMenu("Top");
    QAction* on = top->addAction("Checked");
    on->setCheckable(true);
    on->setChecked(true);
    // A checkable row that is off gets no mark in the dump and looks like a plain row.
    QAction* off = top->addAction("Unchecked");
    off->setCheckable(true);
    top->addAction("Dimmed")->setEnabled(false);
    top->addAction("Hidden")->setVisible(false);
    // The part after the tab is printed as a trigger behind its own arrow, unlike a real shortcut,
    // which follows after two blanks.
    top->addAction("Name\tTrigger");
    // The small k is deliberate input: the dump prints the key in Qt's own spelling, Ctrl+Shift+K.
    top->addAction("Keyed")->setShortcut(QKeySequence("Ctrl+Shift+k"));
    top->addSeparator();
    // Nested to find the depth limit. Three is the third level below the title and is still
    // printed, but its row would be the fourth and is left out without a trace.
    QMenu* d1 = top->addMenu("One");
    QMenu* d2 = d1->addMenu("Two");
    QMenu* d3 = d2->addMenu("Three");
    d3->addAction("Too deep");
    QMenu* gone = top->addMenu("Gone");
    gone->addAction("Inside a hidden menu");
    // Hides the entry that opens the menu, not the row inside it; the title and everything below
    // it must both be missing.
    gone->menuAction()->setVisible(false);

    QString text;
    QTextStream out(&text);
    const int n = gui::dumpMenuBar(&bar, out);
    EXPECT_EQ(text.toStdString(), QString::fromUtf8("Top\n"
                                                    "    ✓ Checked\n"
                                                    "    Unchecked\n"
                                                    "    Dimmed  (dimmed)\n"
                                                    "    Name  ⇥ Trigger\n"
                                                    "    Keyed  Ctrl+Shift+K\n"
                                                    "    ────\n"
                                                    "    One\n"
                                                    "        Two\n"
                                                    "            Three\n")
                                      .toStdString());
    // Ten lines were written: the title, five rows, the separator and three nested titles. Rows
    // that are skipped do not count.
    EXPECT_EQ(n, 10);
}
