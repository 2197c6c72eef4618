// Calling a meeting from the meeting room, end to end: the room's "Call a meeting" button
// opens the sheet, two agents are invited with an agenda, the real engine holds the meeting with
// the scripted fake claude, and the meeting comes up as a card in the room's list.
#include "engine_window_rig.h"
#include "gui/conversation/meeting_setup.h"
#include "gui/conversation/reports_pane.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(MeetingRoom, AMeetingOfTwoAgentsCalledFromTheRoomShowsInItsList)
{
    windowtest::EngineWindowRig w("text The team agrees.\nresult\n", [](agenttest::Rig& rig) {
        rig.agent("mission-blog", "# Blog\n",
                  {{"mission.json", R"({"title": "Blog Watch", "brief": "Read the blogs.", "circle": "Research"})"}});
    });
    w.state.setSelection(HubState::Selection::room(QString()));
    HubWindow& win = w.open();
    QCoreApplication::processEvents();
    auto* room = qobject_cast<ReportsPane*>(win.reading()->content());
    ASSERT_NE(room, nullptr);
    const qsizetype before = room->cards().size();
    ASSERT_NE(room->meetingButton(), nullptr);
    QTest::mouseClick(room->meetingButton(), Qt::LeftButton);
    ASSERT_TRUE(w.until([&] { return win.meetingSheet() != nullptr; }));

    auto* sheet = qobject_cast<MeetingSetup*>(win.meetingSheet());
    ASSERT_NE(sheet, nullptr);
    for (const QString& key : {QStringLiteral("mission-news"), QStringLiteral("mission-blog")}) {
        QCheckBox* person = sheet->person(key);
        ASSERT_NE(person, nullptr) << key.toStdString();
        if (!person->isChecked())
            person->click();
        EXPECT_TRUE(person->isChecked());
    }
    QTest::keyClicks(sheet->agendaField(), "Which posts to write");
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(w.until([&] { return win.meetingSheet() == nullptr; })) << w.logs.join('\n').toStdString();
    EXPECT_EQ(w.state.selection(), HubState::Selection::room(QString()));

    // The room's list gains the meeting once the store reads its run, and keeps it when it ends.
    ReportsPane* shown = nullptr;
    ASSERT_TRUE(w.until([&] {
        shown = qobject_cast<ReportsPane*>(win.reading()->content());
        if (!shown || shown->cards().size() != before + 1)
            return false;
        const auto& turns = shown->cards().first()->chat().turns;
        return !turns.isEmpty() && turns.last().status != QLatin1String("working");
    })) << w.logs.join('\n').toStdString();
    const Conversation& meeting = shown->cards().first()->chat();
    const QString dir = meeting.turns.first().dir;
    QFile agenda(dir + "/agenda");
    ASSERT_TRUE(agenda.open(QIODevice::ReadOnly));
    EXPECT_EQ(agenda.readAll().trimmed(), "Which posts to write");
    QFile attendees(dir + "/attendees");
    ASSERT_TRUE(attendees.open(QIODevice::ReadOnly));
    const QString people = QString::fromUtf8(attendees.readAll());
    EXPECT_TRUE(people.contains("Daily AI News")) << people.toStdString();
    EXPECT_TRUE(people.contains("Blog Watch")) << people.toStdString();
    w.shot(win, "meeting_room_after_meeting");
}
