// The real app under X with a window manager and no tray, used as a person would: a click on
// the agents window's menu bar opens the menu and a row runs; its windows stay in the normal
// layer with the whole frame on the screen, at scale 1 and 2; a second launch brings the agents
// window forward. CTest's shell_x11 runs these under xvfb-run with openbox and a session whose
// accessibility is on (without it the Welcome window asks for it first); elsewhere they skip.
#include "app/app_process.h"
#include "base/agent_window/reading_route.h"
#include "platform/defaults.h"
#include "support/atspi_session.h"
#include "support/shots.h"
#include "support/x11_app.h"
#include "support/x11_user_keys.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using x11test::ShownWindow;

class ShellX11 : public atspitest::Test {
protected:
    // A home with a `claude` of its own, so the start shows no prerequisite alert over the
    // windows under test, and whose assistant set-up was offered before, so it does not open
    // by itself.
    struct Box : AppSandbox {
        Box()
        {
            const QString defaults = home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
            QDir().mkpath(QFileInfo(defaults).path());
            QFile d(defaults);
            d.open(QIODevice::WriteOnly);
            d.write(QJsonDocument(QJsonObject{{"marlo.offered", platform::Defaults::encode(true)}}).toJson());
            d.close();
            const QString bin = home() + "/.local/bin";
            QDir().mkpath(bin);
            QFile claude(bin + "/claude");
            claude.open(QIODevice::WriteOnly);
            claude.write("#!/bin/sh\nexit 1\n");
            claude.close();
            claude.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QProcessEnvironment xEnv(double scale = 1) const
        {
            QProcessEnvironment e = env();
            e.remove("ZEPHLE_DESKTOP");
            e.insert("QT_QPA_PLATFORM", "xcb");
            if (scale != 1)
                e.insert("QT_SCALE_FACTOR", QString::number(scale));
            return e;
        }
    };

    // Starts the app and waits for its agents window, which stands in for the missing tray.
    std::optional<ShownWindow> launch(const Box& box, std::unique_ptr<QProcess>& app, double scale = 1)
    {
        app = box.start({}, box.xEnv(scale));
        std::optional<ShownWindow> agents;
        x11test::waitFor([&] { return (agents = x11test::appWindow(app->processId(), HubRules::windowTitle)); },
                         x11test::startMs);
        // Placed, filled beside the dock, painted: where it then stays.
        return x11test::settled([&] { return x11test::appWindow(app->processId(), HubRules::windowTitle); }, 1200);
    }
    void shot(const char* name)
    {
        QGuiApplication::primaryScreen()->grabWindow(0).save(testshots::folder(dir.filePath("shots")) + "/" + name);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ShellX11, AClickOnTheMenuBarOpensTheMenuAndItsRowRuns)
{
    Box box;
    std::unique_ptr<QProcess> app;
    const std::optional<ShownWindow> agents = launch(box, app);
    ASSERT_TRUE(agents) << "the agents window opens without a tray:\n" << box.log().constData();
    const qint64 pid = app->processId();
    std::optional<x11test::Peer> other;

    struct Case {
        const char* front; // who is in front at the click
        bool otherApp;
    };
    for (const Case& c : {Case{"the agents window", false}, Case{"another app", true}}) {
        SCOPED_TRACE(c.front);
        if (c.otherApp) {
            other.emplace(QStringList{"--caption", "other app", "--frame", "420,260,360,240"});
            ASSERT_TRUE(other->waitFor("ready"));
            platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
            ASSERT_TRUE(x11test::waitFor([&] {
                const quint32 front = x11test::activeWindow();
                return front && x->pidOf(front) == other->pid();
            })) << "the other app takes the front";
        }
        // The app menu's title, the first of the bar, at the top left of the window.
        x11test::click(agents->client.topLeft() + QPoint(20, 9));
        QList<quint32> menus;
        ASSERT_TRUE(x11test::waitFor([&] { return !(menus = x11test::openMenus(pid)).isEmpty(); }))
            << "a menu opens under the title";
        // The menu stays open past the turns that follow the click, and nothing is raised over it.
        x11test::pause(800);
        menus = x11test::openMenus(pid);
        ASSERT_EQ(menus.size(), 1) << "the menu stayed open";
        const QList<quint32> stack = x11test::stacking();
        EXPECT_GT(stack.indexOf(menus.first()), stack.indexOf(x11test::topLevelOf(agents->id)))
            << "the menu shows above its window";
        const std::optional<QRect> menu = x11test::rootRect(menus.first());
        ASSERT_TRUE(menu);
        EXPECT_NEAR(menu->top(), agents->client.top() + 19, 8) << "under the bar";
        shot(c.otherApp ? "shell_x11_menu_other_app.png" : "shell_x11_menu.png");

        // Its first row, "About …", opens the about box.
        x11test::click(menu->topLeft() + QPoint(40, 10));
        std::optional<ShownWindow> about;
        const auto aboutBox = [&] {
            for (const QString& t : x11test::appTitles(pid))
                if (t.startsWith("About "))
                    return x11test::appWindow(pid, t);
            return std::optional<ShownWindow>();
        };
        ASSERT_TRUE(x11test::waitFor([&] { return (about = aboutBox()).has_value(); }))
            << "the row ran: " << x11test::appTitles(pid).join(", ").toStdString();
        EXPECT_TRUE(x11test::openMenus(pid).isEmpty());
        // Wide enough for the window manager to show its whole title.
        EXPECT_GE(about->client.width(), 380) << "the title is cut at " << about->client.width() << " px";
        x11test::closeWindow(about->id);
        ASSERT_TRUE(x11test::waitFor([&] { return !aboutBox(); }));
    }
    EXPECT_EQ(AppSandbox::stop(*app), 0);
}

TEST_F(ShellX11, OurWindowsStayInTheNormalLayerWithTheWholeFrameOnTheScreen)
{
    const QRect area = x11test::workArea();
    ASSERT_FALSE(area.isEmpty());
    // Every kept window, opened by a second launch's flag, at both scales.
    struct Opened {
        const char* flag;
        const char* title;
    };
    const Opened windows[] = {{"--history", "Claude History"},
                              {"--lenses", "Snippets"},
                              {"--commands", "Claude Commands"},
                              {"--marlo", nullptr}};
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        Box box;
        std::unique_ptr<QProcess> app;
        const std::optional<ShownWindow> agents = launch(box, app, scale);
        ASSERT_TRUE(agents) << box.log().constData();
        const qint64 pid = app->processId();
        const auto check = [&](const QString& title) {
            SCOPED_TRACE(title.toStdString());
            // The app places a window it opens, and the window manager frames it: where it stays.
            const std::optional<ShownWindow> w = x11test::settled([&] { return x11test::appWindow(pid, title); }, 600);
            ASSERT_TRUE(w);
            EXPECT_TRUE(area.contains(w->frame)) << "frame " << w->frame.x() << "," << w->frame.y() << " "
                                                 << w->frame.width() << "x" << w->frame.height();
            EXPECT_FALSE(x11test::hasState(w->id, "_NET_WM_STATE_ABOVE")) << "above every other app";
        };
        // Clicked into, so the app is the active one.
        x11test::click(agents->client.center());
        x11test::waitFor([&] { return x11test::activeWindow() == agents->id; });
        check(HubRules::windowTitle);

        QStringList before = x11test::appTitles(pid);
        for (const Opened& o : windows) {
            const AppSandbox::Ended handed = box.run({o.flag}, x11test::startMs, box.xEnv(scale));
            ASSERT_EQ(handed.status, 0) << o.flag << handed.err.constData();
            QString title = o.title ? QString::fromLatin1(o.title) : QString();
            ASSERT_TRUE(x11test::waitFor(
                [&] {
                    for (const QString& t : x11test::appTitles(pid))
                        if (!before.contains(t) && (title.isEmpty() || t == title)) {
                            title = t;
                            return true;
                        }
                    return false;
                },
                20000))
                << o.flag << " opens its window: " << x11test::appTitles(pid).join(", ").toStdString();
            check(title);
            before = x11test::appTitles(pid);
        }
        shot(scale == 1 ? "shell_x11_windows.png" : "shell_x11_windows_scale2.png");
        EXPECT_EQ(AppSandbox::stop(*app), 0);
    }
}

TEST_F(ShellX11, ASecondLaunchBringsTheAgentsWindowForward)
{
    Box box;
    std::unique_ptr<QProcess> app;
    std::optional<ShownWindow> agents = launch(box, app);
    ASSERT_TRUE(agents) << box.log().constData();
    const qint64 pid = app->processId();
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    const auto agentsInFront = [&] {
        const auto w = x11test::appWindow(pid, HubRules::windowTitle);
        return w && x11test::activeWindow() == w->id;
    };
    const auto dockShown = [&] { return x11test::appWindow(pid, "Dock").has_value(); };
    const bool dock = dockShown();

    // Behind another app, then closed: each time a second launch brings it to the front.
    x11test::Peer other({"--caption", "other app", "--frame", "100,100,700,500"});
    ASSERT_TRUE(other.waitFor("ready"));
    ASSERT_TRUE(x11test::waitFor([&] { return x->pidOf(x11test::activeWindow()) == other.pid(); }));
    for (const char* how : {"behind another app", "closed"}) {
        SCOPED_TRACE(how);
        if (QByteArray(how) == "closed") {
            x11test::closeWindow(agents->id);
            ASSERT_TRUE(x11test::waitFor([&] { return !x11test::appWindow(pid, HubRules::windowTitle); }));
        }
        const AppSandbox::Ended second = box.run({}, x11test::startMs, box.xEnv());
        EXPECT_EQ(second.status, 0) << second.err.constData();
        EXPECT_TRUE(x11test::waitFor(agentsInFront)) << box.log().constData();
        EXPECT_EQ(dockShown(), dock) << "the dock is left as it was";
        agents = x11test::appWindow(pid, HubRules::windowTitle);
        ASSERT_TRUE(agents);
    }
    shot("shell_x11_second_launch.png");
    EXPECT_EQ(AppSandbox::stop(*app), 0);
}

TEST_F(ShellX11, EscapeDuringAHighlightCancelsTheDimAndNothingElseAndCtrlQQuitsWhileItShows)
{
    Box box;
    std::unique_ptr<QProcess> app;
    const std::optional<ShownWindow> agents = launch(box, app);
    ASSERT_TRUE(agents) << box.log().constData();
    const qint64 pid = app->processId();
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    x11test::UserKeyboard keys(*x);
    if (!keys.problem().isEmpty())
        GTEST_SKIP() << keys.problem().toStdString();
    const auto press = [&](quint32 sym) { return keys.key(sym, true) && keys.key(sym, false); };
    constexpr quint32 right = 0xff53, escape = 0xff1b, controlL = 0xffe3, q = 0x71;
    // Highlight › Highlight, as the user picks it: the app menu's title, the arrow key to the
    // Highlight menu (after Edit), and a click on its first row.
    const auto highlight = [&](qsizetype dims) {
        x11test::click(agents->client.topLeft() + QPoint(20, 9));
        QList<quint32> menus;
        if (!x11test::waitFor([&] { return (menus = x11test::openMenus(pid)).size() == 1; }, 5000))
            return false;
        const int appMenuLeft = x11test::rootRect(menus.first())->left();
        press(right);
        press(right);
        std::optional<QRect> menu;
        if (!x11test::waitFor(
                [&] {
                    menus = x11test::openMenus(pid);
                    return menus.size() == 1 && (menu = x11test::rootRect(menus.first()))
                           && menu->left() > appMenuLeft + 60;
                },
                5000))
            return false;
        x11test::click(menu->topLeft() + QPoint(40, 10));
        return box.waitForLog("from button", dims, 10000);
    };
    // The dim is the app's override-redirect panel over the whole screen.
    const auto dimShown = [&] {
        for (quint32 w : x11test::openMenus(pid))
            if (const auto r = x11test::rootRect(w); r && r->width() >= 1000)
                return true;
        return false;
    };

    ASSERT_TRUE(highlight(1)) << "the highlight starts: " << box.log().constData();
    ASSERT_TRUE(x11test::waitFor(dimShown, 5000));
    shot("shell_x11_highlight.png");
    ASSERT_TRUE(press(escape));
    EXPECT_TRUE(x11test::waitFor([&] { return !dimShown(); }, 5000)) << "Escape takes the dim away";
    x11test::pause(800);
    EXPECT_TRUE(x11test::appWindow(pid, HubRules::windowTitle)) << "the agents window is left open";
    EXPECT_EQ(box.log().count("highlight cancelled"), 1) << box.log().constData();

    // Dimmed again, Ctrl+Q ends the app.
    ASSERT_TRUE(highlight(2)) << box.log().constData();
    ASSERT_TRUE(x11test::waitFor(dimShown, 5000));
    ASSERT_TRUE(keys.key(controlL, true));
    press(q);
    keys.key(controlL, false);
    EXPECT_TRUE(app->waitForFinished(15000)) << "Ctrl+Q quits while the dim shows: " << box.log().constData();
    EXPECT_EQ(app->exitCode(), 0);
    if (app->state() != QProcess::NotRunning)
        AppSandbox::stop(*app);
}

// Ctrl+W from the keyboard closes the window in front, as Escape does: Settings, handed over by
// a second launch, closes; the agents window under it stays.
TEST_F(ShellX11, CtrlWClosesTheWindowInFront)
{
    Box box;
    std::unique_ptr<QProcess> app;
    const std::optional<ShownWindow> agents = launch(box, app);
    ASSERT_TRUE(agents) << box.log().constData();
    const qint64 pid = app->processId();
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    x11test::UserKeyboard keys(*x);
    if (!keys.problem().isEmpty())
        GTEST_SKIP() << keys.problem().toStdString();
    auto second = box.start({"--settings", "general"}, box.xEnv());
    ASSERT_TRUE(second->waitForFinished(30000));
    const auto settings = [&]() -> std::optional<ShownWindow> {
        for (const QString& title : x11test::appTitles(pid))
            if (title.endsWith(" Settings"))
                return x11test::appWindow(pid, title);
        return std::nullopt;
    };
    std::optional<ShownWindow> shown;
    ASSERT_TRUE(x11test::waitFor([&] { return (shown = settings()) && x11test::activeWindow() == shown->id; }, 20000))
        << "Settings open and in front: " << box.log().constData();
    x11test::pause(300);
    constexpr quint32 controlL = 0xffe3, w = 0x77;
    ASSERT_TRUE(keys.key(controlL, true));
    ASSERT_TRUE(keys.key(w, true) && keys.key(w, false));
    keys.key(controlL, false);
    EXPECT_TRUE(x11test::waitFor([&] { return !settings().has_value(); }, 10000)) << "Ctrl+W closed Settings";
    EXPECT_TRUE(x11test::appWindow(pid, HubRules::windowTitle)) << "the agents window stays";
    AppSandbox::stop(*app);
}
