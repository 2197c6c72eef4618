// The Dock overlay's developer modes on the real binary over a simulated desktop: the float
// and order checks, the timing, "--dock-open", and the checks without an overlay.
#include "app/app_process.h"

#include "platform/defaults.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
// Each test launches the real binary in a sandbox home of its own, with the desktop simulated from
// this scene, and judges it by exit status, printed lines and stored settings. Settings go in
// through a Defaults made before the launch and are read back through a new one afterwards, so
// what is compared comes from the settings file and not from an object the test kept.
QString scene() { return support::fixture("/scenes/dock_claude.json"); }

struct DockBox : AppSandbox {
    QProcessEnvironment simEnv() const
    {
        QProcessEnvironment e = env();
        e.insert("ZEPHLE_DESKTOP", "sim:" + scene());
        return e;
    }
    // The app's own settings, as the app keeps them under this home.
    std::unique_ptr<platform::Defaults> settings() const
    {
        const QString file = platform::Defaults::fileFor(home() + "/.config", AppSandbox::bundleId());
        return std::make_unique<platform::Defaults>(AppSandbox::bundleId(), file);
    }
};

const QStringList checkKeys{"overlayAnchor", "dock.anchor", "dock.expanded",
                            "overlay.icon",  "overlay.pin", "overlay.pinOffset"};
// A key with no value is left out, not stored as null, so a key that a run adds makes two
// snapshots differ just as a changed value does.
QVariantMap snapshot(const platform::Defaults& d)
{
    QVariantMap out;
    for (const QString& key : checkKeys)
        if (const auto v = d.object(key))
            out.insert(key, *v);
    return out;
}
} // namespace

TEST(DockModes, TheFloatCheckPassesAndLeavesTheSettingsAsTheyWere)
{
    DockBox box;
    {
        auto s = box.settings();
        s->set("overlayAnchor", QStringLiteral("{1300, 640}"));
        s->set("dock.anchor", QStringLiteral("{1100, 600}"));
        s->set("overlay.pinOffset", QStringLiteral("{42, -30}"));
    }
    const QVariantMap before = snapshot(*box.settings());
    const AppSandbox::Ended e = box.run({"--float-check"}, 30000, box.simEnv());
    EXPECT_EQ(e.status, 0) << e.out.constData() << e.err.constData();
    EXPECT_TRUE(e.out.contains("PASS first open: beside the icon  (icon x 1236\u20261300")) << e.out.constData();
    EXPECT_TRUE(e.out.contains("PASS an off-screen dock place is brought in and saved")) << e.out.constData();
    EXPECT_TRUE(e.out.endsWith("all passed\n")) << e.out.constData();
    EXPECT_EQ(snapshot(*box.settings()), before);
}

TEST(DockModes, TheOrderCheckKeepsTheEnhanceWindowAndTheDockInTurn)
{
    DockBox box;
    const AppSandbox::Ended e = box.run({"--order-check"}, 30000, box.simEnv());
    EXPECT_EQ(e.status, 0) << e.out.constData();
    // Both are at level 3, so the level alone can't put Enhance on top; startsWith also requires
    // this to be the first thing printed.
    EXPECT_TRUE(e.out.startsWith("PASS Enhance opens above the dock  (Enhance level 3, dock 3)\n"))
        << e.out.constData();
    EXPECT_TRUE(e.out.contains("PASS a click on the dock: the dock above Enhance")) << e.out.constData();
    EXPECT_TRUE(e.out.endsWith("all passed\n")) << e.out.constData();
}

TEST(DockModes, TimeDockPrintsItsThreeLines)
{
    DockBox box;
    box.settings()->set("dock.expanded", true);
    const AppSandbox::Ended e = box.run({"--time-dock"}, 30000, box.simEnv());
    EXPECT_EQ(e.status, 0) << e.err.constData();
    // Without the multiline option ^ and $ hold the whole output, so an extra line before or after
    // fails.
    static const QRegularExpression lines(
        "^open:  median \\d+\\.\\d ms, worst \\d+\\.\\d ms \\(first \\d+\\.\\d ms\\)\n"
        "close: median \\d+\\.\\d ms, worst \\d+\\.\\d ms \\(first \\d+\\.\\d ms\\)\n"
        "first click taken while another app is in front: true\n$");
    EXPECT_TRUE(lines.match(QString::fromUtf8(e.out)).hasMatch()) << e.out.constData();
    // The user's dock stays open at the next launch.
    EXPECT_EQ(box.settings()->object("dock.expanded"), QVariant(true));
}

TEST(DockModes, DockOpenOpensAClosedDock)
{
    DockBox box;
    // Stored as closed first, so a true read later can only come from the launched app.
    box.settings()->set("dock.expanded", false);
    auto app = box.start({"--dock-open"}, box.simEnv());
    QElapsedTimer t;
    t.start();
    // The app keeps running, so its file is polled every 50 ms; after 30 s the loop gives up and
    // the check below fails with the log.
    while (box.settings()->object("dock.expanded") != QVariant(true) && t.elapsed() < 30000)
        QThread::msleep(50);
    EXPECT_EQ(box.settings()->object("dock.expanded"), QVariant(true)) << box.log().constData();
    EXPECT_EQ(AppSandbox::stop(*app), 0);
}

TEST(DockModes, ChecksBesideARunningCopyHaveNoOverlayAndSaySo)
{
    DockBox box;
    auto first = box.start({}, box.simEnv());
    // Without this wait a check could start before the first copy is up and run as the only one.
    ASSERT_TRUE(box.waitForLog(" starting (")) << box.log().constData();
    for (const char* flag : {"--float-check", "--order-check"}) {
        const AppSandbox::Ended e = box.run({flag}, 30000, box.simEnv());
        EXPECT_EQ(e.status, 1) << flag;
        EXPECT_EQ(e.out, "FAIL no overlay\n") << flag;
    }
    EXPECT_EQ(AppSandbox::stop(*first), 0);
}
