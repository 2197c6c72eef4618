// Steps from the agent's replies in the session's state: numbering, the steps held back after
// an app, tab or window switch, the click on a box folded into its typing, inserting and
// rewording, made-up addresses, the memory of labels, and answers to questions applied in
// place with done steps kept and ids kept unique.
#include "base/guide/step_assembly.h"
#include "base/guide/step_answers.h"
#include "guide_scenes.h"
#include "support/qt_printers.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The frame is derived from the number: x is 10 * n, so control 1 sits at x 10 and control 7 at x
// 70, and a test can tell from a step's rectangle which control it came from. A node of 0 leaves
// the control without an element: a step on it still gets a target but adds no entry to the map of
// elements.
GuideControl control(int n, const QString& role, const QString& label, quint64 node = 0)
{
    GuideControl c;
    c.n = n;
    c.role = role;
    c.label = label;
    c.frame = platform::AxRect{double(10 * n), 20, 100, 24};
    if (node) {
        platform::AxElement e;
        e.backend = 1;
        e.pid = 42;
        e.node = node;
        c.element = e;
    }
    return c;
}

// The assembly holds a pointer to this rig's state and its log callback captures the rig, so a rig
// must stay where it was built and not be copied. State and log are declared before the assembly
// because it uses both; they are built first and destroyed last.
struct Rig {
    GuideState state{0};
    QStringList log;
    Guide::StepAssembly steps{[this](const QString& line) { log << line; }};
    Rig()
    {
        steps.setState(&state);
        // The numbers leave gaps on purpose of lookup: 99 and 42 in the tests name no control.
        // Control 7 is the one with a frame and no element, and 2 and 4 are both text fields, so
        // typing into one can be told from typing into the other.
        steps.controls = {control(1, "button", "Finder", 101), control(2, "textfield", "Search", 102),
                          control(3, "dockitem", "Mail", 103), control(4, "textfield", "Address and search", 104),
                          control(7, "button", "Open", 0)};
    }
    // Without a kind the assembly takes it from the words: "Type: cats" becomes type, "Press
    // Enter" becomes enter and "Click Finder" becomes click.
    void add(const QString& say, std::optional<int> target = std::nullopt, std::optional<QString> kind = std::nullopt)
    {
        steps.addStep(say, target, kind);
    }
    QStringList rows() const { return guidetest::stepRows(state.steps); }
    // The keys are sorted so that a comparison does not depend on the order in which the container
    // hands them out.
    QList<int> elementIds() const
    {
        QList<int> ids = steps.elements.keys();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Sets the flag straight in the state, as if the step had been crossed off. It matches by id
    // and not by position, because the two differ after a move or once steps have been replaced;
    // an id that no step has changes nothing.
    void done(int id)
    {
        for (GuideStep& s : state.steps)
            if (s.id == id)
                s.done = true;
    }
    // A set drops repeats, so ids 1, 2, 2 give a set of two for three steps and the sizes differ.
    bool idsUnique() const
    {
        QSet<int> ids;
        for (const GuideStep& s : state.steps)
            ids.insert(s.id);
        return ids.size() == state.steps.size();
    }
};

} // namespace

TEST(GuideSteps, StepsAreNumberedPastTheLastAndTiedToTheirControls)
{
    Rig r;
    r.add("Click Finder", 1, "click");
    // An unknown control number does not cost the step: it is added with its words and kind, only
    // without a target, role or element.
    r.add("Look at the sidebar", 99, "see");
    EXPECT_EQ(r.rows(), QStringList({"1 Click Finder @1 click", "2 Look at the sidebar see"}));
    EXPECT_EQ(r.state.steps.at(0).target, (platform::AxRect{10, 20, 100, 24}));
    EXPECT_EQ(r.state.steps.at(0).role, "button");
    EXPECT_FALSE(r.state.steps.at(1).target) << "a number that names no control gives no ring";
    EXPECT_EQ(r.state.steps.at(1).role, "");
    EXPECT_EQ(r.elementIds(), QList<int>{1});
    // A new look empties the list; the next id still runs on.
    r.state.clearForLook(0);
    // The id is 3 although the list is empty, because numbering goes by the state's count, which
    // clearing for a look leaves at 2, and not by the length of the list.
    r.add("Click Open", 7);
    EXPECT_EQ(r.rows(), QStringList{"3 Click Open @7 click"});
}

TEST(GuideSteps, StepsAfterAnAppTabOrWindowSwitchWaitForTheNextLook)
{
    Rig r;
    r.add("Click Finder", 1);
    // This click leads into another app, so what follows would be planned on a screen nobody has
    // looked at yet. The three steps after it are refused one by one, which is why the log line is
    // counted three times.
    r.add("Click Mail in the Dock", 3);
    r.add("Click New Message");
    r.add("Type: hello");
    r.add("Click Send");
    EXPECT_EQ(r.rows(), QStringList({"1 Click Finder @1 click", "2 Click Mail in the Dock @3 click"}));
    EXPECT_EQ(r.log.count("guide: steps after an app switch wait for the next look"), 3);
    // Once the Dock click is done, steps come again.
    r.done(2);
    // Refused steps are dropped, not queued: crossing off step 2 brings none of them back, and the
    // step has to be sent again. They used up no numbers either, so this one becomes 3.
    r.add("Click New Message");
    EXPECT_EQ(r.rows().last(), "3 Click New Message click");

    Rig t;
    // No control is given here, so the switch is recognised from the words alone. It also logs a
    // different line from the Dock click.
    t.add("Switch to the Billing tab");
    t.add("Click Pay");
    EXPECT_EQ(t.rows(), QStringList{"1 Switch to the Billing tab click"});
    EXPECT_EQ(t.log, QStringList{"guide: steps after a tab or window switch wait for the next look"});
    Rig see;
    // The same words as above with the kind "see" only ask the user to look, so the screen stays
    // the one the steps were planned on and the next step is accepted.
    see.add("Switch to the Billing tab", std::nullopt, "see");
    see.add("Click Pay");
    EXPECT_EQ(see.rows().size(), 2) << "a see step holds nothing back";
}

// Typing replaces the click before it when that click is still open, both steps name the same
// control or both name none, and the click either mentions a box or repeats the text to be typed.
// Each case that keeps two rows breaks one of these conditions.
TEST(GuideSteps, AClickOnABoxFoldsIntoTheTypingOnIt)
{
    struct Case {
        const char* name;
        QString click;
        std::optional<int> clickOn;
        QString type;
        std::optional<int> typeOn;
        bool clickDone;
        QStringList want;
    };
    // The typed text is compared without regard to case: "Click weekly report" folds into "Type:
    // Weekly Report". "Click Search" before "Type: cats" stays, even on the same text field,
    // because its words neither say box nor contain cats.
    const QList<Case> cases{
        {"same control, a box word", "Click the search box", 4, "Type: cats", 4, false, {"1 Type: cats @4 type"}},
        {"no controls, the address bar",
         "Click the address bar",
         std::nullopt,
         "Type: example.org",
         std::nullopt,
         false,
         {"1 Type: example.org type"}},
        {"the click names the typed text",
         "Click weekly report",
         2,
         "Type: Weekly Report",
         2,
         false,
         {"1 Type: Weekly Report @2 type"}},
        {"other controls",
         "Click the search box",
         4,
         "Type: cats",
         2,
         false,
         {"1 Click the search box @4 click", "2 Type: cats @2 type"}},
        {"one control and none",
         "Click the search box",
         4,
         "Type: cats",
         std::nullopt,
         false,
         {"1 Click the search box @4 click", "2 Type: cats type"}},
        {"the click is done",
         "Click the search box",
         4,
         "Type: cats",
         4,
         true,
         {"1 Click the search box @4 click done", "2 Type: cats @4 type"}},
        {"no box word, no typed text",
         "Click Search",
         2,
         "Type: cats",
         2,
         false,
         {"1 Click Search @2 click", "2 Type: cats @2 type"}},
    };
    for (const Case& c : cases) {
        Rig r;
        r.add(c.click, c.clickOn);
        // Each case has a fresh rig, so the click is step 1. It has to be crossed off before the
        // typing is added, since folding is decided at that moment.
        if (c.clickDone)
            r.done(1);
        r.add(c.type, c.typeOn);
        EXPECT_EQ(r.rows(), c.want) << c.name;
        // The count has to follow the list in both outcomes: after a fold the typing reuses id 1
        // and the count is 1, otherwise the typing is 2 and the count is 2.
        EXPECT_EQ(r.state.count, r.state.steps.back().id) << c.name;
        // A single expected row means a fold, so the log line is required in those cases and
        // forbidden in the others.
        const bool merged = c.want.size() == 1;
        EXPECT_EQ(r.log.contains("guide: a click on the box merged into the typing on it"), merged) << c.name;
    }
}

TEST(GuideSteps, AMergeWithAnOlderNumberedClickKeepsIdsUnique)
{
    // After an insertion the click at the end is not the newest id: the typing takes the
    // click's own number, and the next step still comes after the highest.
    Rig r;
    r.add("Click the search box", 4);
    r.add("Click Finder", 1);
    // Inserting after 0 puts the step in front and moves the others up by one: the search click
    // goes from 1 to 2 and Finder from 2 to 3.
    ASSERT_TRUE(r.steps.put(0, "Look at the window", std::nullopt, "see"));
    EXPECT_EQ(r.rows(),
              QStringList({"1 Look at the window see", "2 Click the search box @4 click", "3 Click Finder @1 click"}));
    r.state.steps.move(1, 2); // the click at the end no longer holds the highest id
    // The rest of the test rests on this: the last step has id 2 while the highest id in the list
    // is 3.
    ASSERT_EQ(r.state.steps.back().id, 2);
    // The typing replaces the click and keeps its 2, and the count must stay at 3. Were the count
    // set back to 2, "Press Enter" would get 3, the number Finder already has.
    r.add("Type: cats", 4);
    r.add("Press Enter");
    EXPECT_EQ(r.rows(), QStringList({"1 Look at the window see", "3 Click Finder @1 click", "2 Type: cats @4 type",
                                     "4 Press Enter enter"}));
}

TEST(GuideSteps, PutInsertsAfterAStepAndRenumbersTheRest)
{
    Rig r;
    r.add("Click Finder", 1);
    r.add("Click Search", 2);
    // The new step takes the number after the one it follows, here 2, and the old step 2 becomes
    // 3. No kind is passed, so type comes from the words.
    ASSERT_TRUE(r.steps.put(1, "Type: cats", 4, std::nullopt));
    EXPECT_EQ(r.rows(), QStringList({"1 Click Finder @1 click", "2 Type: cats @4 type", "3 Click Search @2 click"}));
    // Elements are stored by step id, so renumbering has to move them along with the steps. If the
    // keys stayed behind, step 3, "Click Search", would no longer lead to node 102, the element of
    // control 2.
    EXPECT_EQ(r.elementIds(), QList<int>({1, 2, 3}));
    EXPECT_EQ(r.steps.elements.value(3).node, 102u) << "the search field's element moved with its step";
    EXPECT_EQ(r.steps.elements.value(2).node, 104u);
    EXPECT_EQ(r.state.count, 3);
    // Zero is no step's id and stands for the place before the first step. Every step moves up
    // again, so "Click Search" goes from 3 to 4.
    ASSERT_TRUE(r.steps.put(0, "Look first", std::nullopt, "see"));
    EXPECT_EQ(r.rows().first(), "1 Look first see");
    EXPECT_EQ(r.rows().last(), "4 Click Search @2 click");
    // No step has id 9, so the call returns false and the four rows stay as they were.
    EXPECT_FALSE(r.steps.put(9, "Nowhere", std::nullopt, std::nullopt));
    EXPECT_EQ(r.rows().size(), 4);
}

TEST(GuideSteps, RewordChangesAnOpenStepAndKeepsItsRingWithoutANewOne)
{
    Rig r;
    r.add("Click Finder", 1);
    r.add("Click Search", 2);
    r.done(1);
    // Both refusals return false without a change: step 1 is crossed off, and step 5 does not
    // exist.
    EXPECT_FALSE(r.steps.reword(1, "Click it", std::nullopt, std::nullopt)) << "a done step stays";
    EXPECT_FALSE(r.steps.reword(5, "Click it", std::nullopt, std::nullopt));
    // 42 names no control, so the step keeps its target on control 2 and does not lose it. The
    // kind is worked out again from the new words, and typing followed by Enter gives type+enter.
    ASSERT_TRUE(r.steps.reword(2, "Type: cats and press Enter", 42, std::nullopt));
    EXPECT_EQ(r.rows(), QStringList({"1 Click Finder @1 click done", "2 Type: cats and press Enter @2 type+enter"}));
    EXPECT_EQ(r.state.steps.at(1).role, "textfield");
    // Control 7 exists, so this time the target moves to it. It is a button, yet the step's role
    // stays textfield, the one it got when it was added.
    ASSERT_TRUE(r.steps.reword(2, "Click Open", 7, "click"));
    EXPECT_EQ(r.rows().last(), "2 Click Open @7 click");
    EXPECT_EQ(r.state.steps.at(1).role, "textfield") << "a step's role never changes";
}

TEST(GuideSteps, AnAddressNobodyGaveIsMadeUp)
{
    Rig r;
    // The goal speaks of a shop page but does not contain the address, so it does not vouch for
    // it.
    r.state.goal = "Open the shop page";
    const QString say = "Type: shop.example.com/deals in the website box";
    // The result is the name of the box, taken from the words after the address, for use in a
    // message to the user. When the step names no box, as in the next call, the name is "this
    // box". No value means that there is nothing to object to.
    EXPECT_EQ(r.steps.madeUp(say), QString("the website box"));
    EXPECT_EQ(r.steps.madeUp("Type: https://www.shop.example.com/deals"), QString("this box"));
    EXPECT_EQ(r.steps.madeUp("Type: weekly report"), std::nullopt) << "not address-like";
    EXPECT_EQ(r.steps.madeUp("Click shop.example.com/deals"), std::nullopt) << "no typed value";
    // Once a screen showed it, the address is the user's.
    r.steps.remember({control(9, "link", "Deals at shop.example.com/deals")});
    // The address stood in the middle of a longer label, so it is enough that the remembered text
    // contains it.
    EXPECT_EQ(r.steps.madeUp(say), std::nullopt);
    Rig q;
    q.steps.lastQuestion = "Can I go to www.shop.example.com/deals?";
    EXPECT_EQ(q.steps.madeUp(say), std::nullopt);
}

TEST(GuideSteps, TheMemoryOfLabelsKeepsItsLastTwentyThousandCharacters)
{
    Rig r;
    GuideControls many;
    // Padding with zeros to 99 digits makes every label the same length and yet different. With
    // its blank each takes 100 characters, so 300 labels make 30,000 and run past the limit.
    for (int i = 0; i < 300; ++i)
        many << control(i + 1, "button", QStringLiteral("%1").arg(i, 99, 10, QLatin1Char('0')));
    r.steps.remember(many); // 300 labels of 99 characters and their blanks
    // Exactly the limit is kept, and the cut falls on the oldest text: the label made from 299,
    // added last, is still whole at the end.
    EXPECT_EQ(r.steps.seenBefore.size(), Guide::StepAssembly::seenLimit);
    EXPECT_TRUE(r.steps.seenBefore.endsWith(QStringLiteral(" %1").arg(299, 99, 10, QLatin1Char('0'))));
}

// An answer holds one JSON object per line. Edits, notes and insertions change the list in place,
// while plain steps replace all steps not yet done. Lines that are not JSON objects, such as "not
// json" and "[1]", are skipped without spoiling the others.
TEST(GuideAnswers, AnswersEditTheStepsInPlace)
{
    struct Case {
        const char* name;
        QList<int> doneIds;
        QString answer;
        QStringList want;
        QString log;
        std::optional<QString> answerText;
        QString after = QString();
    };
    // The number in the log counts more than changed steps. In the first case the edit, the note
    // and the question back make 3, and in the last the two dropped addresses make 2 although no
    // row changes. An "after" line is not counted. New steps start at the first open number only
    // if no done step lies beyond it: with 1 and 2 done they start at 3, with 1 and 4 done they
    // start at 5.
    const QList<Case> cases{
        {"an edit, a note and a question back",
         {1},
         "{\"edit\": 2, \"say\": \"Click Open report\", \"target\": 7}\n{\"note\": 1, \"say\": \"At the top.\"}\n"
         "{\"ask\": \"Which report?\"}",
         {"1 Click Finder @1 click done (At the top.)", "2 Click Open report @7 click", "3 Click Mail click",
          "4 Click Send click", "5 Click Done click"},
         "guide: question answered, 3 change(s)",
         QStringLiteral("Which report?")},
        {"an edit of a done step changes nothing",
         {1},
         "{\"edit\": 1, \"say\": \"Click it\"}",
         {"1 Click Finder @1 click done", "2 Click Search @2 click", "3 Click Mail click", "4 Click Send click",
          "5 Click Done click"},
         "guide: question answered, 0 change(s)",
         QStringLiteral("The guide had nothing to change for that. Ask it another way.")},
        {"new steps replace those not done, numbered from the first of them",
         {1, 2},
         "{\"say\": \"Click New\"}\n{\"say\": \"Click Save\"}\n{\"after\": \"Saved.\"}",
         {"1 Click Finder @1 click done", "2 Click Search @2 click done", "3 Click New click", "4 Click Save click"},
         "guide: question answered, 2 change(s), new steps",
         std::nullopt,
         QStringLiteral("Saved.")},
        {"every step done: new ones come after the last",
         {1, 2, 3, 4, 5},
         "{\"say\": \"Click New\"}",
         {"1 Click Finder @1 click done", "2 Click Search @2 click done", "3 Click Mail click done",
          "4 Click Send click done", "5 Click Done click done", "6 Click New click"},
         "guide: question answered, 1 change(s), new steps",
         std::nullopt},
        {"steps crossed out of order keep their ids; the new ones come after the highest",
         {1, 4},
         "{\"say\": \"Click New\"}\n{\"say\": \"Click Save\"}",
         {"1 Click Finder @1 click done", "4 Click Send click done", "5 Click New click", "6 Click Save click"},
         "guide: question answered, 2 change(s), new steps",
         std::nullopt},
        {"a note for a missing step is a new step",
         {},
         "{\"note\": 9, \"say\": \"Click Help\"}",
         {"1 Click Help click"},
         "guide: question answered, 1 change(s), new steps",
         std::nullopt},
        {"an insertion, and an empty after ignored before new steps",
         {},
         "{\"insert_after\": 1, \"say\": \"Click Search\", \"target\": 2}\n{\"after\": \"\"}\nnot json\n[1]",
         {"1 Click Finder @1 click", "2 Click Search @2 click", "3 Click Search @2 click", "4 Click Mail click",
          "5 Click Send click", "6 Click Done click"},
         "guide: question answered, 1 change(s)",
         std::nullopt},
        {"made-up addresses are dropped, the first message stays",
         {},
         "{\"edit\": 2, \"say\": \"Type: shop.example.com/deals into the shop box\"}\n"
         "{\"insert_after\": 2, \"say\": \"Type: www.other.example/x\"}",
         {"1 Click Finder @1 click", "2 Click Search @2 click", "3 Click Mail click", "4 Click Send click",
          "5 Click Done click"},
         "guide: question answered, 2 change(s)",
         QStringLiteral("Only you know the address for the shop box. Type your own, or leave it empty if you don't "
                        "have one.")},
    };
    for (const Case& c : cases) {
        Rig r;
        // The starting list is the same for each case: steps 1 and 2 have elements, steps 3 to 5
        // have no control.
        r.add("Click Finder", 1);
        r.add("Click Search", 2);
        r.add("Click Mail");
        r.add("Click Send");
        r.add("Click Done");
        for (int id : c.doneIds)
            r.done(id);
        Guide::applyAnswer(r.steps, c.answer, [&r](const QString& line) { r.log << line; });
        EXPECT_EQ(r.rows(), c.want) << c.name;
        // Only the last line is compared, so the summary has to be logged after everything else
        // the answer causes.
        EXPECT_EQ(r.log.last(), c.log) << c.name;
        EXPECT_EQ(r.state.answer, c.answerText) << c.name;
        EXPECT_EQ(r.state.after, c.after) << c.name;
        EXPECT_TRUE(r.idsUnique()) << c.name;
        // Steps that were replaced must take their elements with them. With 1 and 4 done, step 2
        // goes and its number is not used again, so an entry left under 2 would belong to no step.
        for (int id : r.steps.elements.keys())
            EXPECT_TRUE(std::any_of(r.state.steps.begin(), r.state.steps.end(),
                                    [id](const GuideStep& s) { return s.id == id; }))
                << c.name << ": an element of a step that went";
    }
}

TEST(GuideAnswers, ASequenceOfAnswersKeepsTheCrossedStepsAndTheirNumbers)
{
    Rig r;
    r.add("Click Finder", 1);
    r.add("Click Search", 2);
    r.add("Click Mail");
    const auto answer = [&r](const QString& text) {
        Guide::applyAnswer(r.steps, text, [&r](const QString& line) { r.log << line; });
    };
    r.done(1);
    // Steps 2 and 3 are open and give way to the new ones, which take over their numbers. The
    // element of the old step 2 goes, and control 7 has none to put in its place.
    answer("{\"say\": \"Click Open\", \"target\": 7}\n{\"say\": \"Click Save\"}");
    EXPECT_EQ(r.rows(), QStringList({"1 Click Finder @1 click done", "2 Click Open @7 click", "3 Click Save click"}));
    r.done(2);
    // This answer has no plain step, so nothing is replaced: step 3 is reworded and the insertion
    // after it becomes 4.
    answer("{\"edit\": 3, \"say\": \"Click Save all\"}\n{\"insert_after\": 3, \"say\": \"Press Enter\"}");
    EXPECT_EQ(r.rows(), QStringList({"1 Click Finder @1 click done", "2 Click Open @7 click done",
                                     "3 Click Save all click", "4 Press Enter enter"}));
    // Step 4 is crossed off while 3 is still open, so the next answer has to remove a step that
    // lies between two done ones.
    r.done(4);
    answer("{\"say\": \"Click Close\"}");
    // 3 was the first open step; 4, done, keeps its number and the new step comes after it.
    EXPECT_EQ(r.rows(), QStringList({"1 Click Finder @1 click done", "2 Click Open @7 click done",
                                     "4 Press Enter enter done", "5 Click Close click"}));
    EXPECT_EQ(r.elementIds(), QList<int>{1}) << "the elements of the steps that went go with them";
}
