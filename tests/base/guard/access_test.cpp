/*
 * Checks that work needing the accessibility permission is held back until the permission is
 * there, then run once and in order. A TrustGate runs work at once when trusted; otherwise it
 * queues the work and polls through the scheduler. GuardEnv supplies the simulated privacy
 * provider and a manual clock, so time moves only when a test calls advance(). Access holds one
 * gate for the process and names the permission by system version.
 */
#include "guard_env.h"

#include "base/guard/access.h"

#include <gtest/gtest.h>

using platform::sim::Permission;

TEST(TrustGate, RunsAtOnceWhenTrusted)
{
    GuardEnv env;
    env.grant(Permission::accessibility);
    TrustGate gate(env.privacy, env.scheduler);
    int ran = 0;
    gate.whenTrusted([&] { ++ran; });
    EXPECT_EQ(ran, 1); // before whenTrusted returned
    EXPECT_FALSE(gate.waiting());
    EXPECT_EQ(gate.pendingCount(), 0);
    // With nothing waiting, no poll may be left on the scheduler.
    EXPECT_EQ(env.scheduler.pending(), 0u);
}

TEST(TrustGate, QueuedWorkRunsOnceInOrderWhenTrustArrives)
{
    GuardEnv env;
    TrustGate gate(env.privacy, env.scheduler);
    QStringList ran;
    for (const char* name : {"expander", "highlighter", "hotkey"})
        gate.whenTrusted([&ran, name] { ran << name; });
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(gate.pendingCount(), 3);
    EXPECT_EQ(env.scheduler.pending(), 1u); // one 2.0 s poll for all three

    env.scheduler.advance(2000 * 5); // ticks while untrusted do nothing
    EXPECT_TRUE(ran.isEmpty());
    env.grant(Permission::accessibility);
    // The poll began at 0 and has ticked at 2000, 4000 and so on up to 10000. The grant comes just
    // after that tick and is noticed at 12000, so 11999 is still too early.
    env.scheduler.advance(1999);
    EXPECT_TRUE(ran.isEmpty());
    env.scheduler.advance(1);
    EXPECT_EQ(ran, (QStringList{"expander", "highlighter", "hotkey"}));
    EXPECT_FALSE(gate.waiting());
    EXPECT_EQ(gate.pendingCount(), 0);
    EXPECT_EQ(env.scheduler.pending(), 0u);

    // Revoked and granted again: work that ran is gone.
    env.grant(Permission::accessibility, false);
    env.scheduler.advance(4000);
    env.grant(Permission::accessibility);
    env.scheduler.advance(4000);
    EXPECT_EQ(ran.size(), 3);
}

TEST(TrustGate, WorkQueuedDuringTheReleaseRunsAtOnce)
{
    GuardEnv env;
    TrustGate gate(env.privacy, env.scheduler);
    QStringList ran;
    gate.whenTrusted([&] {
        ran << "first";
        // Trust already holds while the queue is being released, so this runs inside "first" and
        // gets ahead of "second", which was queued before it.
        gate.whenTrusted([&] { ran << "nested"; });
    });
    gate.whenTrusted([&] { ran << "second"; });
    env.grant(Permission::accessibility);
    env.scheduler.advance(2000);
    EXPECT_EQ(ran, (QStringList{"first", "nested", "second"}));
    EXPECT_EQ(gate.pendingCount(), 0);
    EXPECT_FALSE(gate.waiting());
}

TEST(TrustGate, DelayedGrantFromTheUserReleasesTheQueue)
{
    GuardEnv env;
    env.privacy.answer(Permission::accessibility, {platform::sim::Answer::grantAfter, 5.0});
    TrustGate gate(env.privacy, env.scheduler);
    int ran = 0;
    gate.whenTrusted([&] { ++ran; });
    env.privacy.requestTrust(true);
    env.scheduler.advance(4000);
    EXPECT_EQ(ran, 0);
    env.scheduler.advance(2000); // granted at 5.0 s, released by the tick at 6.0 s
    EXPECT_EQ(ran, 1);
}

TEST(Access, ProcessGateIsReplaceable)
{
    GuardEnv env;
    Access::useGate(std::make_unique<TrustGate>(env.privacy, env.scheduler));
    int ran = 0;
    Access::whenTrusted([&] { ++ran; });
    EXPECT_EQ(Access::gate().pendingCount(), 1);
    env.grant(Permission::accessibility);
    env.scheduler.advance(TrustGate::pollMs);
    EXPECT_EQ(ran, 1);
    // The gate works with env's provider and scheduler, which end with this test, so it has to
    // leave the process-wide slot first.
    Access::useGate(nullptr);
}

TEST(Access, PermissionNameFollowsTheMajorVersion)
{
    const struct {
        int major;
        const char* name;
    } cases[] = {
        {14, "Accessibility"},
        {26, "Accessibility"},
        {27, "Device Control and Data Access"},
        {30, "Device Control and Data Access"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Access::permissionNameFor(c.major), QString::fromLatin1(c.name));
        // The lambda refers to the loop's c, so it must be replaced or cleared before the version
        // is read again after the loop.
        Access::setOsMajorVersion([&] { return c.major; });
        EXPECT_EQ(Access::permissionName(), QString::fromLatin1(c.name)); // read at each use
    }
    Access::setOsMajorVersion({});
    // Linux counts as macOS 14.
    EXPECT_EQ(Access::osMajorVersion(), 14);
    EXPECT_EQ(Access::permissionName(), QStringLiteral("Accessibility"));
}
