// What the guide sees, over a simulated desktop of two screens: the app before ours, its
// window and screen, the controls the guide's own reader counts off the GUI thread, the two
// permissions, and the two-second readings only while started.
#include "base/settings/guide_sees.h"
#include "base/guide/guide_screen.h"
#include "base/paste/other_app.h"
#include "platform/desktop.h"
#include "platform/sim/sim_desktop.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

QJsonObject scene(bool trusted)
{
    const QJsonArray notesWindow{QJsonObject{
        {"title", "Groceries"},
        {"frame", QJsonArray{1600, 100, 600, 400}},
        {"elements",
         QJsonArray{
             QJsonObject{{"role", "AXTextField"}, {"description", "Title"}, {"frame", QJsonArray{1620, 140, 300, 24}}},
             QJsonObject{{"role", "AXButton"}, {"title", "Clear"}, {"frame", QJsonArray{1940, 140, 80, 24}}},
             QJsonObject{{"role", "AXButton"}, {"title", "Share"}, {"frame", QJsonArray{2040, 140, 80, 24}}}}}}};
    return QJsonObject{
        {"scene", 1},
        {"screens", QJsonArray{QJsonObject{{"name", "Built-in Display"}, {"frame", QJsonArray{0, 0, 1440, 900}}},
                               QJsonObject{{"name", "Studio Display"}, {"frame", QJsonArray{1440, 0, 2560, 1440}}}}},
        {"permissions", QJsonObject{{"accessibility", trusted}, {"screen", false}}},
        {"apps", QJsonArray{QJsonObject{{"bundle", "com.example.notes"},
                                        {"name", "Notes"},
                                        {"pid", 4401},
                                        {"front", true},
                                        {"windows", notesWindow}},
                            QJsonObject{{"bundle", "com.example.bare"}, {"name", "Bare"}, {"pid", 4402}}}}};
}

struct SeesRig {
    QTemporaryDir dir;
    std::shared_ptr<platform::sim::SimDesktop> sim;
    std::shared_ptr<platform::Desktop> desktop;
    std::unique_ptr<OtherApp> other;
    std::unique_ptr<Guide::GuideScreen> screen;
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    int counts = 0;

    explicit SeesRig(bool trusted)
    {
        QString reason;
        sim = platform::sim::SimDesktop::fromScene(scene(trusted), dir.path(), &reason,
                                                   std::make_shared<platform::sim::RealClock>());
        EXPECT_TRUE(sim) << qPrintable(reason);
        desktop = sim->desktop();
        other = std::make_unique<OtherApp>(desktop->workspace(), desktop->windowList());
        other->start();
        Guide::GuideScreen::Deps g;
        g.desktop = desktop.get();
        g.log = [](const QString&) {};
        screen = std::make_unique<Guide::GuideScreen>(g);
    }
    // A count still reading this desktop on the pool ends before the desktop goes.
    ~SeesRig() { QThreadPool::globalInstance()->waitForDone(10000); }

    GuideSees::Deps deps()
    {
        GuideSees::Deps d;
        d.workspace = &desktop->workspace();
        d.accessibility = &desktop->accessibility();
        d.screens = &desktop->screens();
        d.privacy = &desktop->privacy();
        d.lastOther = [this] { return other->last(); };
        d.topWindowApp = [this] { return other->topWindowApp(); };
        d.count = [this](QObject* context, qint64 pid, std::function<void(int)> done) {
            ++counts;
            screen->read(context, pid, false, std::nullopt, GuideSees::controlLimit,
                         [done = std::move(done)](const Guide::WindowReading& r) { done(int(r.controls.size())); });
        };
        d.scheduler = &scheduler;
        return d;
    }
};

} // namespace

TEST(GuideSees, WithOurWindowInFrontItDescribesTheAppBeforeOnTheScreenItsWindowIsOn)
{
    SeesRig rig(true);
    rig.sim->activateSelf();
    GuideSees sees(rig.deps());
    sees.refresh();
    EXPECT_EQ(sees.app(), "Notes");
    EXPECT_EQ(sees.window(), "Groceries");
    // The window's centre lies on the second display.
    EXPECT_EQ(sees.screen(), "Studio Display, 2560 \u00d7 1440");
    EXPECT_TRUE(sees.trusted());
    EXPECT_FALSE(sees.capture());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sees.controls().has_value(); }, 5000));
    // The guide's reader: the window's three controls and the app's menu-bar items.
    EXPECT_GE(*sees.controls(), 3);
    EXPECT_EQ(rig.counts, 1);
}

TEST(GuideSees, AnAppWithoutAWindowAndMissingTrustSayWhy)
{
    {
        SeesRig rig(true);
        rig.sim->activate("com.example.bare");
        GuideSees sees(rig.deps());
        sees.refresh();
        EXPECT_EQ(sees.app(), "Bare");
        EXPECT_EQ(sees.window(), "No window");
        EXPECT_EQ(sees.screen(), "Built-in Display, 1440 \u00d7 900"); // no frame: the main screen
        // The count reads this desktop off the GUI thread: it ends before the desktop goes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sees.controls().has_value(); }, 5000));
    }
    {
        SeesRig rig(false);
        GuideSees sees(rig.deps());
        sees.refresh();
        EXPECT_EQ(sees.app(), "Notes");
        EXPECT_FALSE(sees.trusted());
        EXPECT_FALSE(sees.controls().has_value());
        EXPECT_EQ(rig.counts, 0); // nothing is counted without trust
    }
}

TEST(GuideSees, ReadsEveryTwoSecondsOnlyWhileStartedAndNeverTwoCountsAtOnce)
{
    SeesRig rig(true);
    GuideSees sees(rig.deps());
    int readings = 0;
    QObject::connect(&sees, &GuideSees::changed, [&readings] { ++readings; });
    sees.start();
    EXPECT_EQ(readings, 1); // one at once
    EXPECT_EQ(sees.app(), "Notes");
    // The count has not come back yet: the next tick leaves it alone.
    rig.scheduler.advance(GuideSees::everyMs);
    EXPECT_EQ(readings, 2);
    EXPECT_EQ(rig.counts, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sees.controls().has_value(); }, 5000));
    // Switching apps shows at the next tick.
    rig.sim->activate("com.example.bare");
    rig.scheduler.advance(GuideSees::everyMs - 1);
    EXPECT_EQ(sees.app(), "Notes");
    rig.scheduler.advance(1);
    EXPECT_EQ(sees.app(), "Bare");
    EXPECT_EQ(rig.counts, 2);
    sees.stop();
    const int before = readings;
    rig.scheduler.advance(10 * GuideSees::everyMs);
    EXPECT_EQ(readings, before);
    EXPECT_FALSE(sees.running());
}
