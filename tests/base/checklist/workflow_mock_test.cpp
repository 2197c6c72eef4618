// The practice run on the injected clock: ranking, picking, the workers, pausing, the next
// milestone, and a start-over in the middle of a run that nothing of the old run outlives.
#include "base/checklist/workflow_mock.h"
#include "base/foundation/clock.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Drives the practice run by hand: a test presses the main button or calls a step directly, moves
// the manual clock forward and looks at the tickets. Ranking, answers and work are waits on the
// scheduler, so nothing finishes until advance() covers their time. What the main button does
// depends on the step: move on from the sample, rank, start, pause or resume, and finally open the
// next milestone.
struct WorkflowRig {
    foundation::ManualClock clock;
    // The order of these members matters: the scheduler needs the clock and the flow needs the
    // scheduler, and they are destroyed in reverse.
    foundation::ManualScheduler scheduler{clock};
    WorkflowMock flow{&scheduler};

    QString state(qint64 id) const
    {
        for (const MockTicket& t : flow.tickets())
            if (t.id == id)
                return t.state;
        // A missing ticket gives a text that matches no state, so a comparison fails readably.
        return QStringLiteral("(gone)");
    }
    // Keeps the order of the list, so comparing ids checks the sorting as well.
    QList<qint64> ids(const QList<MockTicket>& list) const
    {
        QList<qint64> out;
        for (const MockTicket& t : list)
            out << t.id;
        return out;
    }
};

TEST(WorkflowMock, AFreshRunIsTheSampleAtItsFirstStep)
{
    WorkflowRig rig;
    WorkflowMock& f = rig.flow;
    EXPECT_EQ(f.step(), 0);
    EXPECT_EQ(f.milestone(), 1);
    EXPECT_EQ(f.tickets().size(), 6);
    EXPECT_EQ(f.count("proposed"), 6);
    EXPECT_EQ(f.repos(), (QStringList{"hobbet", "larchway", "pinwheel", "showroom"}));
    EXPECT_EQ(rig.ids(f.tickets("pinwheel")), (QList<qint64>{1, 2}));
    EXPECT_EQ(f.hint(), "The main session drafted 6 tickets from your talk.");
    EXPECT_EQ(f.mainLabel(), "Next: Rank");
}

TEST(WorkflowMock, AWholeMilestoneRunsOnTheClock)
{
    WorkflowRig rig;
    WorkflowMock& f = rig.flow;
    f.pressMain();
    EXPECT_EQ(f.step(), 1);
    f.pressMain();
    EXPECT_TRUE(f.thinking());
    EXPECT_FALSE(f.mainEnabled()) << "Rank is greyed while it thinks";
    // One millisecond short of the wait, then the last one, pins the moment the ranking ends.
    rig.scheduler.advance(WorkflowMock::rankMs - 1);
    EXPECT_TRUE(f.thinking());
    rig.scheduler.advance(1);
    EXPECT_FALSE(f.thinking());
    EXPECT_EQ(f.step(), 2);
    EXPECT_EQ(rig.ids(f.picked()), (QList<qint64>{1, 3, 5}));
    EXPECT_EQ(rig.ids(f.tickets("pinwheel")), (QList<qint64>{1, 2}));
    EXPECT_EQ(rig.ids(f.tickets("hobbet")), (QList<qint64>{3, 4}));
    EXPECT_EQ(f.tickets("hobbet").at(0).reason, "Needs 1; the demo itself");
    EXPECT_EQ(f.hint(), "3 picked. Tick or untick, or ask about one.");
    EXPECT_EQ(f.mainLabel(), "\u25B6 Start 3");

    // An empty question is still answered, with empty quotation marks in the reply.
    f.ask(2, QString());
    rig.scheduler.advance(WorkflowMock::answerMs);
    EXPECT_EQ(
        f.tickets("pinwheel").at(1).answer,
        "You asked: \u201C\u201D. My take: keep it in this milestone if the demo needs it; otherwise the next one.");
    f.ask(999, "anything");
    EXPECT_FALSE(f.thinking()) << "no such ticket, no question";

    f.pressMain();
    EXPECT_EQ(f.step(), 3);
    // One worker per repository, side by side.
    EXPECT_EQ(f.count("doing"), 3);
    EXPECT_EQ(f.hint(), "Working: 0 done, 3 doing, 0 waiting.");
    // The three picked tickets lie in different repositories, so a single work period finishes
    // them together and the run moves to step 4 by itself.
    rig.scheduler.advance(WorkflowMock::workMs);
    EXPECT_EQ(f.count("done"), 3);
    EXPECT_EQ(f.step(), 4);
    // The proof differs from ticket to ticket, so just its shape is checked: "mock-" and seven hex
    // digits.
    static const QRegularExpression proof("^mock-[0-9a-f]{7}$");
    for (const MockTicket& t : f.tickets())
        if (t.state == "done") {
            EXPECT_TRUE(proof.match(t.proof.value_or("")).hasMatch()) << t.proof.value_or("").toStdString();
        }
    EXPECT_EQ(f.hint(), "Milestone 1: 3 done. 3 stay proposed for next time.");

    f.pressMain();
    EXPECT_EQ(f.milestone(), 2);
    EXPECT_EQ(f.step(), 0);
    // The done tickets 1, 3 and 5 leave, the unfinished 2, 4 and 6 carry over, and two new ideas
    // join at the end.
    EXPECT_EQ(rig.ids(f.tickets()), (QList<qint64>{2, 4, 6, 101, 102}));
    for (const MockTicket& t : f.tickets()) {
        EXPECT_FALSE(t.rank || t.reason || t.answer || t.picked) << t.id;
        EXPECT_EQ(t.state, "proposed");
    }
    f.setStep(1);
    f.rank();
    rig.scheduler.advance(WorkflowMock::rankMs);
    EXPECT_TRUE(f.picked().isEmpty());
    EXPECT_EQ(f.tickets("showroom").last().rank, 151);
    EXPECT_EQ(f.tickets("showroom").last().reason, "New idea: not ranked against the plan yet");
    EXPECT_FALSE(f.mainEnabled()) << "nothing picked, nothing to start";
}

TEST(WorkflowMock, APauseHoldsTheWorkersBetweenTickets)
{
    WorkflowRig rig;
    WorkflowMock& f = rig.flow;
    // Tickets 1 and 2 share a repository and so a worker: the second must queue behind the first,
    // which gives the pause something to hold back.
    f.togglePicked(1);
    f.togglePicked(2);
    f.setStep(2);
    f.start();
    EXPECT_EQ(rig.state(1), "doing");
    EXPECT_EQ(rig.state(2), "queued");
    f.pressMain();
    EXPECT_TRUE(f.paused());
    EXPECT_EQ(f.mainLabel(), "\u25B6 Resume");
    rig.scheduler.advance(WorkflowMock::workMs);
    EXPECT_EQ(rig.state(1), "done") << "the ticket under way finishes";
    rig.scheduler.advance(10 * WorkflowMock::workMs);
    EXPECT_EQ(rig.state(2), "queued") << "no new ticket starts while paused";
    f.pressMain();
    // A paused worker looks again at intervals, so the resume takes effect at its next look, at
    // most pausePollMs later.
    rig.scheduler.advance(WorkflowMock::pausePollMs);
    EXPECT_EQ(rig.state(2), "doing");
    rig.scheduler.advance(WorkflowMock::workMs);
    EXPECT_EQ(f.step(), 4);

    // A picked ticket that is no longer proposed is left alone by another start.
    f.setStep(2);
    f.start();
    EXPECT_EQ(rig.state(1), "done");
    EXPECT_EQ(f.step(), 4) << "nothing queued: the workers end at once";
}

TEST(WorkflowMock, StartingOverMidRunLeavesNothingOfTheOldRun)
{
    WorkflowRig rig;
    WorkflowMock& f = rig.flow;
    f.setStep(1);
    f.rank();
    rig.scheduler.advance(WorkflowMock::rankMs);
    f.start();
    f.ask(2, "Now?");
    f.rank(); // a ranking under way too
    // Stopping halfway through the work leaves the workers in mid-wait when the reset comes.
    rig.scheduler.advance(WorkflowMock::workMs / 2);
    ASSERT_EQ(f.count("doing"), 3);

    f.reset();
    EXPECT_EQ(f.step(), 0);
    EXPECT_EQ(f.milestone(), 1);
    EXPECT_FALSE(f.thinking());
    EXPECT_EQ(f.tickets(), WorkflowMock::sample());
    EXPECT_EQ(rig.scheduler.pending(), 0u) << "every wait of the old run ended";
    rig.scheduler.advance(60'000);
    EXPECT_EQ(f.tickets(), WorkflowMock::sample()) << "nothing woke into the fresh run";
    EXPECT_EQ(f.step(), 0);

    // The fresh run goes the whole way, and its new ideas continue the numbering.
    f.pressMain();
    f.pressMain();
    rig.scheduler.advance(WorkflowMock::rankMs);
    f.pressMain();
    rig.scheduler.advance(WorkflowMock::workMs);
    f.pressMain();
    // The first three places belong to the tickets carried over, so the new ideas start at index
    // 3. The run cut short made none, hence 101.
    EXPECT_EQ(rig.ids(f.tickets()).mid(3), (QList<qint64>{101, 102}));
    f.reset();
    f.setStep(4);
    // With nothing done, the six sample tickets carry over and the new ones start at index 6. The
    // reset doesn't turn back the numbering: 101 and 102 are used up, so 103 follows.
    f.nextMilestone();
    EXPECT_EQ(rig.ids(f.tickets()).mid(6), (QList<qint64>{103, 104}));
}

} // namespace
