// Reading the whole simulated screen: the front window, the windows behind where they show and
// what covers them, the Dock's icons and the menu extras numbered after them; and a reading of a
// slow or hung app that ends with what it had, said once in the log.
#include "base/guide/screen_reader.h"
#include "base/guide/around_screen.h"
#include "base/guide/guide_screen.h"
#include "base/guide/guide_settings.h"
#include "guide_scenes.h"
#include "platform/defaults.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

using namespace guidetest;
using platform::AxRect;

namespace {

// The size is fixed, so a button's centre lies 30 to the right of and 15 below the given corner.
// The comments on what covers a button can be checked with that point.
QJsonObject button(double x, double y, const QString& title)
{
    return el("AXButton", frame(x, y, 60, 30), {{"title", title}});
}

// Eight characters and 72 more make 80, longer than the 50 that a control's label shows of a
// window title.
const QString mailTitle = QStringLiteral("Inbox — ") + QString(72, u'm');

// The windows are listed from the farthest to the nearest, with Notes in front, and this order
// decides what covers what. Hidden spans 150 to 550 across and 150 to 450 down, inside Notes at
// 100 to 700 and 100 to 500. Tiny spans 1080 to 1230 across and lies over part of Mail. Moving a
// window or an entry changes the expected tables below.
QJsonArray desk()
{
    return {
        app("com.example.far", "Far", {window("Far", frame(20, 20, 1400, 860), {button(1300, 820, "Far button")})}),
        app("com.example.third", "Third",
            {window("Third", frame(20, 600, 250, 200), {button(30, 700, "Third button")})}),
        app("com.example.mail", "Mail",
            {window(mailTitle, frame(300, 200, 900, 600),
                    {button(350, 250, "Under Notes"), button(1250, 700, "Reply"), button(1110, 300, "Under Tiny")})}),
        app("com.example.hidden", "Hidden",
            {window("Hidden", frame(150, 150, 400, 300), {button(200, 200, "Hidden button")})}),
        app("com.example.tiny", "Tiny",
            {window("Tiny", frame(1080, 150, 150, 600), {button(1090, 200, "Tiny button")})}),
        app("com.example.notes", "Notes",
            {window("Notes", frame(100, 100, 600, 400), {button(120, 140, "New Note")}),
             window("Archive", frame(750, 520, 300, 200), {button(770, 540, "Restore")})},
            {{"front", true}}),
        QJsonObject{{"template", "dock"}, {"items", QJsonArray{"Finder", "Safari", "Claude"}}},
        app("com.example.clock", "Menu Clock", {},
            {{"extras", QJsonArray{QJsonObject{{"description", "Clock"}, {"frame", frame(1300, 0, 40, 22)}},
                                   QJsonObject{{"title", "Alarm"}, {"frame", frame(1250, 0, 40, 22)}},
                                   QJsonObject{{"frame", frame(1200, 0, 40, 22)}},
                                   QJsonObject{{"description", "Off screen"}, {"frame", frame(1430, 0, 40, 22)}},
                                   QJsonObject{{"description", "Flat"}, {"frame", frame(1150, 0, 40, 2)}}}}}),
    };
}

struct Reading {
    Guide::ScreenReading r;
    QStringList log;
};

// The front app is named by its bundle and passed on as a pid, so a test can read any app as the
// front one whatever the scene marks.
Reading readDesk(const Scene& s, const QString& front, bool frontOnly = false, qint64 allowMs = 5000)
{
    Reading out;
    Guide::ScreenSources src;
    src.ax = &s.desktop->accessibility();
    src.windows = &s.desktop->windowList();
    src.workspace = &s.desktop->workspace();
    src.selfPid = s.sim->selfPid();
    // Holds a reference to a local, which is sound because the reading is over before this
    // function returns.
    src.log = [&out](const QString& line) { out.log << line; };
    // The deadline is measured on the simulated clock, so the time an app costs is simulated too
    // and the results do not depend on the speed of the machine.
    src.now = [c = s.clock] { return c->nowMs(); };
    src.allowMs = allowMs;
    Guide::ScreenRequest req;
    req.pid = s.pid(front);
    req.shown = AxRect{0, 0, 1440, 900};
    req.frontOnly = frontOnly;
    out.r = Guide::readScreen(src, req);
    return out;
}

// The Dock's icons come first, then the extras. Alarm is named by its title for want of a
// description, and the extra with neither gets its app's name alone. Two are missing: the one
// centred at 1430 + 20 = 1450, beyond the width of 1440, and the one only 2 points high.
const QStringList around{"dockitem Finder",
                         "dockitem Safari",
                         "dockitem Claude",
                         "menuextra Clock · Menu Clock",
                         "menuextra Alarm · Menu Clock",
                         "menuextra Menu Clock"};

// The start is a copy that counts up, so numbered(5, around) runs from "5 dockitem Finder" to "10
// menuextra Menu Clock".
QStringList numbered(int from, const QStringList& rows)
{
    QStringList out;
    for (const QString& r : rows)
        out << QStringLiteral("%1 %2").arg(from++).arg(r);
    return out;
}

} // namespace

TEST(GuideScreenReading, WindowsBehindShowWhereNothingNearerCoversThemAndTheItemsAroundTheScreenComeLast)
{
    Scene s(desk());
    ASSERT_TRUE(s.sim);
    // Two of Mail's buttons drop out by their centres: Under Notes at 380, 265 lies inside Notes,
    // and Under Tiny at 1140, 315 inside Tiny.
    const Reading r = readDesk(s, "com.example.notes");
    ASSERT_TRUE(r.r.window);
    EXPECT_EQ(*r.r.window, (AxRect{100, 100, 600, 400}));
    // Archive is the front app's other window; Tiny is too narrow to read but covers Mail's
    // button under it; Hidden is covered whole and does not count, so Third is the third window
    // taken and Far, the fourth, is not read.
    EXPECT_EQ(table(r.r.found),
              QStringList({"1 button New Note", "2 button Restore [Notes: Archive]",
                           "3 button Reply [Mail: " + mailTitle.left(50) + "]", "4 button Third button [Third: Third]"})
                  + numbered(5, around));
    // The titles are kept at full length, unlike the 50 characters in the labels, and include only
    // windows that were read: Tiny, Hidden and Far are absent.
    EXPECT_EQ(r.r.titles, (QSet<QString>{"Notes", "Archive", mailTitle, "Third"}));
    EXPECT_TRUE(r.r.cutShort.isEmpty());
    EXPECT_TRUE(r.log.isEmpty()) << qPrintable(r.log.join('\n'));
    for (const GuideControl& c : r.r.found)
        EXPECT_TRUE(c.element) << qPrintable(c.label);
}

TEST(GuideScreenReading, FrontOnlyReadsTheFrontWindowAndTheItemsAroundTheScreen)
{
    Scene s(desk());
    ASSERT_TRUE(s.sim);
    // Archive is left out too, although it belongs to the front app, so the items around the
    // screen go on from 2.
    const Reading r = readDesk(s, "com.example.notes", true);
    EXPECT_EQ(table(r.r.found), QStringList({"1 button New Note"}) + numbered(2, around));
    EXPECT_EQ(r.r.titles, (QSet<QString>{"Notes"}));
}

TEST(GuideScreenReading, NoWindowInFrontReadsNoWindowBehind)
{
    QJsonArray apps = desk();
    // Notes is still on the screen with its windows, but the request names Bare, which has none.
    // Without a front window the reading goes straight to the items around the screen, numbered
    // from 1.
    apps.append(app("com.example.bare", "Bare", {}, {{"front", true}}));
    Scene s(apps);
    ASSERT_TRUE(s.sim);
    const Reading r = readDesk(s, "com.example.bare");
    EXPECT_FALSE(r.r.window);
    EXPECT_EQ(table(r.r.found), numbered(1, around));
}

TEST(GuideAroundScreen, NumbersRunOnAndNoMoreThanEightyItemsAreListed)
{
    // The last icon begins at 5 + 89 * 15 = 1340, well inside 1440, so it is the limit and not the
    // screen's edge that ends the list at 80.
    QJsonArray icons;
    for (int i = 0; i < 90; ++i)
        icons << el("AXDockItem", frame(5 + i * 15, 880, 14, 14), {{"title", QStringLiteral("App %1").arg(i + 1)}});
    icons << el("AXDockItem", frame(5, 860, 14, 14)); // a separator: no title, no description
    Scene s({app("com.apple.dock", "Dock", {},
                 {{"children", QJsonArray{el("AXList", frame(0, 860, 1440, 40), {{"children", icons}})}}}),
             app("com.example.clock", "Menu Clock", {},
                 {{"extras", QJsonArray{QJsonObject{{"description", "Clock"}, {"frame", frame(1300, 0, 40, 22)}}}}})});
    ASSERT_TRUE(s.sim);
    Guide::ReadBudget budget = s.budget();
    Guide::BoundedAx ax(s.desktop->accessibility(), budget);
    // The 57 is the last number already given out, so the items run from 58 to 57 + 80 = 137.
    const GuideControls all = Guide::aroundScreen(ax, s.desktop->workspace(), s.sim->selfPid(), 57, {0, 0, 1440, 900});
    ASSERT_EQ(all.size(), 80);
    EXPECT_EQ(all.first().n, 58);
    EXPECT_EQ(all.first().label, "App 1");
    EXPECT_EQ(all.last().n, 137);
    EXPECT_EQ(all.last().label, "App 80");
    // The limit covers icons and extras together: with 80 icons taken, the clock's extra has no
    // place left.
    for (const GuideControl& c : all)
        EXPECT_EQ(c.role, "dockitem");

    // A smaller screen leaves out the icons whose centres lie beyond it, and the extras follow.
    const GuideControls some = Guide::aroundScreen(ax, s.desktop->workspace(), s.sim->selfPid(), 0, {0, 0, 1440, 887});
    // The icons' centres lie at 887, and the edge is outside.
    EXPECT_EQ(table(some), QStringList({"1 menuextra Clock · Menu Clock"}));
    // One point more of height brings the centres at 887 inside, and the list is full again.
    const GuideControls wide = Guide::aroundScreen(ax, s.desktop->workspace(), s.sim->selfPid(), 0, {0, 0, 1440, 888});
    EXPECT_EQ(wide.size(), 80);
}

TEST(GuideScreenReading, ASlowAppsReadingEndsAtItsDeadlineWithWhatItHadSaidOnce)
{
    // Ten columns 70 apart and ten rows 40 apart keep buttons of 60 by 30 from touching, and the
    // last one, at 740, 500, is still inside the window. None is lost to covering.
    QJsonArray buttons;
    for (int i = 0; i < 100; ++i)
        buttons << button(110 + (i % 10) * 70, 140 + (i / 10) * 40, QStringLiteral("B%1").arg(i + 1));
    QJsonArray apps = desk();
    apps.append(app("com.example.slow", "Slow", {window("Slow", frame(100, 100, 800, 600), buttons)},
                    {{"front", true}, {"latency", 0.05}}));
    Scene s(apps);
    ASSERT_TRUE(s.sim);
    // An allowance of ten simulated minutes gives the full reading, against which the shortened
    // one is compared.
    const Reading whole = readDesk(s, "com.example.slow", true, 600'000);
    ASSERT_TRUE(whole.r.cutShort.isEmpty());
    ASSERT_EQ(whole.r.found.size(), 100 + around.size());

    const qint64 before = s.clock->nowMs();
    const Reading cut = readDesk(s, "com.example.slow", true, 3000);
    EXPECT_EQ(cut.r.cutShort, "its deadline");
    // Each request costs the app's 50 ms: the reading stops at the first request past 3 s.
    EXPECT_GE(s.clock->nowMs() - before, 3000);
    EXPECT_LE(s.clock->nowMs() - before, 3050);
    // Some controls, but fewer than the 100 buttons: the deadline must fall in the middle of the
    // window for this test to mean anything.
    ASSERT_GT(cut.r.found.size(), 0);
    ASSERT_LT(cut.r.found.size(), 100);
    // The shortened list has to be the beginning of the full one, in the same order, with nothing
    // skipped.
    for (qsizetype i = 0; i < cut.r.found.size(); ++i)
        EXPECT_EQ(cut.r.found[i].label, whole.r.found[i].label);
    // The text is built from the reading's own time and count, and comparing the whole list also
    // proves that it was logged once.
    EXPECT_EQ(cut.log, QStringList({QStringLiteral("guide: the screen reading ended early (its deadline) after %1ms "
                                                   "with %2 controls")
                                        .arg(cut.r.ms)
                                        .arg(cut.r.found.size())}));
}

TEST(GuideScreenReading, AHungAppIsAskedOnceAndTheRestOfTheScreenIsStillRead)
{
    QJsonArray apps = desk();
    Scene s(apps);
    ASSERT_TRUE(s.sim);
    // The hang starts after the scene is built and before the reading, so the first question to
    // Notes already goes unanswered.
    s.sim->setHung(s.pid("com.example.notes"), true);
    const qint64 before = s.clock->nowMs();
    const Reading r = readDesk(s, "com.example.notes");
    // One request waited its 1.5 s; the app was not asked again.
    EXPECT_EQ(s.clock->nowMs() - before, 1500);
    // Without an answer there is no front window, and so no window behind is read either, as with
    // an app that has none. The default allowance of 5000 ms leaves time for the Dock and the
    // extras.
    EXPECT_FALSE(r.r.window);
    EXPECT_EQ(table(r.r.found), numbered(1, around));
    EXPECT_EQ(r.r.cutShort, QStringLiteral("%1 did not answer").arg(s.pid("com.example.notes")));
    EXPECT_EQ(r.log.size(), 1) << qPrintable(r.log.join('\n'));
}

TEST(GuideScreenReading, AReadingRunsOffTheGuiThreadWhileAHungAppKeepsItWaiting)
{
    QTemporaryDir dir;
    QString reason;
    QJsonObject scene{{"scene", 1}, {"apps", desk()}};
    // Uses a real clock, because the worker has to wait in earnest for the GUI thread to have
    // turns to take meanwhile; a manual clock would stand still.
    auto sim = platform::sim::SimDesktop::fromScene(scene, dir.path(), &reason,
                                                    std::make_shared<platform::sim::RealClock>());
    ASSERT_TRUE(sim) << qPrintable(reason);
    // Held here for the whole test, since the dependencies below take only a plain pointer.
    std::shared_ptr<platform::Desktop> desktop = sim->desktop();
    sim->setHung(sim->app(QStringLiteral("com.example.notes"))->pid, true);
    platform::Defaults defaults(QStringLiteral("test"), dir.filePath("defaults.json"));
    GuideSettings::frontOnly.set(defaults, true);

    QStringList log;
    Guide::GuideScreen::Deps d;
    d.desktop = desktop.get();
    d.defaults = &defaults;
    d.log = [&log](const QString& line) { log << line; };
    // Longer than the 1.5 s that one unanswered request takes, so about half a second remains for
    // the items around the screen.
    d.allowMs = 2000;
    Guide::GuideScreen screen(d);
    QObject context;
    // The second flag copies the first at the moment the answer arrives, so it is true only if the
    // timer ran before that.
    bool turned = false, turnedFirst = false;
    std::optional<Guide::ScreenReading> got;
    screen.readScreen(&context, sim->app(QStringLiteral("com.example.notes"))->pid, [&](Guide::ScreenReading r) {
        turnedFirst = turned;
        got = std::move(r);
    });
    // The GUI thread takes its turns while the worker waits on the hung app.
    QTimer::singleShot(0, [&] { turned = true; });
    QElapsedTimer t;
    t.start();
    // Turning the event loop lets the timer and the answer arrive; the limit of 20 s ends the wait
    // if no answer comes.
    while (!got && t.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(got);
    EXPECT_TRUE(turnedFirst) << "the GUI thread waited for the reading";
    EXPECT_FALSE(got->cutShort.isEmpty());
    EXPECT_EQ(table(got->found), numbered(1, around));
    EXPECT_EQ(log.size(), 1) << qPrintable(log.join('\n'));
}

TEST(GuideScreenHelpers, TheAppInFrontIsTheLastOtherAppWhileOurOwnWindowIsActive)
{
    Scene s(desk());
    ASSERT_TRUE(s.sim);
    Guide::GuideScreen::Deps d;
    d.desktop = s.desktop.get();
    // Only the desktop is given: these helpers are used here without settings or a log.
    Guide::GuideScreen screen(d);
    ASSERT_TRUE(screen.frontApp());
    EXPECT_EQ(screen.frontApp()->pid, s.pid("com.example.notes"));
    s.sim->activate(QStringLiteral("com.example.mail"));
    // A turn without time passing follows each activation, so that Mail has come to the front
    // before our own window takes over.
    s.sim->advance(0);
    s.sim->activateSelf();
    s.sim->advance(0);
    ASSERT_TRUE(screen.frontApp());
    // Mail and not Notes: the scene's first front app has been replaced as the last other one.
    EXPECT_EQ(screen.frontApp()->pid, s.pid("com.example.mail"));
    EXPECT_EQ(screen.windowTitle(s.pid("com.example.mail")), mailTitle);
    // A check mode's target wins over everything.
    screen.setTarget(s.desktop->workspace().app(s.pid("com.example.third")));
    EXPECT_EQ(screen.frontApp()->pid, s.pid("com.example.third"));
    // The screens: their union, and the one around a window's centre.
    EXPECT_EQ(screen.shownArea(), (AxRect{0, 0, 1440, 900}));
    EXPECT_EQ(screen.screenRect(AxRect{100, 100, 600, 400}), (AxRect{0, 0, 1440, 900}));
}

TEST(GuideScreenHelpers, TheFocusedElementSaysWhetherItTakesTyping)
{
    Scene s({app("com.example.form", "Form",
                 {window("Form", frame(100, 100, 600, 400),
                         {el("AXSearchField", frame(120, 120, 200, 24), {{"description", "Find"}, {"focused", true}}),
                          el("AXButton", frame(120, 160, 80, 30), {{"title", "Go"}, {"id", "go"}})})},
                 {{"front", true}})});
    ASSERT_TRUE(s.sim);
    Guide::GuideScreen::Deps d;
    d.desktop = s.desktop.get();
    Guide::GuideScreen screen(d);
    std::optional<Guide::Focus> f = screen.focusNow();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->text);
    EXPECT_EQ(f->frame, (AxRect{120, 120, 200, 24}));
    EXPECT_EQ(screen.focusFrame(), (AxRect{120, 120, 200, 24}));
    // A click on the button moves the focus there only when it takes text: it does not.
    s.sim->click({160, 175});
    f = screen.focusNow();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->text);
    // The focus is set directly because a click does not move it to a button. It must succeed, or
    // the checks below would still see the search field.
    ASSERT_EQ(s.desktop->accessibility().setAttribute(s.sim->find(s.pid("com.example.form"), "AXButton", "Go"),
                                                      "AXFocused", true),
              platform::AxError::success);
    f = screen.focusNow();
    ASSERT_TRUE(f);
    // An element that takes no typing is still reported with its frame; only the text flag
    // differs.
    EXPECT_FALSE(f->text);
    EXPECT_EQ(f->frame, (AxRect{120, 160, 80, 30}));
}

TEST(GuideAroundScreen, AHungAppGivesNoExtrasAndTheOthersStillDo)
{
    // The hung app stands between two that answer, so the list must go on past it, and Tunnel gets
    // number 2 without a gap. There is no Dock in this scene, which is why no icons come first.
    Scene s({app("com.example.clock", "Menu Clock", {},
                 {{"extras", QJsonArray{QJsonObject{{"description", "Clock"}, {"frame", frame(1300, 0, 40, 22)}}}}}),
             app("com.example.stuck", "Stuck", {},
                 {{"hung", true},
                  {"extras", QJsonArray{QJsonObject{{"description", "Stuck"}, {"frame", frame(1250, 0, 40, 22)}}}}}),
             app("com.example.vpn", "VPN", {},
                 {{"extras", QJsonArray{QJsonObject{{"description", "Tunnel"}, {"frame", frame(1200, 0, 40, 22)}}}}})});
    ASSERT_TRUE(s.sim);
    Guide::ReadBudget budget = s.budget();
    Guide::BoundedAx ax(s.desktop->accessibility(), budget);
    const GuideControls all = Guide::aroundScreen(ax, s.desktop->workspace(), s.sim->selfPid(), 0, {0, 0, 1440, 900});
    EXPECT_EQ(table(all), QStringList({"1 menuextra Clock · Menu Clock", "2 menuextra Tunnel · VPN"}));
}

TEST(GuideScreenHelpers, AWindowIsReadOnAWorkerAndHandedBackOnTheGuiThread)
{
    Scene s(desk());
    ASSERT_TRUE(s.sim);
    Guide::GuideScreen::Deps d;
    d.desktop = s.desktop.get();
    Guide::GuideScreen screen(d);
    QObject context;
    // Remembered before the reading starts, to be compared with the thread on which the answer
    // arrives.
    const Qt::HANDLE gui = QThread::currentThreadId();
    struct Case {
        bool windowOnly;
        std::optional<AxRect> pick;
        std::optional<AxRect> window;
        QStringList controls;
    };
    // The first case asks for the window alone and gets no controls. The third picks Archive by
    // its frame: Restore is then numbered 1 and has no window name after it, unlike when Archive
    // is read as a window behind.
    for (const Case& c : {Case{true, std::nullopt, AxRect{100, 100, 600, 400}, {}},
                          Case{false, std::nullopt, AxRect{100, 100, 600, 400}, {"1 button New Note"}},
                          Case{false, AxRect{750, 520, 300, 200}, AxRect{750, 520, 300, 200}, {"1 button Restore"}}}) {
        std::optional<Guide::WindowReading> got;
        Qt::HANDLE on = nullptr;
        screen.read(&context, s.pid("com.example.notes"), c.windowOnly, c.pick, 200, [&](Guide::WindowReading r) {
            on = QThread::currentThreadId();
            got = std::move(r);
        });
        QElapsedTimer t;
        t.start();
        // The answer is delivered through the event loop of this thread, so the test has to keep
        // turning it, for ten seconds at most.
        while (!got && t.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(got);
        EXPECT_EQ(on, gui);
        EXPECT_EQ(got->window, c.window);
        EXPECT_EQ(table(got->controls), c.controls);
    }
}
