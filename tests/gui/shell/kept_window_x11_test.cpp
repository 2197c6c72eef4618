// A kept window of the real app on an X display with a window manager: the history window,
// opened, closed and opened again by later `--history` launches while the user works in the
// agents window, comes to the front each time it opens and takes the keyboard. CTest's
// kept_window_x11 runs this under xvfb-run with openbox; elsewhere it skips.
#include "base/agent_window/reading_route.h"
#include "platform/linux/x11/x11_connection.h"
#include "support/test_paths.h"
#include "support/x11_session.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <tuple>

class KeptWindowX11 : public x11test::Test {
protected:
    static platform::lnx::X11Connection& x() { return *platform::lnx::X11Connection::shared(); }
    // The title of the window the window manager says is active.
    static QString activeTitle()
    {
        const QList<quint32> active = x().windows(x().root(), "_NET_ACTIVE_WINDOW");
        return active.isEmpty() || !active.first() ? QString() : x().title(active.first());
    }
    // The app's windows, bottom to top as the window manager stacks them.
    static QList<quint32> stacking(qint64 pid)
    {
        QList<quint32> out;
        for (quint32 w : x().windows(x().root(), "_NET_CLIENT_LIST_STACKING"))
            if (x().pidOf(w) == pid)
                out << w;
        return out;
    }
    // The title of our window that holds the X server's keyboard focus, or of its nearest
    // framed ancestor; empty when the keyboard is elsewhere.
    static QString focusTitle(qint64 pid)
    {
        const QList<quint32> ours = stacking(pid);
        // 0 is no focus and 1 the pointer's root.
        for (quint32 w = x().inputFocus(); w > 1 && w != x().root();) {
            if (ours.contains(w))
                return x().title(w);
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x().xcb(), xcb_query_tree(x().xcb(), w), nullptr);
            x().afterReply();
            w = tree ? tree->parent : 0;
            std::free(tree);
        }
        return {};
    }
    static QStringList titles(const QList<quint32>& windows)
    {
        QStringList out;
        for (quint32 w : windows)
            out << x().title(w);
        return out;
    }
};

TEST_F(KeptWindowX11, TheHistoryWindowOpenedAgainByALaterLaunchComesToTheFront)
{
    QTemporaryDir box;
    QProcessEnvironment env = x11test::appEnvironment(box.filePath("home"), box.filePath("run"));
    // An alert up would stay in front of the windows clicked here, with the keyboard.
    x11test::firstStartAnswered(box.filePath("home"));
    env.insert("ZEPHLE_LOG", box.filePath("app.log"));
    auto logged = [&](const char* what) {
        QFile log(box.filePath("app.log"));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(what);
    };
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(support::bundle("/bin/zephle"), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    // The start is over once the set-up has been checked, or once it put up an alert (without
    // claude), which the welcome and its permissions line wait for.
    ASSERT_TRUE(x11test::waitFor([&] { return logged("permissions: ") || logged("alert: "); }, x11test::startMs));
    // What it puts up then (an alert, perhaps) has come once its windows stay as they are.
    x11test::settled([&] { return titles(stacking(app.processId())); }, 1000);
    // The user clicks the agents window, which stands in for the tray without one.
    const QString agents = HubRules::windowTitle, history = QStringLiteral("Claude History");
    quint32 agentsWindow = 0;
    x11test::waitFor([&] {
        for (quint32 w : stacking(app.processId()))
            if (x().title(w) == agents)
                agentsWindow = w;
        return agentsWindow != 0;
    });
    ASSERT_TRUE(agentsWindow) << titles(stacking(app.processId())).join(", ").toStdString();
    x().sendClientMessage(agentsWindow, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
    x().flush();
    ASSERT_TRUE(x11test::waitFor([&] { return activeTitle() == agents; }));
    auto later = [&] {
        QProcess launch;
        launch.setProcessEnvironment(env);
        launch.start(support::bundle("/bin/zephle"), {"--history"});
        ASSERT_TRUE(launch.waitForFinished(20000));
    };

    later();
    ASSERT_TRUE(x11test::waitFor([&] { return activeTitle() == history; }, 20000)) << "opened";
    // The window manager's word is not the keyboard: the X server's focus is in the window too.
    EXPECT_TRUE(x11test::waitFor([&] { return focusTitle(app.processId()) == history; }))
        << "opened: " << focusTitle(app.processId()).toStdString();
    later();
    ASSERT_TRUE(x11test::waitFor([&] { return activeTitle() == agents; }, 20000)) << "closed";
    later();
    EXPECT_TRUE(x11test::waitFor([&] { return activeTitle() == history; }, 20000)) << "opened again";
    // Once the window manager and the app have settled, it is above the agents window.
    const auto [order, active, focus] = x11test::settled(
        [&] { return std::tuple(titles(stacking(app.processId())), activeTitle(), focusTitle(app.processId())); },
        1000);
    EXPECT_GT(order.indexOf(history), order.indexOf(agents)) << order.join(" < ").toStdString();
    EXPECT_EQ(active, history);
    EXPECT_EQ(focus, history);

    ::kill(pid_t(app.processId()), SIGTERM);
    if (!app.waitForFinished(10000))
        app.kill();
}
