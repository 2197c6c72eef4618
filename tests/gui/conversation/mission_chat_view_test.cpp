// The mission page's side chat: a question typed and sent with keys starts a chat about the
// mission through the real engine, a reply follows it up, text typed while the mission's chat
// works is kept, "New" offers a fresh start; the subject names, and the text and fresh start
// shared by every mission page of the window.
#include "gui/agent_window/mission_chat_view.h"
#include "engine_window_rig.h"
#include "gui/agent_window/reading_pane.h"
#include "gui/agent_window/report_view.h"
#include "gui/agent_window/run_list_view.h"
#include "gui/conversation/composer.h"
#include "gui/conversation/transcript.h"
#include "gui/look/markdown_view.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <gtest/gtest.h>

using windowtest::EngineWindowRig;

namespace {

const QByteArray kMissionAnswer = "tool Read {\"file_path\":\"/tmp/report.md\"}\n"
                                  "tool-result The report.\n"
                                  "sleep 2\n"
                                  "text Read the first one.\n"
                                  "result\n";

MissionChatView* sideChat(HubWindow& w)
{
    auto* frame = qobject_cast<MissionFrame*>(w.reading()->content());
    return frame ? frame->sideChat() : nullptr;
}

void typeAndReturn(MissionChatView* v, const QString& text)
{
    QPlainTextEdit* field = v->composer()->field();
    field->setFocus();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

TEST(MissionChatView, StartsAChatAboutTheMissionAndFollowsItUp)
{
    EngineWindowRig w(kMissionAnswer);
    w.state.setMissionChatOpen(true);
    w.state.setSelection(HubState::Selection::mission("mission-news"));
    HubWindow& win = w.open();
    MissionChatView* v = sideChat(win);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->title()->text(), "Chat about Daily AI News");
    EXPECT_TRUE(v->invitation()->isVisibleTo(v));
    EXPECT_EQ(v->composer()->field()->placeholderText(), "Ask about Daily AI News…");
    EXPECT_FALSE(v->composer()->busy());

    typeAndReturn(v, "What matters?");
    EXPECT_EQ(w.state.missionMessage(), "");
    EXPECT_FALSE(w.state.missionNewChat());
    // On its way: the invitation stays and the composer waits for the new conversation.
    EXPECT_TRUE(v->invitation()->isVisibleTo(v));
    EXPECT_TRUE(v->composer()->busy());

    ASSERT_TRUE(w.until([&] {
        MissionChatView* now = sideChat(win);
        return now && now->chat() && now->chat()->turns.size() == 1 && now->chat()->turns.first().status == "working";
    })) << w.logs.join('\n').toStdString();
    v = sideChat(win);
    EXPECT_EQ(v->chat()->turns.first().question, "What matters?");
    EXPECT_EQ(v->chat()->turns.first().kind, "chat");
    EXPECT_EQ(v->composer()->field()->placeholderText(), "Reply…");
    // Busy: send and Return send nothing and the text stays.
    EXPECT_TRUE(v->composer()->busy());
    w.state.setMissionMessage("keep this");
    v->composer()->refresh();
    v->composer()->submit();
    QTest::keyClick(v->composer()->field(), Qt::Key_Return);
    EXPECT_EQ(w.state.missionMessage(), "keep this");
    w.shot(win, "side_chat_working");

    ASSERT_TRUE(w.until([&] {
        MissionChatView* now = sideChat(win);
        return now && now->chat() && now->chat()->turns.first().status == "done";
    })) << w.logs.join('\n').toStdString();
    v = sideChat(win);
    EXPECT_EQ(v->composer()->field()->toPlainText(), "keep this");
    TurnView* first = v->transcript()->turn(v->chat()->turns.first().id);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->answer(), nullptr);
    EXPECT_EQ(first->answer()->text(), "Read the first one.\n");

    // The kept text goes as a follow-up in the same conversation.
    const QString chatId = v->chat()->id;
    QTest::keyClick(v->composer()->field(), Qt::Key_Return);
    EXPECT_EQ(w.state.missionMessage(), "");
    ASSERT_TRUE(w.until([&] {
        MissionChatView* now = sideChat(win);
        return now && now->chat() && now->chat()->turns.size() == 2 && now->chat()->turns.last().status == "done";
    })) << w.logs.join('\n').toStdString();
    v = sideChat(win);
    EXPECT_EQ(v->chat()->id, chatId);
    EXPECT_EQ(v->chat()->turns.last().question, "keep this");
    w.shot(win, "side_chat_followed");

    // "New" offers a fresh start; typed text stays and the conversation is not deleted.
    w.state.setMissionMessage("next question");
    QTest::mouseClick(v->newButton(), Qt::LeftButton);
    EXPECT_TRUE(w.state.missionNewChat());
    w.beat();
    v = sideChat(win);
    EXPECT_FALSE(v->chat().has_value());
    EXPECT_TRUE(v->invitation()->isVisibleTo(v));
    EXPECT_EQ(v->composer()->field()->placeholderText(), "Ask about Daily AI News…");
    EXPECT_EQ(v->composer()->field()->toPlainText(), "next question");
    EXPECT_EQ(w.store->conversations(*w.store->agentNamed("mission-news")).size(), 1);
}

TEST(MissionChatView, SubjectNamesAndSharedText)
{
    agenttest::Rig rig;
    auto store = rig.make();
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.side"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    AgentEngine engine(*store);
    PageContext context{*store, engine, state, [] { return QStringLiteral("Pim"); }, [] { return QDateTime(); }};

    Mission m;
    m.title = "Watch the parcel";
    struct Case {
        Agent agent;
        QString title, placeholder;
    };
    const Case cases[] = {
        {{"mission-parcel", "shippingbox", "", "", m}, "Chat about Watch the parcel", "Ask about Watch the parcel…"},
        {{"chat", "bubble.left", "", "", std::nullopt}, "Chat about Pim", "Ask about Pim…"},
        {{"daily helper", "person", "", "", std::nullopt}, "Chat about Daily Helper", "Ask about Daily Helper…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agent.name.toStdString());
        MissionChatView v(c.agent, context);
        EXPECT_EQ(v.title()->text(), c.title);
        EXPECT_EQ(v.composer()->field()->placeholderText(), c.placeholder);
        EXPECT_TRUE(v.invitation()->isVisibleTo(&v));
    }

    // Two missions' side chats share the text being typed.
    MissionChatView a(cases[0].agent, context);
    MissionChatView b(cases[2].agent, context);
    QTest::keyClicks(a.composer()->field(), "about the parcel");
    EXPECT_EQ(state.missionMessage(), "about the parcel");
    b.refresh(cases[2].agent);
    EXPECT_EQ(b.composer()->field()->toPlainText(), "about the parcel");
}

// Reply on a report opens the side chat with the opening line in its composer; where the line
// wraps, the composer grows to show all of it: every line is drawn, none scrolled away.
TEST(MissionChatView, ReplysOpeningLineShowsWholeInTheComposer)
{
    testshots::rerunAt(2);
    EngineWindowRig w(kMissionAnswer);
    w.state.setSelection(HubState::Selection::mission("mission-news"));
    HubWindow& win = w.open();
    // A narrow window: the side chat is narrow too.
    win.resize(880, 640);
    w.beat();
    auto* frame = qobject_cast<MissionFrame*>(win.reading()->content());
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(frame->runs()->order().isEmpty());
    auto* card = qobject_cast<ReportView*>(frame->runs()->entry(frame->runs()->order().first()));
    ASSERT_NE(card, nullptr);
    auto* reply = card->findChild<QToolButton*>("reply");
    ASSERT_NE(reply, nullptr);
    ASSERT_TRUE(reply->isVisibleTo(card));
    reply->click();
    ASSERT_TRUE(w.until([&] { return sideChat(win) && sideChat(win)->isVisible(); }));
    QCoreApplication::processEvents();
    MissionChatView* v = sideChat(win);
    w.shot(win, QStringLiteral("side_chat_reply@%1x").arg(testshots::ratio()));
    QPlainTextEdit* field = v->composer()->field();
    EXPECT_TRUE(field->toPlainText().startsWith("About your report of ")) << field->toPlainText().toStdString();

    int lines = 0;
    for (QTextBlock b = field->document()->begin(); b.isValid(); b = b.next())
        lines += b.layout() ? b.layout()->lineCount() : 0;
    ASSERT_GE(lines, 2) << "the opening wraps in the side chat's width";
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0) << "nothing of it is scrolled out of sight";
    EXPECT_GE(field->viewport()->height(), lines * field->fontMetrics().lineSpacing());

    // In the pixels: as many bands of ink as lines, the last one inside the field.
    const QImage img = field->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_DOUBLE_EQ(img.devicePixelRatio(), testshots::ratio());
    const QRgb ground = img.pixel(img.width() - 2, img.height() - 2);
    int bands = 0;
    bool inInk = false;
    for (int y = 0; y < img.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < img.width() && !ink; ++x)
            ink = std::abs(qGray(img.pixel(x, y)) - qGray(ground)) > 80;
        bands += ink && !inInk;
        inInk = ink;
    }
    EXPECT_EQ(bands, lines);
}
