// The quick edit over a copy of a real data home: closing saves only what changed (and starts
// no pull), the "Active" switch moves the pause marker only when it disagrees with the folder,
// an empty title is said and saves nothing, and "More options…" hands the saved changes to the
// form, so saving the form afterwards keeps them.
#include "gui/mission_editor/mission_quick_edit.h"
#include "base/agents/agent_test_support.h"
#include "editor_test_support.h"
#include "gui/mission_editor/schedule_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

// Gives each test a private, writable copy of the "basic" home, a store over it and ways to look
// at the results on disk. The tests drive a popover from open(), destroy it to close it, then read
// mission.json, the pause marker and the recorded launches. Declare the rig before any popover:
// locals die in reverse order, so the popover closes while the store and state it was given still
// exist.
struct QuickRig : editortest::StateRig {
    agenttest::Rig rig;
    std::unique_ptr<AgentStore> store;

    QuickRig()
    {
        agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
        // Made only after the copy, so the store starts over a home that already holds the
        // missions.
        store = rig.make();
    }
    // An unknown name fails the test but does not stop it: the caller goes on with a default
    // Agent.
    Agent agent(const QString& name) const
    {
        const auto a = store->agentNamed(name);
        EXPECT_TRUE(a.has_value()) << name.toStdString();
        return a.value_or(Agent{});
    }
    QString folder(const QString& name) const { return rig.home() + u'/' + name; }
    // A file that can't be opened reads as empty bytes, so a mission missing both before and after
    // an edit compares as unchanged.
    QByteArray missionBytes(const QString& name) const
    {
        QFile f(folder(name) + "/mission.json");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QJsonObject mission(const QString& name) const { return QJsonDocument::fromJson(missionBytes(name)).object(); }
    // Only the existence of "done" counts here; the text that pause() writes into it is not looked
    // at.
    bool paused(const QString& name) const { return QFile::exists(folder(name) + "/done"); }
    void pause(const QString& name) const { agenttest::write(folder(name) + "/done", "paused\n"); }
    // One string per recorded launch, its arguments joined by spaces, in the order they were made.
    QStringList launched() const
    {
        QStringList out;
        for (const auto& c : rig.launcher.calls)
            out.append(c.args.join(u' '));
        return out;
    }
    std::unique_ptr<MissionQuickEdit> open(const QString& name)
    {
        auto q = std::make_unique<MissionQuickEdit>(agent(name), *store, state);
        q->show();
        return q;
    }
};

// Replaces the text through key events, as a user would, so the field also emits the signals that
// setText() leaves out, such as textEdited. An empty text leaves the field cleared.
void retype(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    if (!text.isEmpty())
        QTest::keyClicks(field, text);
}

} // namespace

TEST(MissionQuickEdit, ClosingSavesOnlyWhatChanged)
{
    struct Case {
        const char* what;
        bool pausedBefore;
        std::function<void(MissionQuickEdit&)> edit;
        // True means both that the bytes of mission.json change and that exactly one mission-init
        // is launched. The pause marker is judged apart from it, by pausedAfter.
        bool saves;
        bool pausedAfter;
    };
    const Case cases[] = {
        {"opened and closed", false, [](MissionQuickEdit&) {}, false, false},
        {"opened and closed while paused", true, [](MissionQuickEdit&) {}, false, true},
        {"only the switch", false, [](MissionQuickEdit& q) { q.activeSwitch()->click(); }, false, true},
        {"switched off and on again", false,
         [](MissionQuickEdit& q) {
             // Two clicks bring the switch back to on, which agrees with a folder that has no
             // marker, so nothing is written.
             q.activeSwitch()->click();
             q.activeSwitch()->click();
         },
         false, false},
        {"only the title, a paused mission stays paused", true,
         [](MissionQuickEdit& q) { retype(q.titleField(), "Daily AI digest"); }, true, true},
        {"a cleared title saves nothing, the switch still counts", false,
         [](MissionQuickEdit& q) {
             // Three spaces count as an empty title: mission.json stays as it was, yet the click
             // after it still creates the marker.
             retype(q.titleField(), "   ");
             q.activeSwitch()->click();
         },
         false, true},
    };
    for (const Case& c : cases) {
        // A fresh home for each case, so no marker or launch carries over from the one before.
        QuickRig w;
        if (c.pausedBefore)
            w.pause("mission-news");
        const QByteArray before = w.missionBytes("mission-news");
        {
            // The inner scope is the close: the popover is destroyed at its end, and the checks
            // below need that to have happened.
            auto q = w.open("mission-news");
            EXPECT_EQ(q->activeSwitch()->isChecked(), !c.pausedBefore) << c.what;
            c.edit(*q);
        }
        EXPECT_EQ(w.missionBytes("mission-news") != before, c.saves) << c.what;
        EXPECT_EQ(w.paused("mission-news"), c.pausedAfter) << c.what;
        EXPECT_EQ(w.launched(), c.saves ? QStringList{"mission-init mission-news"} : QStringList()) << c.what;
        // Runs the callback of each launch after the popover is gone. A pull chained to the save
        // would show up as a second call, so the count must still be 1.
        for (auto& call : w.rig.launcher.calls)
            call.started(std::nullopt);
        EXPECT_EQ(w.launched().size(), c.saves ? 1 : 0) << c.what << ": no pull follows the save";
    }
}

TEST(MissionQuickEdit, ATitleChangeRewritesTheMissionKeepingItsSchedule)
{
    QuickRig w;
    {
        auto q = w.open("mission-news");
        EXPECT_EQ(q->titleField()->text(), "Daily AI News");
        EXPECT_EQ(q->briefField()->toPlainText(), "Look for model releases.");
        retype(q->titleField(), "Daily AI digest");
    }
    // Read from disk after the close. Only the title was typed, so the circle, the time and the
    // five weekdays must come through the rewrite.
    const QJsonObject m = w.mission("mission-news");
    EXPECT_EQ(m.value("title").toString(), "Daily AI digest");
    EXPECT_EQ(m.value("circle").toString(), "Research");
    EXPECT_EQ(m.value("schedule").toObject().value("dailyAt").toString(), "07:30");
    EXPECT_EQ(m.value("schedule").toObject().value("weekdays").toArray().size(), 5);
}

TEST(MissionQuickEdit, AnEmptyTitleIsSaidUnderTheField)
{
    QuickRig w;
    auto q = w.open("mission-news");
    // isHidden() reports the note's own flag, whether or not its parents are on screen.
    EXPECT_TRUE(q->titleNote()->isHidden());
    retype(q->titleField(), "");
    EXPECT_FALSE(q->titleNote()->isHidden());
    QTest::keyClicks(q->titleField(), "Back");
    EXPECT_TRUE(q->titleNote()->isHidden());
}

TEST(MissionQuickEdit, RowsFollowTheKindAndTheSwitchNote)
{
    // The marker has to exist before open(), as the switch takes its first position from it.
    QuickRig w;
    // The parcel watch stood down: it opens switched off.
    w.pause("mission-parcel");
    auto watch = w.open("mission-parcel");
    EXPECT_FALSE(watch->activeSwitch()->isChecked());
    EXPECT_EQ(watch->activeNote()->text(), "Paused: nothing runs until you turn it on");
    EXPECT_FALSE(watch->untilRow()->isHidden());
    EXPECT_EQ(watch->untilField()->text(), "it shows delivered");
    EXPECT_TRUE(watch->schedule()->row("start")->isHidden()) << "only a task asks when it runs";
    watch->activeSwitch()->click();
    EXPECT_EQ(watch->activeNote()->text(), "Runs on its schedule");
    // Closes the popover, which is when the switch is compared with the folder.
    watch.reset();
    EXPECT_FALSE(w.paused("mission-parcel")) << "switching it on removed the marker";

    auto routine = w.open("mission-news");
    EXPECT_TRUE(routine->untilRow()->isHidden());
    EXPECT_EQ(routine->schedule()->repeat()->currentText(), "Every weekday");
    EXPECT_FALSE(routine->schedule()->row("at")->isHidden());
    EXPECT_EQ(routine->schedule()->start()->itemText(0), "When you press \u25B6");
    w.shot(routine.get(), "quick_edit_routine");
}

TEST(MissionQuickEdit, TheMarkerMovedMeanwhileIsComparedWhenClosing)
{
    QuickRig w;
    auto q = w.open("mission-news");
    EXPECT_TRUE(q->activeSwitch()->isChecked());
    w.pause("mission-news"); // the watch stood down while the popover was open
    // The switch was never touched. Compared with its position at opening, nothing would have
    // changed and the marker would stay; compared with the folder as it is now, on disagrees with
    // "done", so the marker goes.
    q.reset();
    EXPECT_FALSE(w.paused("mission-news")) << "the switch, still on, wins";
}

TEST(MissionQuickEdit, MoreOptionsKeepsTheChangesInTheFormAndOnDisk)
{
    QuickRig w;
    // Set by hand because open() builds the popover directly; without it, the nullopt check below
    // would prove nothing.
    w.state.setQuickEdit(QStringLiteral("mission-news"));
    auto q = w.open("mission-news");
    retype(q->titleField(), "Daily AI digest");
    QTest::mouseClick(q->moreButton(), Qt::LeftButton);

    // The popover is still alive here, so these checks show that the click itself saves and fills
    // the draft, without waiting for the close.
    EXPECT_EQ(w.state.quickEdit(), std::nullopt);
    EXPECT_EQ(w.state.selection(), HubState::Selection::editMission(QStringLiteral("mission-news")));
    EXPECT_EQ(w.mission("mission-news").value("title").toString(), "Daily AI digest");
    EXPECT_EQ(w.state.draft().name, "mission-news");
    EXPECT_EQ(w.state.draft().title, "Daily AI digest");
    EXPECT_EQ(q->moreButton()->toolTip(), "Everything else: the kind of mission, officer role, skills");

    // The popover goes; its close saves nothing twice.
    const int saves = w.rig.launcher.calls.size();
    q.reset();
    EXPECT_EQ(w.rig.launcher.calls.size(), saves);

    // Saving the form afterwards writes the quick edit's title again, not the old one.
    w.store->save(w.state.draft().mission(), w.state.draft().name, false, false);
    EXPECT_EQ(w.mission("mission-news").value("title").toString(), "Daily AI digest");
    EXPECT_EQ(w.mission("mission-news").value("schedule").toObject().value("dailyAt").toString(), "07:30");
}

TEST(MissionQuickEdit, TheGoalAndTheEndConditionAreSavedAsBuilt)
{
    QuickRig w;
    {
        auto q = w.open("mission-parcel");
        q->briefField()->moveCursor(QTextCursor::End);
        // The saved brief is trimmed: the two trailing spaces are typed but not expected on disk.
        QTest::keyClicks(q->briefField(), "Check the carrier.  ");
        // Spaces are cut at both ends, so this is stored as "it shows delivered or returned".
        retype(q->untilField(), "  it shows delivered or returned ");
    }
    const QJsonObject m = w.mission("mission-parcel");
    EXPECT_EQ(m.value("brief").toString(), "Check the carrier.");
    EXPECT_EQ(m.value("watch").toObject().value("until").toString(), "it shows delivered or returned");
    // The kind and title were not edited and must survive the rewrite.
    EXPECT_EQ(m.value("kind").toString(), "watch");
    EXPECT_EQ(m.value("title").toString(), "Parcel");
}
