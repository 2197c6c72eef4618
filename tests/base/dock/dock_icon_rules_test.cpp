// The floating icon's marks, glow and pulse as rules.
#include "base/dock/dock_icon_rules.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

using Phase = DockVoiceAgent::Phase;
using DockIconRules::Badge;

// DockIconRules holds the floating icon's rules as plain functions: badge and count text from the
// unread count, glow and pulse from the voice phase, measures from the icon's size. The pulse
// depends only on the phase and the time passed in, so the tests can sample it without a running
// clock.
TEST(DockIconRules, TheCountGoesBeforeTheWorkingMark)
{
    // Any unread count outranks the working mark. 99 is the last number written out; from 100 the
    // text is 99+. The text for zero is still 0, although no badge shows it.
    const struct {
        qint64 unread;
        bool working;
        Badge badge;
        QString text;
    } cases[] = {
        {0, false, Badge::none, "0"},     {0, true, Badge::working, "0"},  {1, false, Badge::count, "1"},
        {3, true, Badge::count, "3"},     {99, false, Badge::count, "99"}, {100, false, Badge::count, "99+"},
        {250, true, Badge::count, "99+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DockIconRules::badge(c.unread, c.working), c.badge) << c.unread << c.working;
        EXPECT_EQ(DockIconRules::countText(c.unread), c.text) << c.unread;
    }
}

TEST(DockIconRules, GlowAndSizesFollowThePhaseAndTheSide)
{
    const QColor red(Qt::red), purple(128, 0, 128), accent(0, 122, 255);
    // An idle phase gives no colour at all, not a transparent one.
    EXPECT_FALSE(DockIconRules::glow(Phase::idle, red, purple, accent));
    const struct {
        Phase phase;
        QColor color;
    } cases[] = {{Phase::listening, red}, {Phase::thinking, purple}, {Phase::speaking, accent}};
    for (const auto& c : cases) {
        const auto g = DockIconRules::glow(c.phase, red, purple, accent);
        // The colour is dereferenced below, so a missing one must end the test here.
        ASSERT_TRUE(g);
        // The value from rgb() ignores transparency, which is why alpha is checked separately and
        // with a tolerance.
        EXPECT_EQ(g->rgb(), c.color.rgb());
        EXPECT_NEAR(g->alphaF(), 0.9, 0.01);
    }
    // At 64 points the count is set at 12.8, the badge at least 20.48 square, moved 1.28.
    const auto m = DockIconRules::metrics(64);
    // These are shares of the icon's side: 0.2, 0.32 and 0.02 of 64.
    EXPECT_DOUBLE_EQ(m.fontSize, 12.8);
    EXPECT_DOUBLE_EQ(m.minSide, 20.48);
    EXPECT_DOUBLE_EQ(m.offset, 1.28);
    EXPECT_DOUBLE_EQ(m.cornerRadius, 0.22 * 64);
}

TEST(DockIconRules, ThePulseSwingsBetween100And106PercentAtThePhasesPace)
{
    EXPECT_EQ(DockIconRules::scale(Phase::idle, 12345.6), 1.0);
    for (Phase p : {Phase::listening, Phase::thinking, Phase::speaking}) {
        const double period = DockIconRules::period(p);
        // Both start outside the range of 1 to 1.06, so the first sample replaces them.
        double lo = 2, hi = 0;
        // The 400 samples cover one full period, close enough together for the tolerance to absorb
        // a peak that falls between two of them.
        for (int i = 0; i < 400; ++i) {
            const double s = DockIconRules::scale(p, 1000 + period * i / 400.0);
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        EXPECT_NEAR(lo, 1.0, 1e-3);
        EXPECT_NEAR(hi, 1.06, 1e-3);
        // One period later the pulse is where it was.
        EXPECT_NEAR(DockIconRules::scale(p, 77.7), DockIconRules::scale(p, 77.7 + period), 1e-9);
    }
    EXPECT_EQ(DockIconRules::period(Phase::listening), 1.2);
    EXPECT_EQ(DockIconRules::period(Phase::thinking), 2.4);
    EXPECT_EQ(DockIconRules::period(Phase::speaking), 1.8);
    // Absolute time from 1 January 2001, so every pulse with the same phase beats in step.
    const QDateTime ref(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(DockIconRules::referenceSeconds(ref.toMSecsSinceEpoch()), 0);
    // The input is in milliseconds and the result in seconds, with the fraction kept.
    EXPECT_EQ(DockIconRules::referenceSeconds(ref.toMSecsSinceEpoch() + 1500), 1.5);
}
