/*
 * Drives permission tracking against a simulated system whose grants and clock the tests move by
 * hand. A changed grant stays unseen until a check runs, whether from the poll, an activation or a
 * fix request; that check then updates the cached state, emits signals and tells the highlighter.
 * The poll lives while either permission is missing and ends once both are granted. Each
 * environment is declared before the object that borrows its dependencies, so it is destroyed
 * after it. The last tests cover the static helpers that build the reset command and relaunch the
 * program.
 */
#include "guard_env.h"

#include "base/guard/access.h"
#include "platform/privacy.h"
#include "platform/processes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using platform::Privacy;
using platform::PrivacyPane;
using platform::sim::Answer;
using platform::sim::Permission;

namespace {
// Both addresses come from the same platform function, so the expected panes below follow it if
// its format changes.
const QString accessibilityPane = Privacy::paneURL(PrivacyPane::accessibility);
const QString screenPane = Privacy::paneURL(PrivacyPane::screenCapture);
} // namespace

TEST(Permissions, BothGrantedAtStartRunsNothing)
{
    GuardEnv env;
    env.grant(Permission::accessibility);
    env.grant(Permission::screen);
    Permissions p(env.deps());
    EXPECT_TRUE(p.accessibility());
    EXPECT_TRUE(p.screen());
    EXPECT_FALSE(p.polling());
    // An empty scheduler is the stronger check: it would also reveal a timer left behind while
    // polling() reports false.
    EXPECT_EQ(env.scheduler.pending(), 0u);
    EXPECT_TRUE(env.log.isEmpty());
    // The highlighter installs itself through the trust gate; the watcher leaves it alone.
    EXPECT_EQ(env.highlighter.installs, 0);
    EXPECT_TRUE(env.highlighter.canCapture.isEmpty());
}

TEST(Permissions, PollsEveryThreeSecondsWhileOneIsMissing)
{
    GuardEnv env;
    env.grant(Permission::accessibility);
    Permissions p(env.deps());
    EXPECT_TRUE(p.polling());
    EXPECT_EQ(env.scheduler.pending(), 1u); // one poll, however many checks ran

    // The constructor may read the permissions itself, so later counts are measured from this
    // baseline. The 2999 and 1 steps then pin the interval to exactly 3000 ms.
    const int before = env.privacy.reads();
    env.scheduler.advance(2999);
    EXPECT_EQ(env.privacy.reads(), before);
    env.scheduler.advance(1);
    EXPECT_EQ(env.privacy.reads(), before + 2); // trust and screen, once each
    // Three more polls with two reads each add 6 to the earlier 2, giving 8.
    env.scheduler.advance(3000 * 3);
    EXPECT_EQ(env.privacy.reads(), before + 8);

    // Extra checks (activations, the diagnostic) do not start a second poll.
    p.check();
    p.check();
    EXPECT_EQ(env.scheduler.pending(), 1u);
    EXPECT_TRUE(env.log.isEmpty());
}

TEST(Permissions, TrustArrivingLogsInstallsAndKeepsPollingForScreen)
{
    GuardEnv env;
    Permissions p(env.deps());
    // The spy attaches after construction, so it cannot see a signal from the constructor; the
    // empty log checks that the start is quiet.
    QSignalSpy changed(&p, &Permissions::accessibilityChanged);
    EXPECT_TRUE(env.log.isEmpty()); // starting untrusted is no change

    // Granting between polls separates the grant from its discovery: 1000 + 1999 leaves the clock
    // at 2999, one step short of the poll.
    env.scheduler.advance(1000);
    env.grant(Permission::accessibility); // the user flips the switch in System Settings
    env.scheduler.advance(1999);
    EXPECT_FALSE(p.accessibility());
    env.scheduler.advance(1); // the poll at 3.0 s sees it
    EXPECT_TRUE(p.accessibility());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(env.log, QStringList{"permissions: Accessibility on"});
    EXPECT_EQ(env.highlighter.installs, 1);
    // Screen recording is still missing.
    EXPECT_TRUE(p.polling());

    // Three further polls find trust unchanged, so neither the log line nor the install may
    // repeat.
    env.scheduler.advance(9000);
    EXPECT_EQ(env.log.size(), 1);
    EXPECT_EQ(env.highlighter.installs, 1);
}

TEST(Permissions, RevokedTrustLogsOffAndInstallsNothing)
{
    GuardEnv env;
    env.grant(Permission::accessibility);
    env.grant(Permission::screen);
    Permissions p(env.deps());
    ASSERT_FALSE(p.polling());

    env.grant(Permission::accessibility, false);
    // No poll runs while both were granted: the next activation notices.
    env.scheduler.advance(10000);
    // The accessor returns the cached answer, not a live read, so it still says true after the
    // revocation.
    EXPECT_TRUE(p.accessibility());
    // The hook must be set before it can be called, so this stops the test rather than merely
    // recording a failure.
    ASSERT_TRUE(env.activate);
    env.activate();
    EXPECT_FALSE(p.accessibility());
    EXPECT_EQ(env.log, QStringList{"permissions: Accessibility off"});
    EXPECT_EQ(env.highlighter.installs, 0);
    EXPECT_TRUE(p.polling());

    // Losing trust restarted the poll, so the renewed grant is found without another activation.
    env.grant(Permission::accessibility);
    env.scheduler.advance(3000);
    EXPECT_EQ(env.log, (QStringList{"permissions: Accessibility off", "permissions: Accessibility on"}));
    EXPECT_EQ(env.highlighter.installs, 1);
    EXPECT_FALSE(p.polling());
}

TEST(Permissions, ScreenChangesSetCanCaptureWithoutALogLine)
{
    GuardEnv env;
    env.grant(Permission::accessibility);
    Permissions p(env.deps());
    QSignalSpy changed(&p, &Permissions::screenChanged);

    env.grant(Permission::screen);
    env.scheduler.advance(3000);
    EXPECT_TRUE(p.screen());
    EXPECT_EQ(changed.count(), 1);
    // The list records every value passed on, so one entry also proves that the highlighter was
    // not told twice.
    EXPECT_EQ(env.highlighter.canCapture, QList<bool>{true});
    EXPECT_TRUE(env.log.isEmpty());
    EXPECT_FALSE(p.polling()); // both granted: the poll is gone
    EXPECT_EQ(env.scheduler.pending(), 0u);
}

TEST(Permissions, LogUsesThePermissionNameOfTheMoment)
{
    GuardEnv env;
    Permissions::Deps d = env.deps();
    // Captured by reference, so changing it later changes the name the next log line gets. Screen
    // recording stays missing throughout, which keeps the poll alive to notice the second change.
    int major = 26;
    d.permissionName = [&] { return Access::permissionNameFor(major); };
    Permissions p(std::move(d));
    env.grant(Permission::accessibility);
    env.scheduler.advance(3000);
    major = 27;
    env.grant(Permission::accessibility, false);
    env.scheduler.advance(3000);
    EXPECT_EQ(env.log,
              (QStringList{"permissions: Accessibility on", "permissions: Device Control and Data Access off"}));
}

TEST(Permissions, WorksWithoutAHighlighterYet)
{
    GuardEnv env;
    Permissions::Deps d = env.deps();
    // Both grants land in the same poll, so the missing highlighter is met on the trust path and
    // on the screen path. The single log line is the one for accessibility.
    d.highlighter = [] { return nullptr; };
    Permissions p(std::move(d));
    env.grant(Permission::accessibility);
    env.grant(Permission::screen);
    env.scheduler.advance(3000);
    EXPECT_TRUE(p.accessibility());
    EXPECT_TRUE(p.screen());
    EXPECT_EQ(env.log.size(), 1);
}

TEST(Permissions, FixAsksForTheRightPermission)
{
    const struct {
        const char* name;
        bool trusted, screen;
        // With nothing named, fix picks the first missing permission, accessibility before screen,
        // and asks for one per call.
        std::optional<Permissions::Which> which;
        QStringList requests, panes;
    } cases[] = {
        {"both missing, none named", false, false, std::nullopt, {"accessibility prompt"}, {accessibilityPane}},
        {"only screen missing", true, false, std::nullopt, {"screen"}, {screenPane}},
        {"nothing missing", true, true, std::nullopt, {}, {}},
        // Named permissions are asked for even when granted.
        {"screen named while granted", true, true, Permissions::Which::screen, {"screen"}, {screenPane}},
        {"accessibility named",
         false,
         true,
         Permissions::Which::accessibility,
         {"accessibility prompt"},
         {accessibilityPane}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh environment per row keeps recorded requests and panes from leaking into the
        // next.
        GuardEnv env;
        env.grant(Permission::accessibility, c.trusted);
        env.grant(Permission::screen, c.screen);
        Permissions p(env.deps());
        QSignalSpy sent(&p, &Permissions::sentToSettingsChanged);
        p.fix(c.which);
        EXPECT_EQ(env.privacy.requests(), c.requests);
        EXPECT_EQ(env.privacy.openedPanes(), c.panes);
        // The sent flag and its signal follow whether a pane was opened, so the row with nothing
        // missing expects false and no signal.
        EXPECT_EQ(p.sentToSettings(), !c.panes.isEmpty());
        EXPECT_EQ(sent.count(), c.panes.isEmpty() ? 0 : 1);
    }
}

TEST(Permissions, FixChecksAfterTheRequest)
{
    GuardEnv env;
    env.grant(Permission::accessibility);
    // The answer is queued before fix makes the request, and the clock never advances, so the new
    // state can't come from a poll.
    env.privacy.answer(Permission::screen, {Answer::grant});
    Permissions p(env.deps());
    p.fix(std::nullopt);
    // The platform answered at once, and the check that follows publishes it.
    EXPECT_TRUE(p.screen());
    EXPECT_EQ(env.highlighter.canCapture, QList<bool>{true});
    EXPECT_FALSE(p.polling());
}

TEST(Permissions, DelayedGrantLandsAtTheNextPoll)
{
    GuardEnv env;
    env.grant(Permission::screen);
    // The delay is in seconds while the scheduler counts milliseconds. Screen is already granted,
    // so accessibility alone keeps the poll running.
    env.privacy.answer(Permission::accessibility, {Answer::grantAfter, 4.0});
    Permissions p(env.deps());
    p.fix(Permissions::Which::accessibility);
    env.scheduler.advance(3000);
    EXPECT_FALSE(p.accessibility()); // the user is still on the way
    env.scheduler.advance(3000);     // granted at 4.0 s, seen by the poll at 6.0 s
    EXPECT_TRUE(p.accessibility());
    EXPECT_EQ(env.log, QStringList{"permissions: Accessibility on"});
    EXPECT_FALSE(p.polling());
}

TEST(Permissions, ResetCommandNamesThisBuildsEntry)
{
    const struct {
        // An identifier that is present wins over the edition: the second row's differs from the
        // one its edition falls back to.
        std::optional<QString> id;
        Flavor edition;
        const char* command;
    } cases[] = {
        {QStringLiteral("com.corvane.mossby"), Flavor::mossby, "tccutil reset Accessibility com.corvane.mossby"},
        {QStringLiteral("dev.zephle-lab.Zephle"), Flavor::hobbet, "tccutil reset Accessibility dev.zephle-lab.Zephle"},
        // Without an identifier the edition's own stands in, never another edition's.
        {std::nullopt, Flavor::mossby, "tccutil reset Accessibility com.corvane.mossby"},
        {std::nullopt, Flavor::hobbet, "tccutil reset Accessibility com.corvane.hobbet"},
        {QString(), Flavor::lumora, "tccutil reset Accessibility com.ferngate.lumora"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Permissions::resetCommandFor(c.id, c.edition), QString::fromLatin1(c.command));
}

namespace {
struct RecordedProcesses : platform::Processes {
    // Mutable because the overridden method is const yet has to record its calls.
    mutable QStringList relaunched;
    bool starts = true;
    bool relaunch(const QString& executable) const override
    {
        // Recorded before the result is returned, so a failed start still counts as an attempt.
        relaunched << executable;
        return starts;
    }
};
} // namespace

TEST(Permissions, ReopenRelaunchesThenQuitsEvenWhenTheShellFails)
{
    for (bool starts : {true, false}) {
        RecordedProcesses processes;
        processes.starts = starts;
        QStringList order;
        // The quit callback writes down what had been relaunched by the time it ran. Quitting
        // first would leave a bare "quit:", so the path after the colon proves the order.
        Permissions::reopen(processes, "/opt/Zephle/bin/zephle",
                            [&] { order << "quit:" + processes.relaunched.join(","); });
        EXPECT_EQ(processes.relaunched, QStringList{"/opt/Zephle/bin/zephle"});
        EXPECT_EQ(order, QStringList{"quit:/opt/Zephle/bin/zephle"});
    }
}
