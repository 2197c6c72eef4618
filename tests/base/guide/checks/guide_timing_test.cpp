// The guide's timing check over the simulated desktop, with the look's run played by hand on a
// manual clock: the goal goes in after the warm-up's 25 s when the warm agent never gets ready,
// the instant ring, first step and all steps are counted from the goal, a look still streaming
// after 60 s is reported as it stands, an answer without steps leaves the line's end empty, and
// an app that does not run is said in two words.
#include "base/guide/checks/guide_timing.h"
#include "base/guide/guide_session_rig.h"
#include "support/timing_line.h"

using namespace guidesession;

namespace {

// One streamed text piece of the agent's answer, as the engine writes it to the stream file.
QByteArray piece(const QString& text)
{
    const QJsonObject delta{{"type", "text_delta"}, {"text", text}};
    const QJsonObject event{{"type", "content_block_delta"}, {"index", 0}, {"delta", delta}};
    return QJsonDocument(QJsonObject{{"type", "stream_event"}, {"event", event}}).toJson(QJsonDocument::Compact) + '\n';
}

// The check over a replayed session: each slice of its wait lets the readings come back from
// their worker, plays what the run writes by then, and moves the manual clock on.
struct TimingRig {
    ReplayRig r;
    QStringList printed;
    std::optional<qint64> launchedAt;
    int slices = 0;
    // What the run writes to its stream file, at milliseconds after its launch.
    QList<std::pair<qint64, QByteArray>> plays;
    // The run's answer and when it ends; never when none.
    std::optional<std::pair<qint64, QByteArray>> ending;

    // The check itself turns the dry run on.
    TimingRig() { r.driver->setDryRun(false); }

    Guide::GuideTiming::Deps deps()
    {
        Guide::GuideTiming::Deps d;
        d.driver = r.driver.get();
        d.screen = r.screen.get();
        d.warm = r.warm.get();
        d.running = [this](const QString& bundle) { return r.rig.scene.desktop->workspace().runningApps(bundle); };
        d.print = [this](const QString& line) { printed << line; };
        d.wait = [this](int ms) { wait(ms); };
        d.nowMs = [this] { return r.clock.nowMs(); };
        return d;
    }

    void wait(int ms)
    {
        ++slices;
        if (!r.driver->pre())
            r.rig.waitFor([&] { return r.driver->pre().has_value(); });
        // The look's own reading of the window, then its request.
        if (r.state().phase != GuideState::Phase::asking && r.launched.isEmpty())
            r.rig.waitFor([&] { return !r.launched.isEmpty(); });
        if (!r.launched.isEmpty() && !launchedAt) {
            launchedAt = r.clock.nowMs();
            QDir().mkpath(r.dir());
            r.write("status", "working");
            r.events.setFileName(r.dir() + "/events.jsonl");
            r.events.open(QIODevice::WriteOnly);
        }
        if (launchedAt) {
            const qint64 in = r.clock.nowMs() - *launchedAt;
            while (!plays.isEmpty() && plays.first().first <= in) {
                r.events.write(plays.takeFirst().second);
                r.events.flush();
            }
            if (ending && ending->first <= in) {
                r.write("result.md", ending->second);
                r.write("status", "done");
                ending.reset();
            }
        }
        r.scheduler.advance(ms);
    }
};

const QByteArray clickOpen = "{\"say\": \"Click Open\", \"target\": 2, \"do\": \"click\"}\n";
const QByteArray clickExport = "{\"say\": \"Click the Export button\", \"target\": 42}\n";

} // namespace

TEST(GuideTiming, WithoutAWarmAgentTheGoalGoesInAfterTheWarmUpAndTheTimesGrowFromTheGoal)
{
    TimingRig t;
    t.plays = {{1000, piece(QString::fromUtf8(clickOpen))}, {1500, piece(QString::fromUtf8(clickExport))}};
    t.ending = {{2000, clickOpen + clickExport + "{\"after\": \"Exported.\", \"done\": true}"}};
    const qint64 opened = t.r.clock.nowMs();
    Guide::GuideTiming::run("com.example.reports", "Click the Open button", t.deps());

    EXPECT_TRUE(t.r.driver->dryRun());
    EXPECT_TRUE(t.r.rig.logged("guide: open for Reports"));
    ASSERT_TRUE(t.launchedAt);
    EXPECT_EQ(*t.launchedAt - opened, Guide::GuideTiming::warmUpMs) << "the warm agent never got ready";
    EXPECT_TRUE(t.r.rig.logged("guide: instant ring on \"Open\"")) << qPrintable(t.r.rig.log.join('\n'));
    ASSERT_EQ(t.printed.size(), 1) << qPrintable(t.printed.join('\n'));
    const std::optional<timing::Line> line = timing::parse(t.printed.first());
    ASSERT_TRUE(line) << qPrintable(t.printed.first());
    EXPECT_EQ(line->goal, "Click the Open button");
    EXPECT_EQ(line->steps, "1 Click Open | 2 Click the Export button (no ring)");
    ASSERT_TRUE(line->instant);
    ASSERT_TRUE(line->first);
    // The clock is the test's: the ring came with the look's first slice, the first step once
    // the run had written it a second in, all of them once the run ended two seconds in.
    EXPECT_LE(*line->instant, 0.05);
    EXPECT_LE(*line->instant, *line->first);
    EXPECT_GE(*line->first, 1.0);
    EXPECT_LT(*line->first, 1.5);
    EXPECT_GE(line->all, 2.0);
    EXPECT_LT(line->all, 3.0);
    EXPECT_FALSE(t.r.state().streaming);
}

// On a loaded machine the stream may be written out whole before it is read: steps that come
// with the answer, none streamed, are first seen then, not never.
TEST(GuideTiming, StepsThatComeWholeWithTheAnswerAreTheFirstStepsTime)
{
    TimingRig t;
    t.ending = {{2000, clickOpen + clickExport + "{\"after\": \"Exported.\", \"done\": true}"}};
    Guide::GuideTiming::run("com.example.reports", "Click the Open button", t.deps());

    ASSERT_EQ(t.printed.size(), 1) << qPrintable(t.r.rig.log.join('\n'));
    const std::optional<timing::Line> line = timing::parse(t.printed.first());
    ASSERT_TRUE(line) << qPrintable(t.printed.first());
    EXPECT_EQ(line->steps, "1 Click Open | 2 Click the Export button (no ring)");
    ASSERT_TRUE(line->first) << qPrintable(t.printed.first());
    EXPECT_GE(*line->first, 2.0);
    EXPECT_LE(*line->first, line->all);
}

TEST(GuideTiming, ALookStillStreamingAfterAMinuteIsReportedAsItStands)
{
    TimingRig t;
    t.plays = {{500, piece(QString::fromUtf8(clickOpen))}};
    Guide::GuideTiming::run("com.example.reports", "Get to the weekly report", t.deps());

    ASSERT_EQ(t.printed.size(), 1) << qPrintable(t.r.rig.log.join('\n'));
    const std::optional<timing::Line> line = timing::parse(t.printed.first());
    ASSERT_TRUE(line) << qPrintable(t.printed.first());
    EXPECT_EQ(line->steps, "1 Click Open");
    EXPECT_FALSE(line->instant) << "that goal names no one control";
    ASSERT_TRUE(line->first);
    EXPECT_GE(*line->first, 0.5);
    EXPECT_LT(*line->first, 1.0);
    EXPECT_GE(line->all, Guide::GuideTiming::lookMs / 1000.0);
    EXPECT_LT(line->all, Guide::GuideTiming::lookMs / 1000.0 + 0.1);
    EXPECT_TRUE(t.r.state().streaming) << "the run had not ended";
}

TEST(GuideTiming, AnAnswerWithoutStepsEndsTheLineAfterItsTimes)
{
    TimingRig t;
    t.ending = {{300, "I cannot see that app on the screen."}};
    Guide::GuideTiming::run("com.example.reports", "Get to the weekly report", t.deps());

    ASSERT_EQ(t.printed.size(), 1) << qPrintable(t.r.rig.log.join('\n'));
    EXPECT_TRUE(t.printed.first().endsWith(": ")) << qPrintable(t.printed.first());
    const std::optional<timing::Line> line = timing::parse(t.printed.first());
    ASSERT_TRUE(line) << qPrintable(t.printed.first());
    EXPECT_FALSE(line->instant);
    EXPECT_FALSE(line->first);
    EXPECT_GE(line->all, 0.3);
    EXPECT_LT(line->all, 1.0);
    EXPECT_EQ(line->steps, "");
    EXPECT_EQ(t.r.state().phase, GuideState::Phase::failed);
}

TEST(GuideTiming, AnAppThatDoesNotRunIsSaidAndTheGuideStaysShut)
{
    TimingRig t;
    Guide::GuideTiming::run("com.example.none", "Click the Open button", t.deps());
    EXPECT_EQ(t.printed, QStringList{"not running"});
    EXPECT_EQ(t.slices, 0);
    EXPECT_FALSE(t.r.rig.logged("guide: open for")) << qPrintable(t.r.rig.log.join('\n'));
    EXPECT_FALSE(t.r.driver->dryRun());
}

TEST(GuideTiming, TheLineSaysEachTimeInSecondsOrNoneAndEachStepWithItsNumber)
{
    EXPECT_EQ(Guide::GuideTiming::seconds(std::nullopt), "none");
    EXPECT_EQ(Guide::GuideTiming::seconds(0), "0.00 s");
    EXPECT_EQ(Guide::GuideTiming::seconds(1234), "1.23 s");
    EXPECT_EQ(Guide::GuideTiming::seconds(1999), "2.00 s");
    EXPECT_EQ(Guide::GuideTiming::seconds(60'040), "60.04 s");

    GuideStep ringed;
    ringed.id = 3;
    ringed.say = "Click Open";
    ringed.target = platform::AxRect{120, 160, 80, 30};
    GuideStep loose;
    loose.id = 4;
    loose.say = "Click the Export button";
    EXPECT_EQ(Guide::GuideTiming::line("Open it", {40, std::nullopt, 2500}, {ringed, loose}),
              "Open it: instant ring 0.04 s, first step none, all 2.50 s: 3 Click Open | 4 Click the Export button "
              "(no ring)");
    EXPECT_EQ(Guide::GuideTiming::line("Open it", {std::nullopt, 1200, 3400}, {}),
              "Open it: instant ring none, first step 1.20 s, all 3.40 s: ");
}
