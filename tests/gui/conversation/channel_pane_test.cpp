// A channel place in the agents window over a copy of the basic data home with Telegram and
// phone conversations written as run folders: the rows and what they show, Open by click,
// archiving round-tripped through the settings file, the switch shared with the briefs, Move
// to Trash leaving a working turn in place, and nothing marked seen.
#include "gui/conversation/channel_pane.h"
#include "gui/conversation/pane_rig.h"
#include "gui/conversation/reports_pane.h"
#include "gui/conversation/shelf_controls.h"

#include <QFileInfo>
#include <QGraphicsEffect>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using panetest::PaneRig;

namespace {

void channels(agenttest::Rig& rig)
{
    panetest::conversation(rig, "T1",
                           {{"20260103-090000",
                             {{"kind", "telegram"},
                              {"input.md", "Where is my parcel?"},
                              {"result.md", "It is in Leipzig.\n\nArrives Monday. [[END_CALL]]"}}}});
    panetest::conversation(
        rig, "T2",
        {{"20260102-080000",
          {{"kind", "telegram"}, {"input.md", "Plan my week"}, {"seen", ""}, {"result.md", "Done."}}},
         {"20260102-081000", {{"kind", "telegram"}, {"status", "working"}}}});
    panetest::conversation(rig, "P1", {{"20260103-070000", {{"kind", "phone"}, {"input.md", "Call about dinner"}}}});
    panetest::conversation(rig, "B1", {{"20251201-080000", {{"kind", "brief"}, {"result.md", "Ancient brief"}}}});
}

QStringList rowIds(const ChannelPane* pane)
{
    QStringList out;
    for (const ChannelRow* r : pane->rows())
        out.append(r->chat().id);
    return out;
}

} // namespace

TEST(ChannelPane, ListsTheChannelsConversationsAsRows)
{
    PaneRig w(channels);
    w.open(HubState::Selection::channel("Telegram"));
    auto* pane = w.pane<ChannelPane>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->findChild<QLabel*>("title")->text(), "Telegram");
    EXPECT_EQ(rowIds(pane), (QStringList{"20260103-090000", "20260102-080000"}));
    EXPECT_FALSE(pane->archivedToggle()->isVisibleTo(pane));
    EXPECT_FALSE(pane->emptyNote()->isVisibleTo(pane));

    const ChannelRow* parcel = pane->rows()[0];
    EXPECT_EQ(parcel->question()->text(), "Where is my parcel?");
    EXPECT_EQ(parcel->question()->font().weight(), QFont::DemiBold); // an unseen answer waits
    ASSERT_NE(parcel->preview(), nullptr);
    EXPECT_EQ(parcel->preview()->text(), "It is in Leipzig.  Arrives Monday. ");
    EXPECT_FALSE(parcel->meta()->text().contains("messages"));
    EXPECT_FALSE(parcel->meta()->text().isEmpty());

    const ChannelRow* week = pane->rows()[1];
    EXPECT_EQ(week->question()->font().weight(), QFont::Normal);
    EXPECT_EQ(week->preview(), nullptr); // its last turn has no answer yet
    EXPECT_TRUE(week->meta()->text().endsWith(QString::fromUtf8(" · 2 messages")))
        << week->meta()->text().toStdString();
    w.shot("channel_telegram");

    // Nothing is marked seen by showing the list.
    w.settle();
    EXPECT_FALSE(QFileInfo::exists(w.runDir("20260103-090000") + "/seen"));

    // A click anywhere on the row opens the conversation.
    QTest::mouseClick(pane->rows()[1], Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(w.state.selection(), HubState::Selection::chat("20260102-080000"));
}

TEST(ChannelPane, ArchivingRoundTripsAndTheSwitchIsSharedWithTheBriefs)
{
    PaneRig w(channels);
    w.open(HubState::Selection::channel("Telegram"));
    auto* pane = w.pane<ChannelPane>();
    ASSERT_NE(pane, nullptr);
    PaneRig::action(pane->rows()[0]->menu(), "Archive")->trigger();
    EXPECT_TRUE(w.onDisk().archived.contains("20260103-090000"));
    w.settle();
    EXPECT_EQ(rowIds(pane), QStringList{"20260102-080000"});
    ASSERT_TRUE(pane->archivedToggle()->isVisibleTo(pane));
    EXPECT_EQ(pane->archivedToggle()->text(), "Archived (1)");

    pane->archivedToggle()->click();
    w.settle();
    EXPECT_EQ(rowIds(pane), (QStringList{"20260103-090000", "20260102-080000"}));
    EXPECT_NE(pane->rows()[0]->graphicsEffect(), nullptr);

    // The briefs follow the same switch: their archived brief is listed.
    w.state.setSelection(HubState::Selection::briefs());
    w.settle();
    auto* briefs = w.pane<ReportsPane>();
    ASSERT_NE(briefs, nullptr);
    ASSERT_EQ(briefs->cards().size(), 1);
    EXPECT_EQ(briefs->cards()[0]->chat().id, "20251201-080000");
    EXPECT_TRUE(briefs->archivedToggle()->isChecked());

    // Back in the channel, unarchive it again.
    w.state.setSelection(HubState::Selection::channel("Telegram"));
    w.settle();
    pane = w.pane<ChannelPane>();
    ASSERT_NE(pane, nullptr);
    PaneRig::action(pane->rows()[0]->menu(), "Unarchive")->trigger();
    EXPECT_TRUE(w.onDisk().kept.contains("20260103-090000"));
    w.settle();
    EXPECT_FALSE(pane->archivedToggle()->isVisibleTo(pane));
    EXPECT_EQ(pane->rows()[0]->graphicsEffect(), nullptr);
}

TEST(ChannelPane, MoveToTrashLeavesAWorkingTurnInPlace)
{
    PaneRig w(channels);
    w.open(HubState::Selection::channel("Telegram"));
    auto* pane = w.pane<ChannelPane>();
    ASSERT_NE(pane, nullptr);
    PaneRig::action(pane->rows()[1]->menu(), "Move to Trash")->trigger();
    EXPECT_FALSE(QFileInfo::exists(w.runDir("20260102-080000")));
    EXPECT_TRUE(QFileInfo::exists(PaneRig::trashed("20260102-080000")));
    EXPECT_TRUE(QFileInfo::exists(w.runDir("20260102-081000")));
}

// The channel of this computer's own chats is titled as its sidebar row is, in this desktop's
// words: no "On this Mac" on Linux.
TEST(ChannelPane, ThisComputersChannelIsTitledInThisDesktopsWords)
{
    PaneRig w(channels);
    w.open(HubState::Selection::channel("Mac"));
    auto* pane = w.pane<ChannelPane>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->findChild<QLabel*>("title")->text(), "On this computer");
}

TEST(ChannelPane, AChannelWithoutConversationsSaysSo)
{
    PaneRig w(channels);
    w.open(HubState::Selection::channel("Talk"));
    auto* pane = w.pane<ChannelPane>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->findChild<QLabel*>("title")->text(), "Talk to Pim");
    EXPECT_TRUE(pane->rows().isEmpty());
    EXPECT_TRUE(pane->emptyNote()->isVisibleTo(pane));
    EXPECT_EQ(pane->emptyNote()->text(), "Nothing here.");
}

TEST(ChannelPane, RowTextsStopAfterTwoLines)
{
    const QString word = QStringLiteral("answer ");
    const struct {
        QString text;
        int width;
        int lines;
        bool cut;
    } cases[] = {
        {"short", 300, 1, false},
        {word.repeated(80), 200, 2, true},
        {"one\ntwo\nthree", 300, 2, true},
        {"one\ntwo", 300, 2, false},
        {"", 300, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text.left(20).toStdString());
        ClampedText t(2);
        t.setText(k.text);
        const QStringList lines = t.shownLines(k.width);
        EXPECT_EQ(lines.size(), k.lines);
        if (!lines.isEmpty()) {
            EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), k.cut) << lines.last().toStdString();
        }
        for (const QString& l : lines)
            EXPECT_LE(t.fontMetrics().horizontalAdvance(l), k.width);
    }
}
