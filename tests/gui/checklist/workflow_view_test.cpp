// The practice run in its window on the injected clock: the steps walked with the footer's
// main button and Return, ticks and a question at the pick step, the run's marks while the
// simulated agents work, a pause that lets the ticket under way finish, and Start over in the
// middle of a run, after which nothing of the old run reaches the fresh one.
#include "gui/checklist/workflow_view.h"
#include "base/checklist/checklist_view.h"
#include "base/checklist/workflow_mock.h"
#include "checklist_window_rig.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace checklistwindowtest;

namespace {

struct FlowRig : WindowRig {
    FlowRig() : WindowRig({}, QStringLiteral("workflow")) { turn(); }
    WorkflowView* flowView() { return view->workflow(); }
    WorkflowMock& flow() { return view->flow(); }
    // The view builds its rows on the next turn.
    void turn()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void after(qint64 ms)
    {
        scheduler.advance(ms);
        turn();
    }
    QWidget* ticket(qint64 id) { return flowView()->findChild<QWidget*>(QStringLiteral("ticket:%1").arg(id)); }
    QString mark(qint64 id)
    {
        QWidget* t = ticket(id);
        if (!t)
            return "none";
        for (QWidget* w : t->findChildren<QWidget*>())
            if (w->objectName().startsWith("mark:"))
                return w->objectName().mid(5);
        return "none";
    }
    QToolButton* tick(qint64 id)
    {
        QWidget* t = ticket(id);
        return t ? t->findChild<QToolButton*>("mark:proposed") : nullptr;
    }
    QString text(const char* name)
    {
        auto* l = flowView()->findChild<QLabel*>(name);
        return l ? l->text() : QString("none");
    }
    QStringList sections()
    {
        QStringList out;
        for (QWidget* w : flowView()->findChildren<QWidget*>())
            if (w->objectName().startsWith("section:") && w->isVisibleTo(flowView()))
                out << w->objectName().mid(8);
        return out;
    }
    QPushButton* main() { return flowView()->mainButton(); }
};

} // namespace

TEST(WorkflowView, AFreshRunWalksToReviewOnTheInjectedClockAndStartOverMidRunLeavesNothingBehind)
{
    FlowRig rig;
    ASSERT_TRUE(rig.flowView()->isVisible()) << "the window opens on the stored mode";
    EXPECT_EQ(rig.sections(), (QStringList{"hobbet", "larchway", "pinwheel", "showroom"}));
    EXPECT_EQ(rig.text("hint"), "The main session drafted 6 tickets from your talk.");
    EXPECT_EQ(rig.main()->text(), "Next: Rank");
    EXPECT_EQ(rig.text("milestone"), "Milestone 1");
    ASSERT_NE(rig.tick(1), nullptr);
    EXPECT_FALSE(rig.tick(1)->isEnabled());
    EXPECT_EQ(rig.tick(1)->toolTip(), "You pick in step 3");
    EXPECT_TRUE(rig.flowView()->findChildren<QWidget*>("rank").isEmpty()) << "no ranks before ranking";
    EXPECT_TRUE(rig.flowView()->findChildren<QWidget*>("askAbout").isEmpty());
    EXPECT_EQ(rig.flowView()->findChild<QLabel*>("bannerText")->text(),
              "Practice run: sample tasks, 2 seconds each. Nothing is saved or sent.");

    // Return presses the step's main button.
    rig.flowView()->setFocus();
    QTest::keyClick(rig.flowView(), Qt::Key_Return);
    rig.turn();
    EXPECT_EQ(rig.flow().step(), 1);
    EXPECT_EQ(rig.main()->text(), "Rank");
    QTest::mouseClick(rig.main(), Qt::LeftButton);
    rig.turn();
    EXPECT_TRUE(rig.flowView()->findChild<QWidget*>("thinking")->isVisibleTo(rig.flowView()));
    EXPECT_EQ(rig.text("thinkingText"), "The main session is thinking…");
    EXPECT_FALSE(rig.main()->isEnabled()) << "Rank is greyed while the session thinks";
    rig.after(1199);
    EXPECT_EQ(rig.flow().step(), 1) << "the ranking takes 1.2 s";
    rig.after(1);
    EXPECT_EQ(rig.flow().step(), 2);
    EXPECT_FALSE(rig.flowView()->findChild<QWidget*>("thinking")->isVisibleTo(rig.flowView()));
    EXPECT_EQ(rig.main()->text(), "▶ Start 3");
    EXPECT_EQ(rig.text("hint"), "3 picked. Tick or untick, or ask about one.");
    EXPECT_TRUE(rig.tick(1)->property("picked").toBool());
    EXPECT_TRUE(rig.tick(1)->isEnabled());
    EXPECT_EQ(rig.tick(1)->toolTip(), "Tick to bring it into this milestone");
    EXPECT_EQ(rig.flowView()->findChildren<QWidget*>("rank").size(), 6);
    EXPECT_EQ(rig.flowView()->findChildren<QWidget*>("askAbout").size(), 6);

    // A tick comes off and goes back; a question about one ticket is answered a second later.
    QTest::mouseClick(rig.tick(5), Qt::LeftButton);
    rig.turn();
    EXPECT_EQ(rig.main()->text(), "▶ Start 2");
    QTest::mouseClick(rig.tick(5), Qt::LeftButton);
    rig.turn();
    EXPECT_EQ(rig.main()->text(), "▶ Start 3");
    QTest::mouseClick(rig.ticket(6)->findChild<QPushButton*>("askAbout"), Qt::LeftButton);
    rig.turn();
    auto* question = rig.flowView()->findChild<QLineEdit*>("question");
    ASSERT_NE(question, nullptr) << "Ask… opens the question box under its ticket";
    EXPECT_TRUE(rig.ticket(6)->isAncestorOf(question));
    auto* ask = rig.flowView()->findChild<QPushButton*>("askButton");
    EXPECT_FALSE(ask->isEnabled()) << "Ask waits for words";
    QTest::keyClicks(question, "Is the demo page needed now?");
    EXPECT_TRUE(ask->isEnabled());
    EXPECT_EQ(rig.flowView()->findChild<QLineEdit*>("question"), question) << "typing keeps the field";
    QTest::keyClick(question, Qt::Key_Return);
    rig.turn();
    EXPECT_EQ(rig.flowView()->findChild<QLineEdit*>("question"), nullptr) << "the box closes once asked";
    EXPECT_EQ(rig.flow().step(), 2) << "Return in the question field asks; it does not start the run";
    rig.after(1000);
    auto* answer = rig.ticket(6)->findChild<QLabel*>("answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->text().startsWith("You asked: “Is the demo page needed now?”"));

    // The run: three workers at once, each ticket 2 s.
    QTest::mouseClick(rig.main(), Qt::LeftButton);
    rig.turn();
    EXPECT_EQ(rig.flow().step(), 3);
    EXPECT_EQ(rig.mark(1), "doing");
    EXPECT_EQ(rig.mark(3), "doing");
    EXPECT_EQ(rig.mark(5), "doing");
    EXPECT_EQ(rig.mark(2), "proposed");
    EXPECT_EQ(rig.text("hint"), "Working: 0 done, 3 doing, 0 waiting.");
    EXPECT_EQ(rig.main()->text(), "■ Pause");

    // Start over in the middle of the run: the sample again, and the old run's waits end.
    rig.after(1000);
    QTest::mouseClick(rig.flowView()->findChild<QPushButton*>("startOver"), Qt::LeftButton);
    rig.turn();
    EXPECT_EQ(rig.flow().step(), 0);
    EXPECT_EQ(rig.text("milestone"), "Milestone 1");
    EXPECT_EQ(rig.main()->text(), "Next: Rank");
    for (qint64 id = 1; id <= 6; ++id)
        EXPECT_EQ(rig.mark(id), "proposed") << id;
    rig.after(5000);
    for (const MockTicket& t : rig.flow().tickets()) {
        EXPECT_EQ(t.state, "proposed") << t.id << ": nothing of the old run marks the fresh one";
        EXPECT_FALSE(t.proof) << t.id;
    }
    EXPECT_EQ(rig.flow().step(), 0) << "no old worker moves the fresh run to review";

    // A full run from the start, with a pause while tickets are under way.
    QTest::mouseClick(rig.main(), Qt::LeftButton); // Next: Rank
    rig.turn();
    QTest::mouseClick(rig.main(), Qt::LeftButton); // Rank
    rig.after(1200);
    QTest::mouseClick(rig.tick(2), Qt::LeftButton); // pinwheel now has two tickets queued
    rig.turn();
    QTest::mouseClick(rig.main(), Qt::LeftButton); // ▶ Start 4
    rig.turn();
    EXPECT_EQ(rig.mark(2), "queued");
    QTest::mouseClick(rig.main(), Qt::LeftButton); // ■ Pause
    rig.turn();
    EXPECT_EQ(rig.main()->text(), "▶ Resume");
    rig.after(2000);
    EXPECT_EQ(rig.mark(1), "done") << "the ticket under way finishes its 2 s";
    EXPECT_EQ(rig.mark(2), "queued") << "no further ticket starts while paused";
    EXPECT_EQ(rig.text("hint"), "Working: 3 done, 0 doing, 1 waiting.");
    auto* struck = rig.ticket(1)->findChild<QLabel*>("title");
    EXPECT_TRUE(struck->font().strikeOut());
    rig.after(5000);
    EXPECT_EQ(rig.mark(2), "queued");
    QTest::mouseClick(rig.main(), Qt::LeftButton); // ▶ Resume
    rig.after(200);
    EXPECT_EQ(rig.mark(2), "doing") << "the lifted pause is noticed within 0.2 s";
    rig.after(2000);
    EXPECT_EQ(rig.flow().step(), 4);
    EXPECT_EQ(rig.text("hint"), "Milestone 1: 4 done. 2 stay proposed for next time.");
    EXPECT_EQ(rig.main()->text(), "Next milestone");
    QTest::mouseClick(rig.main(), Qt::LeftButton);
    rig.turn();
    EXPECT_EQ(rig.text("milestone"), "Milestone 2");
    EXPECT_EQ(rig.sections(), (QStringList{"hobbet", "larchway", "showroom"})) << "pinwheel has no tickets left";
    ASSERT_NE(rig.ticket(101), nullptr);
    EXPECT_EQ(rig.ticket(101)->findChild<QLabel*>("title")->text(), "Pricing page");

    // The run is the window's: switching to the table and back shows the same run.
    rig.view->segment("table")->click();
    rig.turn();
    EXPECT_FALSE(rig.flowView()->isVisible());
    rig.view->segment("workflow")->click();
    rig.turn();
    EXPECT_EQ(rig.text("milestone"), "Milestone 2");
}
