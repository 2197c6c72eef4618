// The ring windows of the open steps and how each ring is drawn.
#include "base/guide/ring_plan.h"
#include "base/foundation/clock.h"
#include "base/guide/guide_settings.h"
#include "base/guide/guide_state.h"
#include "base/guide/step_copy.h"
#include "platform/defaults.h"
#include "platform/pasteboard.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ring_plan_test {

using K = GuideStep::Kind;
using platform::AxRect;

// Without a target the step has nothing to ring. The text stays unset here, so the copying test
// fills it in itself.
GuideStep step(int id, K kind, std::optional<AxRect> target, bool done = false)
{
    GuideStep s;
    s.id = id;
    s.kind = kind;
    s.target = target;
    s.done = done;
    return s;
}

TEST(RingPlan, OneWindowPerOpenStepWithATargetAndABadgeBesideASharedOne)
{
    const AxRect box{100, 50, 200, 30};
    // Steps 1, 2 and 3 share one box, with step 1 already done; step 5 is open but has no target.
    // Three plans are therefore expected from five steps.
    const QList<GuideStep> steps{step(1, K::click, box, true), step(2, K::click, box), step(3, K::type, box),
                                 step(4, K::see, AxRect{400, 300, 50, 20}), step(5, K::click, std::nullopt)};
    const QList<Guide::RingPlan> plans = Guide::ringPlans(steps, 1000, 22);
    // Flipped into the bottom-left space, grown by 4 and 3 points, then by the pad.
    const platform::NsRect frame{100 - 4 - 22, 920 - 3 - 22, 200 + 8 + 44, 30 + 6 + 44};
    // Of the two open steps on the same box only the later one has its third value set, which
    // moves its badge aside. The fourth value is set for the step that only asks to look.
    EXPECT_EQ(plans, (QList<Guide::RingPlan>{{frame, 2, false, false},
                                             {frame, 3, true, false},
                                             {{400 - 26, 680 - 25, 50 + 52, 20 + 50}, 4, false, true}}))
        << "the done step's twin draws its ring itself";
}

TEST(RingPlan, TheLookFollowsTheSettingsAndFallsBackToARedPulsingRectangle)
{
    QTemporaryDir dir;
    // The file lies in a new temporary folder, so nothing is stored yet and the first look shows
    // the fallbacks.
    platform::Defaults defaults(QStringLiteral("test"), dir.filePath("defaults.json"));
    Guide::RingLook look = Guide::RingLook::from(defaults);
    EXPECT_FALSE(look.circle);
    EXPECT_EQ(look.color, Palette::red());
    EXPECT_TRUE(look.blink);
    EXPECT_EQ(Guide::ringMargin(look.circle), 22);
    defaults.set(GuideSettings::ringShape.key, QStringLiteral("circle"));
    defaults.set(GuideSettings::ringColor.key, QStringLiteral("green"));
    defaults.set(GuideSettings::blink.key, false);
    look = Guide::RingLook::from(defaults);
    EXPECT_TRUE(look.circle);
    EXPECT_EQ(look.color, Palette::green());
    EXPECT_FALSE(look.blink);
    EXPECT_EQ(Guide::ringMargin(look.circle), 44);
    // Shape names are compared exactly: with a capital C the value is unknown and the rectangle
    // comes back.
    defaults.set(GuideSettings::ringShape.key, QStringLiteral("Circle"));
    defaults.set(GuideSettings::ringColor.key, QStringLiteral("teal"));
    defaults.set(GuideSettings::blink.key, QStringLiteral("no"));
    look = Guide::RingLook::from(defaults);
    EXPECT_FALSE(look.circle);
    EXPECT_EQ(look.color, Palette::red()) << "a key the table lacks";
    EXPECT_TRUE(look.blink) << "a pulse setting stored as text";
}

TEST(RingPlan, TheOutlineAndBadgeInsideTheWindow)
{
    // A rounded rectangle 22 points inside the window's edges.
    Guide::RingShape s = Guide::ringShape({252, 80}, 22, false, false);
    // From 252 by 80, a pad of 22 on both sides leaves 208 by 36. The badge is centred at 24, 24,
    // just inside the outline's corner at 22, 22; moved aside, it is centred at 228, just inside
    // the right edge at 230.
    EXPECT_EQ(s.outline, QRectF(22, 22, 208, 36));
    EXPECT_EQ(s.badge, QRectF(11, 11, 26, 26));
    EXPECT_EQ(Guide::ringShape({252, 80}, 22, false, true).badge, QRectF(215, 11, 26, 26));
    // A very wide control: the ellipse grows by at most 40 points, inside the pad of 44.
    s = Guide::ringShape({1000 + 88, 30 + 88}, 44, true, false);
    // The width grows by 40 on each side and the height by 10, so the left edge lies at 44 - 40 =
    // 4 and the ellipse is not cut off.
    EXPECT_EQ(s.outline, QRectF(4, 44 - 10, 1000 + 80, 30 + 20));
    EXPECT_GE(s.outline.left(), 0);
}

TEST(StepCopy, ATypingStepsTextGoesOnThePasteboardAndItsMarkStaysForItsMoment)
{
    foundation::ManualClock clock;
    // Runs on the manual clock, so a mark is cleared only when the test advances the time.
    foundation::ManualScheduler scheduler(clock);
    platform::MemoryPasteboard board;
    board.setString(QStringLiteral("before"));
    GuideState state(clock.nowMs());
    GuideStep three = step(3, K::type, std::nullopt), four = step(4, K::type, std::nullopt),
              five = step(5, K::click, std::nullopt);
    three.say = "Type: alpha";
    four.say = "Type: beta";
    five.say = "Type: gamma";
    state.steps = {three, four, five};
    // The text of step 5 starts like a typing step, but its kind is click, so there is nothing to
    // copy; step 9 is not in the list.
    Guide::copy(state, board, scheduler, 5);
    Guide::copy(state, board, scheduler, 9);
    EXPECT_EQ(board.string(), "before") << "no value, no step: nothing copied";
    EXPECT_EQ(state.copied, std::nullopt);
    Guide::copy(state, board, scheduler, 3);
    EXPECT_EQ(board.string(), "alpha");
    scheduler.advance(1000);
    Guide::copy(state, board, scheduler, 4);
    EXPECT_EQ(board.string(), "beta");
    // Now at 1600 ms: the first copy is 1600 ms old and the second 600. At 2500 ms the second has
    // reached 1500 and its mark is gone.
    scheduler.advance(600);
    EXPECT_EQ(state.copied, 4) << "the first copy's clearing leaves the second's mark";
    scheduler.advance(900);
    EXPECT_EQ(state.copied, std::nullopt);
}

} // namespace ring_plan_test
