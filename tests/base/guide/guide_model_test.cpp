// The guide's model: a new session's state, the step kinds' words, step ids that rise across
// looks, and the role texts.
#include "base/guide/guide_roles.h"
#include "base/guide/guide_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(GuideModel, ANewStateAsksWithNothingShown)
{
    GuideState s(1234);
    EXPECT_EQ(s.phase, GuideState::Phase::asking);
    EXPECT_TRUE(s.steps.isEmpty());
    EXPECT_TRUE(s.goal.isEmpty());
    EXPECT_EQ(s.sinceMs, 1234);
    EXPECT_FALSE(s.runID);
    EXPECT_EQ(s.count, 0);
}

TEST(GuideModel, StepKindsAreExactlyTheirFourWords)
{
    struct Case {
        const char* text;
        std::optional<GuideStep::Kind> kind;
    };
    // Matching is exact, case included: "Click" and the empty text give no kind. The way back to
    // text is checked just for the rows that have a kind.
    for (const Case& c : {Case{"click", GuideStep::Kind::click}, Case{"type", GuideStep::Kind::type},
                          Case{"enter", GuideStep::Kind::enter}, Case{"see", GuideStep::Kind::see},
                          Case{"press", std::nullopt}, Case{"Click", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(GuideStep::kindFrom(QString::fromLatin1(c.text)), c.kind) << c.text;
        if (c.kind) {
            EXPECT_EQ(GuideStep::text(*c.kind), QString::fromLatin1(c.text));
        }
    }
}

TEST(GuideModel, StepIdsRiseAcrossLooksAndPublishingAnnounces)
{
    GuideState s(0);
    QSignalSpy changed(&s, &GuideState::changed);
    GuideStep a;
    a.id = s.takeStepId();
    GuideStep b;
    b.id = s.takeStepId();
    // The field is set through a member pointer and `changed` fires once. Taking the two ids
    // before it sent no signal, or the count below would be higher.
    s.publish(&GuideState::steps, QList<GuideStep>{a, b});
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(b.id, 2);
    EXPECT_EQ(changed.count(), 1);
    s.answer = QStringLiteral("an answer");
    s.answering = true;
    // The two plain assignments above announce nothing, so the count goes from 1 to 2 here: one
    // signal for the whole clearing, however many fields it resets.
    s.clearForLook(500);
    EXPECT_TRUE(s.steps.isEmpty());
    EXPECT_FALSE(s.answer);
    EXPECT_FALSE(s.answering);
    EXPECT_EQ(s.sinceMs, 500);
    EXPECT_EQ(changed.count(), 2);
    // The id counter survives the clearing. If it began again at 1, a step of the new look would
    // share its id with one of the old look.
    EXPECT_EQ(s.takeStepId(), 3);
}

TEST(GuideModel, RoleTextsDropEveryAxAndInputsAreTheTypingOnes)
{
    // The role set holds the full AX names, while the inputs are in the form roleText gives:
    // prefix dropped, lower case. Comparing a raw AX name with the inputs would find nothing.
    EXPECT_EQ(Guide::roles().size(), 17);
    EXPECT_TRUE(Guide::roles().contains("AXDisclosureTriangle"));
    EXPECT_FALSE(Guide::roles().contains("AXStaticText"));
    EXPECT_EQ(Guide::roleText("AXPopUpButton"), "popupbutton");
    EXPECT_EQ(Guide::roleText("AXMenuBarItem"), "menubaritem");
    EXPECT_EQ(Guide::inputs(), (QSet<QString>{"textfield", "searchfield", "textarea", "combobox"}));
}
