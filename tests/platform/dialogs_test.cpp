/*
 * Checks how alerts are answered without a user, by scripted rules or by no dialogs at all. The
 * simulated dialogs match an alert's message against their rules in order, return a button index
 * and record each alert for later inspection.
 */
#include "platform/dialogs.h"
#include "platform/sim/sim_dialogs.h"

#include <gtest/gtest.h>

using platform::Alert;
using platform::Dialogs;
using platform::sim::SimDialogs;

namespace {
Alert moveAlert()
{
    return {QStringLiteral("Move Zephle to Applications?"),
            QStringLiteral("It's running from the disk image."),
            {QStringLiteral("Move to Applications"), QStringLiteral("Not Now")},
            true};
}
} // namespace

TEST(SimDialogs, RulesPickButtonsByLabel)
{
    SimDialogs d;
    d.answer(QStringLiteral("Move "), QStringLiteral("Move to Applications"));
    d.answer(QStringLiteral("Move"), QStringLiteral("Not Now"));              // shadowed by the first rule
    d.answer(QStringLiteral("Hobbet Dev"), QStringLiteral("Quit Elsewhere")); // no such button

    // A matching rule whose button is missing gives -1 but still counts as answered.
    const struct {
        Alert alert;
        int answer;
        bool answered;
    } cases[] = {
        {moveAlert(), 0, true},
        {{QStringLiteral("Hobbet Dev is also running"),
          {},
          {QStringLiteral("Quit Hobbet Dev"), QStringLiteral("Keep Both")}},
         -1,
         true},
        // No rule: the last button, noted as unanswered.
        {{QStringLiteral("Zephle needs one thing on this Mac"),
          {},
          {QStringLiteral("Copy Commands"), QStringLiteral("Later")}},
         1,
         false},
        // No buttons: the one confirming button.
        {{QStringLiteral("Couldn't move it"), QStringLiteral("Drag it."), {}}, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d.alert(c.alert), c.answer) << c.alert.message.toStdString();

    // The count is asserted first because the loop indexes the record, which keeps the order of
    // asking.
    ASSERT_EQ(d.shown().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.shown()[i].alert, cases[i].alert);
        EXPECT_EQ(d.shown()[i].answer, cases[i].answer);
        EXPECT_EQ(d.shown()[i].answered, cases[i].answered);
    }
}

TEST(Dialogs, HeadlessAlertsEndUnanswered)
{
    Dialogs::install(nullptr);
    EXPECT_EQ(Dialogs::current().alert(moveAlert()), -1);

    // The test keeps its own pointer so that it can read the record after installing.
    auto sim = std::make_shared<SimDialogs>();
    Dialogs::install(sim);
    // Without rules the last of the two buttons is chosen, index 1.
    EXPECT_EQ(Dialogs::current().alert(moveAlert()), 1);
    EXPECT_EQ(sim->shown().size(), 1);
    // The installed dialogs outlive this test, so the simulation is taken out again.
    Dialogs::install(nullptr);
}
