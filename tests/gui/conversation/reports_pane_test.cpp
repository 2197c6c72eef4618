// The briefs and the meeting room in the agents window over a copy of the basic data home with
// briefs and meetings written as run folders: the cards and what they show, the shared archive
// switch, archiving round-tripped through the settings file, Move to Trash leaving a working
// turn in place, the meeting button, Open, and everything listed marked seen on showing.
#include "gui/conversation/reports_pane.h"
#include "gui/conversation/pane_rig.h"
#include "gui/conversation/shelf_controls.h"
#include "gui/look/markdown_view.h"

#include <QFileInfo>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using panetest::PaneRig;

namespace {

void briefsAndMeetings(agenttest::Rig& rig)
{
    panetest::conversation(
        rig, "B1",
        {{"20260103-080000",
          {{"kind", "brief"}, {"input.md", "brief"}, {"result.md", "Morning brief [[END_CALL]]\n\n\n\n"}}}});
    panetest::conversation(rig, "B2",
                           {{"20260102-090000", {{"kind", "brief"}, {"result.md", "Older brief"}, {"seen", ""}}},
                            {"20260102-091000", {{"kind", "chat"}, {"result.md", "a reply"}}},
                            {"20260102-092000", {{"kind", "chat"}, {"result.md", "another"}}}});
    // Idle for weeks: archived by age.
    panetest::conversation(rig, "B0", {{"20251201-080000", {{"kind", "brief"}, {"result.md", "Ancient"}}}});
    panetest::conversation(rig, "M1",
                           {{"20260103-100000",
                             {{"kind", "board"},
                              {"agenda", "  Budget \n"},
                              {"attendees", "mission-news, mission-news/scout\n"},
                              {"result.md", "## Notes\n\nWe agreed."}}}});
    // A meeting whose follow-up is still being written.
    panetest::conversation(rig, "M2",
                           {{"20260103-110000", {{"kind", "board"}, {"agenda", ""}, {"result.md", "First notes"}}},
                            {"20260103-111000", {{"kind", "chat"}, {"status", "working"}}}});
}

QStringList cardIds(const ReportsPane* pane)
{
    QStringList out;
    for (const BriefCard* c : pane->cards())
        out.append(c->chat().id);
    return out;
}

} // namespace

TEST(ReportsPane, BriefsShowTheirCardsAndAreMarkedSeenWhenShown)
{
    PaneRig w(briefsAndMeetings);
    w.open(HubState::Selection::briefs());
    auto* pane = w.pane<ReportsPane>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->findChild<QLabel*>("title")->text(), "Briefs");
    EXPECT_EQ(pane->findChild<QLabel*>("note")->text(),
              "Pim's summary of every mission's latest report, newest first.");
    EXPECT_EQ(pane->meetingButton(), nullptr);
    // Newest first; the idle one is archived and left out.
    EXPECT_EQ(cardIds(pane), (QStringList{"20260103-080000", "20260102-090000"}));
    EXPECT_TRUE(pane->archivedToggle()->isVisibleTo(pane));
    EXPECT_EQ(pane->archivedToggle()->text(), "Archived (1)");
    EXPECT_FALSE(pane->archivedToggle()->isChecked());
    EXPECT_FALSE(pane->emptyNote()->isVisibleTo(pane));

    const BriefCard* morning = pane->cards()[0];
    EXPECT_EQ(morning->messages(), nullptr);
    ASSERT_NE(morning->report(), nullptr);
    EXPECT_EQ(morning->report()->text(), "Morning brief\n");
    EXPECT_EQ(morning->date()->text(), ReportList::cardDate(morning->chat(), Clock::Context::current()));
    EXPECT_TRUE(morning->date()->text().contains(QString::fromUtf8(" · ")));
    EXPECT_EQ(morning->agenda(), nullptr);
    const BriefCard* older = pane->cards()[1];
    ASSERT_NE(older->messages(), nullptr);
    EXPECT_EQ(older->messages()->text(), QString::fromUtf8("· 3 messages"));
    EXPECT_EQ(older->report()->text(), "Older brief\n"); // the first turn's report

    // Showing the pane marks every listed turn seen, the archived conversation's too.
    ASSERT_FALSE(QFileInfo::exists(w.runDir("20260103-080000") + "/seen"));
    w.shot("reports_briefs");
    w.settle();
    for (const char* id : {"20260103-080000", "20260102-091000", "20260102-092000", "20251201-080000"})
        EXPECT_TRUE(QFileInfo::exists(w.runDir(id) + "/seen")) << id;

    // Open shows the conversation in the chat pane (the seen marks rebuilt the cards).
    ASSERT_EQ(cardIds(pane).first(), "20260103-080000");
    pane->cards().first()->open()->click();
    EXPECT_EQ(w.state.selection(), HubState::Selection::chat("20260103-080000"));
}

TEST(ReportsPane, ArchivingRoundTripsThroughTheSettingsFile)
{
    PaneRig w(briefsAndMeetings);
    w.open(HubState::Selection::briefs());
    auto* pane = w.pane<ReportsPane>();
    ASSERT_NE(pane, nullptr);
    const qint64 tick = w.state.tick();

    QMenu* menu = pane->cards()[0]->menu();
    ASSERT_NE(PaneRig::action(menu, "Archive"), nullptr);
    EXPECT_EQ(PaneRig::action(menu, "Unarchive"), nullptr);
    PaneRig::action(menu, "Archive")->trigger();
    EXPECT_EQ(w.state.tick(), tick + 1);
    EXPECT_TRUE(w.onDisk().archived.contains("20260103-080000"));
    w.settle();
    EXPECT_EQ(cardIds(pane), QStringList{"20260102-090000"});
    EXPECT_EQ(pane->archivedToggle()->text(), "Archived (2)");

    // The switch lists the archived ones, faded.
    pane->archivedToggle()->click();
    EXPECT_TRUE(ReportList::showArchived(ConversationShelf::defaults()));
    w.settle();
    EXPECT_EQ(cardIds(pane), (QStringList{"20260103-080000", "20260102-090000", "20251201-080000"}));
    EXPECT_NE(pane->cards()[0]->graphicsEffect(), nullptr);
    EXPECT_EQ(pane->cards()[1]->graphicsEffect(), nullptr);
    w.shot("reports_briefs_archived");

    // Unarchiving the idle one keeps it out of the archive from now on.
    QMenu* again = pane->cards()[2]->menu();
    ASSERT_NE(PaneRig::action(again, "Unarchive"), nullptr);
    PaneRig::action(again, "Unarchive")->trigger();
    const ChatShelf::Lists lists = w.onDisk();
    EXPECT_TRUE(lists.kept.contains("20251201-080000"));
    EXPECT_FALSE(lists.archived.contains("20251201-080000"));
    w.settle();
    EXPECT_EQ(pane->archivedToggle()->text(), "Archived (1)");
    EXPECT_EQ(pane->cards()[2]->graphicsEffect(), nullptr);
}

TEST(ReportsPane, TheMeetingRoomListsMeetingsAndCallsOne)
{
    PaneRig w(briefsAndMeetings);
    w.open(HubState::Selection::room(QString()));
    auto* pane = w.pane<ReportsPane>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->findChild<QLabel*>("title")->text(), "Meeting room");
    EXPECT_EQ(cardIds(pane), (QStringList{"20260103-110000", "20260103-100000"}));
    EXPECT_FALSE(pane->archivedToggle()->isVisibleTo(pane));

    const BriefCard* writing = pane->cards()[0];
    ASSERT_NE(writing->writing(), nullptr); // the last turn works: no report yet
    EXPECT_EQ(writing->report(), nullptr);
    ASSERT_NE(writing->agenda(), nullptr);
    EXPECT_EQ(writing->agenda()->text(), "About: ");
    const BriefCard* notes = pane->cards()[1];
    EXPECT_EQ(notes->agenda()->text(), "About: Budget");
    EXPECT_EQ(notes->attendees()->text(), "In the room: mission-news, mission-news/scout");
    ASSERT_NE(notes->report(), nullptr);
    EXPECT_EQ(notes->writing(), nullptr);
    w.shot("reports_meeting_room");

    ASSERT_NE(pane->meetingButton(), nullptr);
    EXPECT_EQ(pane->meetingButton()->text(), "Call a meeting");
    pane->meetingButton()->click();
    ASSERT_TRUE(w.state.meetingSetup().has_value());
    EXPECT_EQ(w.state.meetingSetup()->team, QString());
}

TEST(ReportsPane, MoveToTrashLeavesAWorkingTurnInPlace)
{
    PaneRig w(briefsAndMeetings);
    w.open(HubState::Selection::room(QString()));
    auto* pane = w.pane<ReportsPane>();
    ASSERT_NE(pane, nullptr);
    QMenu* menu = pane->cards()[0]->menu();
    PaneRig::action(menu, "Move to Trash")->trigger();
    EXPECT_FALSE(QFileInfo::exists(w.runDir("20260103-110000")));
    EXPECT_TRUE(QFileInfo::exists(PaneRig::trashed("20260103-110000")));
    EXPECT_TRUE(QFileInfo::exists(w.runDir("20260103-111000")));
    w.settle();
    // What is left of it is no meeting any more; the other meeting stays.
    pane = w.pane<ReportsPane>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(cardIds(pane), QStringList{"20260103-100000"});
}

TEST(ReportsPane, NothingListedSaysSo)
{
    PaneRig w;
    w.open(HubState::Selection::briefs());
    auto* pane = w.pane<ReportsPane>();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->cards().isEmpty());
    EXPECT_TRUE(pane->emptyNote()->isVisibleTo(pane));
    EXPECT_EQ(pane->emptyNote()->text(), "Nothing here yet.");
    EXPECT_FALSE(pane->archivedToggle()->isVisibleTo(pane));
}
