// The words of the guide's bubble, pill and ask card, and a typing step's text to type.
#include "base/guide/bubble_text.h"

#include <gtest/gtest.h>

namespace bubble_text_test {

using K = GuideStep::Kind;
using P = GuideState::Phase;

// Holds BubbleText to the exact words it makes from a phase, a list of steps and a few plain
// values. Each test calls it directly on values built in place, so nothing carries over from one
// test to the next. `step` fills in just the fields these calls are tried on: number, kind, words
// and whether the step is done.
GuideStep step(int id, K kind, const QString& say = {}, bool done = false)
{
    GuideStep s;
    s.id = id;
    s.kind = kind;
    s.say = say;
    s.done = done;
    return s;
}

TEST(BubbleText, ThePillSaysWhatTheGuideIsDoing)
{
    const QList<GuideStep> steps{step(1, K::click, {}, true), step(2, K::click), step(3, K::see, {}, true),
                                 step(4, K::type), step(5, K::click, {}, true)};
    // Of the five steps only 2 and 4 are not done, hence "2 left". The "x" is ignored in this
    // phase; of the phases tried here, looking alone shows the text passed in.
    EXPECT_EQ(BubbleText::pillText(P::showing, "x", steps), "Guide \u00B7 2 left");
    EXPECT_EQ(BubbleText::pillText(P::looking, "Reading the screen", steps), "Guide \u00B7 Reading the screen");
    EXPECT_EQ(BubbleText::pillText(P::done, "x", steps), "Guide \u00B7 done");
    EXPECT_EQ(BubbleText::pillText(P::failed, "x", steps), "Guide");
    EXPECT_EQ(BubbleText::pillText(P::asking, "x", steps), "Guide");
}

TEST(BubbleText, TheWaitingLineCountsWholeSecondsFromTheLooksStart)
{
    // 10,999 - 1,000 is 9,999 ms, which is cut down to 9 s, not rounded up to 10.
    EXPECT_EQ(BubbleText::elapsedLine(10'999, 1'000, "Reading the screen"), "9s \u00B7 Reading the screen");
    // A start later than now would give -4 s; the line stops at 0 instead.
    EXPECT_EQ(BubbleText::elapsedLine(1'000, 5'000, "Reading the screen"), "0s \u00B7 Reading the screen");
}

TEST(BubbleText, TheNextStepsLineDropsALeadingThen)
{
    // A leading "then" goes whatever its case, with the comma or colon and the spaces around it.
    // It must be a whole word, so "Thence" stays. After that only the first letter is lowered:
    // "Save It" becomes "save It".
    const std::vector<std::pair<QString, QString>> cases{
        {"Then, Open the next page", "Then: open the next page"},
        {"  THEN:  Print the page", "Then: print the page"},
        {"then open it", "Then: open it"},
        {"Thence Go on", "Then: thence Go on"},
        {"Save It", "Then: save It"},
    };
    for (const auto& [after, shown] : cases)
        EXPECT_EQ(BubbleText::nextSteps(after), shown) << qPrintable(after);
}

TEST(BubbleText, LegendAndFooterFollowTheKindsOfSteps)
{
    const QList<GuideStep> tour{step(1, K::see), step(2, K::see), step(3, K::see)};
    const QString tourFooter = "A tour of this page: each ring is one part. Click a number to tick it off.";
    EXPECT_FALSE(BubbleText::showsLegend(tour));
    EXPECT_EQ(BubbleText::footer(tour, false), tourFooter);
    // No steps at all counts as a tour, because no step is of another kind.
    EXPECT_EQ(BubbleText::footer({}, false), tourFooter);
    EXPECT_FALSE(BubbleText::showsLegend({}));
    const QList<GuideStep> mixed = tour + QList<GuideStep>{step(4, K::click)};
    EXPECT_TRUE(BubbleText::showsLegend(mixed));
    EXPECT_EQ(BubbleText::footer(mixed, false),
              "Each one is crossed off as you do it; when they all are, it looks again.");
    EXPECT_EQ(BubbleText::footer(mixed, true), "Each one is crossed off as you do it.");
}

TEST(BubbleText, TheQuestionBoxAndTheAskCardSayWhatTheyTake)
{
    EXPECT_EQ(BubbleText::questionPlaceholder(P::showing), "Ask about a step, or say what you meant");
    EXPECT_EQ(BubbleText::questionPlaceholder(P::done), "Say what you meant");
    EXPECT_FALSE(BubbleText::canSend(" \t ", false));
    // The flag blocks sending even when there is text to send.
    EXPECT_FALSE(BubbleText::canSend("why?", true));
    EXPECT_TRUE(BubbleText::canSend(" why?", false));
    EXPECT_EQ(BubbleText::goalPlaceholder("Safari"), "What do you want to do in Safari?");
    EXPECT_EQ(BubbleText::goalCaption("Zephle"),
              "Zephle numbers every step on the screen. You do the clicking. Esc to cancel.");
    EXPECT_EQ(BubbleText::noRing("Zephle"),
              "No ring: Zephle couldn't find this on screen. Click its number when done.");
}

TEST(BubbleText, ATypingStepSplitsAroundItsValue)
{
    struct Case {
        QString say, value;
        BubbleText::TypeParts want;
    };
    // An unquoted value takes the space before it away, a quoted one leaves it: "Type" against
    // "Type ". Quotes and a comma after the value go too. When the value isn't in the words, as
    // with "Ann", the words are dropped for a bare "Type:".
    const std::vector<Case> cases{
        {"Type hello in the search box", "hello", {"Type", "in the search box"}},
        {"Type: hello", "hello", {"Type:", ""}},
        {"Type \u201Chello\u201D, then press Return", "hello", {"Type ", "then press Return"}},
        {"Type \"hello\", into the box", "hello", {"Type ", "into the box"}},
        {"Enter your name", "Ann", {"Type:", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BubbleText::typeParts(c.say, c.value), c.want) << qPrintable(c.say);
}

} // namespace bubble_text_test
