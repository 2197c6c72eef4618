// Which step a click, a typed character or a Return completes.
#include "base/guide/crossing.h"

#include <gtest/gtest.h>

namespace crossing_test {

using K = GuideStep::Kind;
using platform::AxRect;

// Builds one step for the tables below. Without `control`, the step has no control number and can
// be tied to others only by its rectangle.
GuideStep step(int id, K kind, std::optional<AxRect> target, std::optional<int> control = {}, bool thenEnter = false,
               bool done = false)
{
    GuideStep s;
    s.id = id;
    s.kind = kind;
    s.target = target;
    s.control = control;
    s.thenEnter = thenEnter;
    s.done = done;
    return s;
}

// `box` covers x 100 to 300 and y 100 to 130. `beside` starts at x 310, a gap of 10, while `far`
// starts 400 points past its right edge, so the three stand for a hit, a near miss and a clear
// miss.
const AxRect box{100, 100, 200, 30};
const AxRect far{700, 500, 300, 120};
const AxRect beside{310, 100, 100, 30};

guide_act::Click click(double x, double y) { return {{x, y}}; }
// `text` says whether the focus is in a text role, and `afterClick` whether the guided click put
// it there; both matter only when `focus` is not the ringed box itself.
guide_act::Typed typed(std::optional<AxRect> focus, bool text = true, bool afterClick = false)
{
    return {focus, text, afterClick};
}
guide_act::ReturnKey ret(std::optional<AxRect> focus, bool text = true, bool afterClick = false)
{
    return {focus, text, afterClick};
}

// Applies the acts in turn, crossing what each completes, and gives what each crossed.
std::vector<std::optional<int>> play(QList<GuideStep> steps, const std::vector<GuideAct>& acts)
{
    std::vector<std::optional<int>> out;
    // `steps` is this function's own copy, so one list can be played several times from the same
    // start. Guide::crossing only names a step; marking it done is left to the loop, and without
    // that the next act would find the same step still open.
    for (const GuideAct& a : acts) {
        const std::optional<int> id = Guide::crossing(steps, a);
        out.push_back(id);
        for (GuideStep& s : steps)
            if (id && s.id == *id)
                s.done = true;
    }
    return out;
}

using Got = std::vector<std::optional<int>>;
const std::optional<int> none;

TEST(GuideCrossing, ClickTypeEnterOnOneBoxCrossInTheirOrder)
{
    const QList<GuideStep> steps{step(1, K::click, box, 4), step(2, K::type, box, 4), step(3, K::enter, box, 4)};
    // The click lands 9 points outside the box: within its 10-point slack.
    EXPECT_EQ(play(steps, {click(91, 105), click(150, 110), typed(box, false), ret(box)}), (Got{1, none, 2, 3}));
    // Return before the typing, and typing before the click, cross nothing.
    EXPECT_EQ(play(steps, {ret(box), typed(box), click(150, 110), ret(box)}), (Got{none, none, 1, none}));
    EXPECT_EQ(play(steps, {click(89, 105)}), (Got{none})) << "11 points off is a miss";
}

TEST(GuideCrossing, ActsMatchTheirKindsOnly)
{
    // Each case asks about one act on its own list, so no case depends on what an earlier one
    // crossed.
    struct Case {
        const char* name;
        QList<GuideStep> steps;
        GuideAct act;
        std::optional<int> want;
    };
    // In the first case (710, 510) lies in `far`, and step 2 crosses while step 1 is open: steps
    // on different controls do not wait for each other. The text box cases turn on distance, role
    // and `afterClick`: a near text box counts by itself, a far one only after the click, and a
    // role that is not text in neither place.
    const std::vector<Case> cases{
        {"clicks cross in any order", {step(1, K::click, box, 1), step(2, K::click, far, 2)}, click(710, 510), 2},
        {"typing never crosses typing that ends with Enter", {step(1, K::type, box, 1, true)}, typed(box), none},
        {"Return crosses typing that ends with Enter", {step(1, K::type, box, 1, true)}, ret(box), 1},
        {"Return never crosses a click", {step(1, K::click, box, 1)}, ret(box), none},
        {"nothing crosses a point-out", {step(1, K::see, box, 1)}, click(150, 110), none},
        {"a click on an empty spot", {step(1, K::click, box, 1)}, click(600, 600), none},
        {"a click step without a ring", {step(1, K::click, std::nullopt, 1)}, click(150, 110), none},
        {"a done step", {step(1, K::click, box, 1, false, true)}, click(150, 110), none},
        {"typing with no focus takes the first open typing step",
         {step(1, K::click, far, 1), step(2, K::type, box, 2)},
         typed(std::nullopt),
         2},
        {"Return with no focus takes the first open Enter step", {step(1, K::enter, far, 1)}, ret(std::nullopt), 1},
        {"a typing step without a ring", {step(1, K::type, std::nullopt)}, typed(far), 1},
        {"far text box the click did not focus", {step(1, K::type, box, 1)}, typed(far), none},
        {"far text box the guided click focused", {step(1, K::type, box, 1)}, typed(far, true, true), 1},
        {"a text box just beside the ringed one", {step(1, K::type, box, 1)}, typed(beside), 1},
        {"beside, but not a text role", {step(1, K::type, box, 1)}, typed(beside, false), none},
        {"not text even after the click", {step(1, K::type, box, 1)}, typed(far, false, true), none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Guide::crossing(c.steps, c.act), c.want) << c.name;
}

TEST(GuideCrossing, AGrownBoxTakesTypingAndReturnAfterItsClick)
{
    // The small box grows into a large one 400 points away when clicked, and takes the focus.
    const AxRect small{100, 100, 120, 24};
    const AxRect grown{520, 300, 500, 200};
    // The shared control number 7 is what ties the three steps together here, since the grown box
    // no longer matches their rectangle.
    const QList<GuideStep> steps{step(1, K::click, small, 7), step(2, K::type, small, 7), step(3, K::enter, small, 7)};
    EXPECT_EQ(play(steps, {click(110, 110), typed(grown, true, true), ret(grown, true, true)}), (Got{1, 2, 3}));
    // Return far off in a box that is not the clicked one counts once its typing step is done.
    const QList<GuideStep> typedAlready{step(2, K::type, small, 7, false, true), step(3, K::enter, small, 7)};
    EXPECT_EQ(Guide::crossing(typedAlready, ret(grown, true, false)), 3);
    // The same Return, without the finished typing step on control 7, has nothing to link the far
    // box to the ringed one.
    EXPECT_EQ(Guide::crossing({step(3, K::enter, small, 7)}, ret(grown, true, false)), none);
}

TEST(GuideCrossing, StepsOnTheSameRectangleWaitForEachOtherWithoutControlNumbers)
{
    const QList<GuideStep> steps{step(1, K::click, box), step(2, K::type, box)};
    // Both steps have an equal rectangle and no control number, so the open click holds the typing
    // back just as a shared number would.
    EXPECT_EQ(Guide::crossing(steps, typed(box)), none);
    EXPECT_EQ(play(steps, {click(150, 110), typed(box)}), (Got{1, 2}));
}

} // namespace crossing_test
