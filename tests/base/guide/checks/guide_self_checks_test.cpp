// The pure parts of the guide's self-checks: where the simulated bubble is said to stand, the
// rings' canvas, which way the tour check drags a panel, and what the colour render judges.
#include "base/guide/checks/ring_colors.h"
#include "base/guide/checks/scenario_sim.h"
#include "base/guide/checks/tour_check.h"
#include "base/guide/ring_plan.h"

#include <gtest/gtest.h>

// Tries the calculations behind the guide's self-checks on made-up numbers, without drawing a ring
// or dragging a panel. Most tests compare one call with exact words, points or verdicts. The
// scenario test follows a chain instead: JSON gives the moved boxes, these change the default
// boxes, and the scenarios built from them point their steps at the new places. In the corner and
// drag tests y grows upward, so a larger y is nearer the top.
TEST(GuideSelfCheckParts, TheSimulatedBubbleIsNamedByTheCornerItStandsIn)
{
    // The area is 0, 80, 1470, 820: top when its top comes within 40 of 900, bottom within 40
    // of 80, right past 735.
    const struct {
        // The edges are tight: 119 is 39 above the area's foot and counts as bottom, 120 is
        // exactly 40 above and is middle. In the same way 411 is already top and 410 is not, and x
        // = 735 is still left.
        platform::NsPoint origin;
        const char* word;
    } rows[] = {
        {{1114, 434}, "top right"}, {{1114, 410}, "middle right"}, {{1114, 119}, "bottom right"},
        {{16, 120}, "middle left"}, {{735, 96}, "bottom left"},    {{736, 96}, "bottom right"},
        {{16, 411}, "top left"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Guide::ScenarioSim::place(r.origin), r.word) << r.origin.x << "," << r.origin.y;
}

TEST(GuideSelfCheckParts, TheScenariosNameTheirStepsKindsAndAMovedBoxMovesItsSteps)
{
    const QList<Guide::ScenarioSim::Scenario> table = Guide::ScenarioSim::scenarios(Guide::ScenarioSim::rects());
    ASSERT_EQ(table.size(), 8);
    // Scenarios are picked by their place in the table, so putting them in another order breaks
    // these lines.
    EXPECT_EQ(Guide::ScenarioSim::header(table[3]), "type, then Enter, as one step: 1 type+enter");
    EXPECT_EQ(Guide::ScenarioSim::header(table[4]), "the guide's own kinds: 1 click, 2 type");
    const platform::AxRect away{0, 300, 100, 40};
    const auto moved = Guide::ScenarioSim::rects(Guide::ScenarioSim::movedIn(QJsonObject{
        {"rects",
         QJsonObject{{"B", QJsonArray{0, 300, 100, 40}}, {"Z", QJsonArray{1, 2, 3, 4}}, {"C", QJsonArray{1, 2}}}}}));
    EXPECT_EQ(moved.value("B"), away);
    EXPECT_FALSE(moved.contains("Z")) << "no such box";
    EXPECT_EQ(moved.value("C"), (platform::AxRect{100, 600, 80, 30})) << "not four numbers";
    // The first scenario's first step is ringed on box B, so moving B must move that step's
    // target.
    EXPECT_EQ(Guide::ScenarioSim::scenarios(moved).first().steps.first().target, away);
}

TEST(GuideSelfCheckParts, TheTourCheckDragsTowardTheMiddleOfTheScreen)
{
    // The middle is at 720, 437.5. The first panel's own middle is 1084 + 170 = 1254 across and 16
    // + 97.5 = 113.5 up, to the right of it and below, so it travels 300 left and 200 up.
    const platform::NsRect visible{0, 0, 1440, 875};
    const struct {
        platform::NsRect panel;
        platform::NsPoint travel;
    } rows[] = {
        {{1084, 16, 340, 195}, {-300, 200}},
        {{1084, 660, 340, 195}, {-300, -200}},
        {{16, 16, 340, 195}, {300, 200}},
        {{16, 660, 340, 195}, {300, -200}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Guide::TourCheck::followTravel(r.panel, visible), r.travel) << r.panel.x << "," << r.panel.y;
    EXPECT_EQ(Guide::TourCheck::line(true, "a"), "PASS a");
    // The detail follows in brackets after two spaces; without one the line ends at its label.
    EXPECT_EQ(Guide::TourCheck::line(false, "a", "1,2"), "FAIL a  (1,2)");
}

TEST(GuideSelfCheckParts, TheRingCanvasHoldsTheBubbleAndBothRingsBesideIt)
{
    const Guide::RingColors::Layout box = Guide::RingColors::layout({340, 300}, false);
    EXPECT_EQ(box.inset, 22);
    // Across: 20 + 340 + 20 = 380, where the rings start, and 264 more make 644. Down: the action
    // ring ends at 158 + 108 = 266, so the bubble decides the height, 20 + 300 + 20 = 340.
    EXPECT_EQ(box.canvas, QSizeF(644, 340));
    EXPECT_EQ(box.bubble, QPointF(20, 20));
    EXPECT_EQ(box.infoRing, QRectF(380, 20, 264, 108));
    EXPECT_EQ(box.actionRing, QRectF(380, 158, 264, 108));
    // Circles take more room around their control: the rings outgrow a short bubble.
    const Guide::RingColors::Layout circle = Guide::RingColors::layout({340, 300}, true);
    // Here the rings decide the height: 202 + 152 + 20 = 374, more than the 340 the bubble needs.
    EXPECT_EQ(circle.canvas, QSizeF(688, 374));
    EXPECT_EQ(circle.actionRing, QRectF(380, 202, 308, 152));
    // The inset of 22 puts the control at 402, 42, and it is 108 - 44 = 64 high. The label starts
    // 16 further in, at 418, and is centred only up and down: 42 + (64 - 20) / 2 = 64.
    EXPECT_EQ(Guide::RingColors::labelAt(box.infoRing, 22, {90, 20}), QPointF(418, 64));
}

TEST(GuideSelfCheckParts, TheColourRenderJudgesBlinkingAndInkOfEveryPass)
{
    using S = Palette::Scheme;
    // Must differ from the red and the info ink used below, or a ring drawn in the wrong colour
    // would pass.
    const Palette::Tone chosen = Palette::green();
    // With `infoBlue` off the info ring gets the chosen colour, with `actionChosen` off the action
    // ring gets red. Each ink is taken for the pass's own scheme.
    const auto drawn = [&](S s, bool infoBlinks, bool actionBlinks, bool infoBlue, bool actionChosen) {
        return Guide::RingColors::Drawn{s, infoBlinks, actionBlinks, (infoBlue ? Guide::infoInk() : chosen).in(s),
                                        (actionChosen ? chosen : Palette::red()).in(s)};
    };
    const auto held = [](const QList<Guide::RingColors::Verdict>& v) {
        QList<bool> out;
        for (const auto& x : v)
            out << x.held;
        return out;
    };
    const struct {
        bool blink;
        QList<Guide::RingColors::Drawn> passes;
        // In order: blinking, the info ring's ink, the action ring's ink. One wrong pass is enough
        // to fail a verdict for all of them. With no passes there is a single failed verdict, so a
        // render that drew nothing can't pass.
        QList<bool> wanted;
    } rows[] = {
        {true, {drawn(S::light, false, true, true, true), drawn(S::dark, false, true, true, true)}, {true, true, true}},
        {false,
         {drawn(S::light, false, false, true, true), drawn(S::dark, false, false, true, true)},
         {true, true, true}},
        // Steady while the setting says blink, or an info ring that blinks.
        {true,
         {drawn(S::light, false, false, true, true), drawn(S::dark, false, true, true, true)},
         {false, true, true}},
        {false,
         {drawn(S::light, true, false, true, true), drawn(S::dark, false, false, true, true)},
         {false, true, true}},
        // The dark pass drew the info ring in the chosen colour; the light one the action ring red.
        {true,
         {drawn(S::light, false, true, true, false), drawn(S::dark, false, true, false, true)},
         {true, false, false}},
        {true, {}, {false}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(held(Guide::RingColors::verdicts(r.passes, r.blink, chosen)), r.wanted);
    EXPECT_EQ(Guide::RingColors::blinkLine(drawn(S::light, false, true, true, true), true),
              "info ring blinks: false, action ring blinks: true (Blink setting: true)");
    // The outer brackets are needed: the macro would otherwise split its arguments at the comma
    // inside the braces.
    EXPECT_EQ((Guide::RingColors::Verdict{false, "x"}.line()), "FAIL x");
}
