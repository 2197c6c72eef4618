// The chat page of the agents window over the real engine and the scripted fake claude: a new
// chat typed and sent with keys streams in as a working turn with its steps and then its
// answer; a reply follows it up in the same conversation; a reply that nothing can carry stays
// in the field. Also the headers for each kind of conversation, the empty state and the
// screenshot waiting for the assistant. Screenshots go to ZEPHLE_LOOK_SHOTS.
#include "gui/conversation/chat_pane.h"
#include "base/shell/shell_settings.h"
#include "engine_window_rig.h"
#include "gui/conversation/composer.h"
#include "gui/conversation/step_list.h"
#include "gui/conversation/transcript.h"
#include "gui/look/markdown_view.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using windowtest::EngineWindowRig;

namespace {

// A tool call, a pause long enough that the run is seen working with its step, then the answer.
const QByteArray kAnswer = "tool WebSearch {\"query\":\"zephle news\"}\n"
                           "tool-result Three results.\n"
                           "sleep 2\n"
                           "text Here is\n"
                           "text  the answer.\n"
                           "result\n";

ChatPane* pane(HubWindow& w) { return qobject_cast<ChatPane*>(w.reading()->content()); }

TurnView* lastTurn(ChatPane* p)
{
    if (!p || !p->transcript() || p->transcript()->turnIds().isEmpty())
        return nullptr;
    return p->transcript()->turn(p->transcript()->turnIds().last());
}

void typeAndReturn(ChatPane* p, const QString& text)
{
    QPlainTextEdit* field = p->composer()->field();
    field->setFocus();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

TEST(ChatPane, ANewChatStreamsInAndAReplyFollowsItUp)
{
    EngineWindowRig w(kAnswer);
    w.state.setSelection(HubState::Selection::newChat());
    HubWindow& win = w.open();
    ChatPane* p = pane(win);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->chat().has_value());
    EXPECT_EQ(p->header(), nullptr);
    EXPECT_TRUE(p->emptyState()->isVisibleTo(p));
    EXPECT_EQ(p->emptyState()->findChild<QLabel*>("summary")->text(), "Talks with you about anything");
    EXPECT_EQ(p->composer()->field()->placeholderText(), "Message Pim…");
    EXPECT_FALSE(p->composer()->busy());
    w.shot(win, "chat_new");

    typeAndReturn(p, "What is new?");
    EXPECT_EQ(w.state.message(), "");
    // Until the new run is published the page stays on the new chat, with the composer held:
    // a quick second message must not follow up the previous conversation.
    EXPECT_EQ(w.state.selection(), HubState::Selection::newChat());
    EXPECT_TRUE(p->composer()->busy());

    // The run shows up as a working turn with its step; the window then shows the newest chat.
    ASSERT_TRUE(w.until([&] {
        TurnView* t = lastTurn(pane(win));
        return t && t->run().question == "What is new?" && t->run().status == "working" && !t->run().steps().isEmpty();
    })) << w.logs.join('\n').toStdString();
    p = pane(win);
    EXPECT_EQ(w.state.selection(), std::nullopt);
    ASSERT_TRUE(p->chat().has_value());
    const QString chatId = p->chat()->id;
    TurnView* turn = lastTurn(p);
    ASSERT_NE(turn->statusLabel(), nullptr);
    EXPECT_EQ(turn->statusLabel()->text(), "Working…");
    EXPECT_EQ(p->composer()->field()->placeholderText(), "Reply to Pim…");
    ASSERT_NE(p->header(), nullptr);
    EXPECT_EQ(p->header()->findChild<QLabel*>("channelTitle")->text(), "On this computer");
    // While it works, typing and sending are held back and the text is kept.
    EXPECT_TRUE(p->composer()->busy());
    EXPECT_FALSE(p->composer()->field()->isEnabled());
    w.state.setMessage("typed meanwhile");
    p->composer()->refresh();
    p->composer()->submit();
    EXPECT_EQ(w.state.message(), "typed meanwhile");
    w.shot(win, "chat_working");

    ASSERT_TRUE(w.until([&] {
        TurnView* t = lastTurn(pane(win));
        return t && t->answer();
    })) << w.logs.join('\n').toStdString();
    p = pane(win);
    turn = lastTurn(p);
    EXPECT_EQ(turn->answer()->text(), "Here is the answer.\n");
    ASSERT_NE(turn->steps(), nullptr);
    EXPECT_EQ(turn->run().steps().size(), 1); // what its step list shows
    EXPECT_FALSE(p->composer()->busy());
    EXPECT_EQ(p->composer()->field()->toPlainText(), "typed meanwhile"); // never reset by a redraw
    w.shot(win, "chat_answered");

    // A reply goes as a follow-up and lands in the same conversation.
    w.state.setMessage("");
    p->composer()->refresh();
    typeAndReturn(p, "And then?");
    EXPECT_TRUE(p->composer()->busy());
    ASSERT_TRUE(w.until([&] {
        ChatPane* now = pane(win);
        return now && now->chat() && now->chat()->turns.size() == 2 && now->chat()->turns.last().status == "done";
    })) << w.logs.join('\n').toStdString();
    p = pane(win);
    EXPECT_EQ(p->chat()->id, chatId);
    EXPECT_EQ(p->chat()->turns.last().question, "And then?");
    EXPECT_EQ(p->chat()->turns.last().resume, p->chat()->turns.first().sessionID);
    ASSERT_NE(lastTurn(p)->answer(), nullptr);
    w.shot(win, "chat_followed");

    // A rename reaches the composer of the chat that is open.
    w.persona = QStringLiteral("Wren");
    platform::Desktop::current().standardDefaults().set(shell_settings::personaName.key, QStringLiteral("Wren"));
    EXPECT_TRUE(w.until([&] {
        ChatPane* now = pane(win);
        return now && now->composer()->field()->placeholderText() == QStringLiteral("Reply to Wren\u2026");
    })) << pane(win)->composer()->field()->placeholderText().toStdString();
    platform::Desktop::current().standardDefaults().remove(shell_settings::personaName.key);
}

TEST(ChatPane, ALongSummaryIsShownWhole)
{
    // Wider than the 320-point column, so it wraps onto a second line.
    const QByteArray summary = "Your assistant: answers questions, chats about your missions and their reports, "
                               "and starts new ones when you ask";
    EngineWindowRig w(kAnswer, [&](agenttest::Rig& r) {
        QFile f(r.dir.path() + "/home/agents/chat/persona.md");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("# Pim\n\n> " + summary + "\n");
    });
    w.state.setSelection(HubState::Selection::newChat());
    HubWindow& win = w.open();
    win.show();
    ChatPane* p = pane(win);
    ASSERT_NE(p, nullptr);
    auto* label = p->emptyState()->findChild<QLabel*>("summary");
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->text(), QString::fromUtf8(summary));
    QCoreApplication::processEvents();
    const int oneLine = label->fontMetrics().lineSpacing();
    EXPECT_GE(label->heightForWidth(label->width()), 2 * oneLine);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

TEST(ChatPane, AReplyNothingCanCarryStaysInTheField)
{
    // A conversation none of whose turns recorded an engine session.
    EngineWindowRig w(kAnswer, [](agenttest::Rig& r) {
        r.run("chat", "20260104-080000",
              {{"status", "done"}, {"kind", "chat"}, {"input.md", "Hello"}, {"result.md", "Hi."}});
    });
    w.state.setSelection(HubState::Selection::chat("20260104-080000"));
    HubWindow& win = w.open();
    ChatPane* p = pane(win);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->chat().has_value());
    typeAndReturn(p, "Still there?");
    EXPECT_EQ(w.state.message(), "Still there?");
    EXPECT_EQ(p->composer()->field()->toPlainText(), "Still there?");
    EXPECT_TRUE(p->composer()->note()->isVisibleTo(p));
    EXPECT_EQ(p->composer()->note()->text(), ChatSend::cannotFollow);
    EXPECT_FALSE(p->composer()->busy());
    EXPECT_EQ(w.launcher->running(), 0);
    w.beat();
    EXPECT_EQ(pane(win), p);
    EXPECT_EQ(p->chat()->turns.size(), 1);
}

TEST(ChatPane, HeadersFollowTheConversationsKind)
{
    EngineWindowRig w(kAnswer, [](agenttest::Rig& r) {
        r.run("chat", "20260104-090000",
              {{"status", "done"},
               {"kind", "board"},
               {"input.md", "Meet"},
               {"attendees", "mission-news, scribe"},
               {"agenda", "Plan the week"}});
        r.run("chat", "20260104-100000", {{"status", "done"}, {"kind", "board"}, {"input.md", "Old meeting"}});
        r.run("chat", "20260104-110000", {{"status", "done"}, {"kind", "brief"}, {"input.md", "Brief"}});
        r.run("chat", "20260104-120000", {{"status", "done"}, {"kind", "telegram"}, {"input.md", "Hi from the phone"}});
    });
    HubWindow& win = w.open();
    struct Case {
        const char* id;
        const char* header; // objectName, empty for none
        QStringList chips;
        QString agenda; // empty for no "About: " line
        QString channel;
    };
    const Case cases[] = {
        {"20260104-090000", "meetingHeader", {"mission-news", "scribe"}, "About: Plan the week", ""},
        {"20260104-100000", "meetingHeader", {"(not recorded for older meetings)"}, "", ""},
        {"20260104-110000", "", {}, "", ""},
        {"20260104-120000", "channelHeader", {}, "", "Telegram"},
        {"20260102-030405", "channelHeader", {}, "", "On this computer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        w.state.setSelection(HubState::Selection::chat(c.id));
        win.refresh();
        ChatPane* p = pane(win);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->chat().has_value());
        EXPECT_EQ(p->chat()->id, c.id);
        if (QString(c.header).isEmpty()) {
            EXPECT_EQ(p->header(), nullptr);
            continue;
        }
        ASSERT_NE(p->header(), nullptr);
        EXPECT_EQ(p->header()->objectName(), c.header);
        QStringList chips;
        for (const QLabel* l : p->header()->findChildren<QLabel*>("attendee"))
            chips.append(l->text());
        EXPECT_EQ(chips, c.chips);
        const QLabel* agenda = p->header()->findChild<QLabel*>("agenda");
        EXPECT_EQ(agenda ? agenda->text() : QString(), c.agenda);
        if (!c.channel.isEmpty()) {
            EXPECT_EQ(p->header()->findChild<QLabel*>("channelTitle")->text(), c.channel);
            auto* button = p->header()->findChild<QPushButton*>("channelButton");
            EXPECT_EQ(button->toolTip(), "All chats " + c.channel.toLower());
        }
    }
    // Text typed but not sent in one conversation is still there in another.
    w.state.setSelection(HubState::Selection::chat("20260102-030405"));
    win.refresh();
    QTest::keyClicks(pane(win)->composer()->field(), "half a thought");
    w.state.setSelection(HubState::Selection::chat("20260104-090000"));
    win.refresh();
    EXPECT_EQ(pane(win)->composer()->field()->toPlainText(), "half a thought");
    w.shot(win, "chat_meeting");
    // The channel header leads to the channel's list.
    w.state.setSelection(HubState::Selection::chat("20260104-120000"));
    win.refresh();
    QTest::mouseClick(pane(win)->header()->findChild<QPushButton*>("channelButton"), Qt::LeftButton);
    EXPECT_EQ(w.state.selection(), HubState::Selection::channel("Telegram"));
}

TEST(ChatPane, AScreenshotWaitingForTheAssistantShowsAChip)
{
    // Another conversation of the assistant is working; a new chat is not held up by it.
    EngineWindowRig w(kAnswer, [](agenttest::Rig& r) {
        r.run("chat", "20260104-130000", {{"status", "working"}, {"kind", "chat"}, {"input.md", "Busy elsewhere"}});
    });
    w.state.setSelection(HubState::Selection::newChat());
    HubWindow& win = w.open();
    ASSERT_TRUE(w.store->conversations(*w.store->chatAgent()).first().working());
    EXPECT_FALSE(pane(win)->composer()->busy());
    QImage img(64, 32, QImage::Format_ARGB32);
    img.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");

    // A picture for another agent is not shown here.
    w.store->setPendingImage(AgentStore::PendingImage{"scribe", png});
    win.refresh();
    EXPECT_FALSE(pane(win)->composer()->chip()->isVisibleTo(pane(win)));
    EXPECT_FALSE(pane(win)->composer()->sendButton()->isEnabled());
    w.store->setPendingImage(AgentStore::PendingImage{"chat", png});
    win.refresh();
    ChatPane* p = pane(win);
    ASSERT_TRUE(p->composer()->chip()->isVisibleTo(p));
    EXPECT_TRUE(p->composer()->sendButton()->isEnabled());
    w.shot(win, "chat_screenshot");
    QTest::mouseClick(p->composer()->chip()->findChild<QToolButton*>("dropImage"), Qt::LeftButton);
    EXPECT_FALSE(w.store->pendingImage().has_value());
    win.refresh();
    EXPECT_FALSE(pane(win)->composer()->chip()->isVisibleTo(pane(win)));
}

TEST(ChatPane, AMessageWhoseLaunchStartedNothingComesBack)
{
    // The store's launcher answers by hand here: first with the run, then with nothing.
    agenttest::Rig rig;
    agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
    auto store = rig.make();
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.chat2"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    HubWindow::Env env;
    env.missionsOn = [] { return true; };
    env.persona = [] { return QStringLiteral("Pim"); };
    env.look = [] { return qint64(0); };
    env.chatArchived = [](const Conversation&) { return false; };
    env.now = [] { return QDateTime(QDate(2026, 1, 3), QTime(12, 0)); };
    env.appActive = [] { return false; };
    env.keyWindowTitle = [] { return std::optional<QString>(); };
    state.setSelection(HubState::Selection::newChat());
    HubWindow win(*store, state, env);
    ChatPane* p = pane(win);
    ASSERT_NE(p, nullptr);

    struct Case {
        const char* name;
        std::optional<QString> answer; // what the launch tells
        bool busyAfter;
        QString field;
        QString note;
    };
    const Case cases[] = {
        {"a run, not yet published", QStringLiteral("20990101-000000"), true, "", ""},
        {"nothing started", std::nullopt, false, "Hello?", ChatSend::notStarted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.launcher.calls.clear();
        state.setMessage("");
        win.refresh();
        p = pane(win);
        ASSERT_NE(p, nullptr);
        ASSERT_FALSE(p->composer()->busy());
        typeAndReturn(p, "Hello?");
        ASSERT_EQ(rig.launcher.calls.size(), 1);
        EXPECT_EQ(rig.launcher.calls.first().args.mid(0, 3), (QStringList{"run", "chat", "Hello?"}));
        EXPECT_TRUE(p->composer()->busy());
        rig.launcher.calls.first().started(c.answer);
        QCoreApplication::processEvents();
        win.refresh();
        EXPECT_EQ(pane(win), p); // still the new chat
        EXPECT_EQ(p->composer()->busy(), c.busyAfter);
        EXPECT_EQ(state.message(), c.field);
        EXPECT_EQ(p->composer()->field()->toPlainText(), c.field);
        EXPECT_EQ(p->composer()->note()->isVisibleTo(p), !c.note.isEmpty());
        EXPECT_EQ(p->composer()->note()->text(), c.note);
        if (c.busyAfter) {
            // Leave the new chat and come back: a fresh page, free to send again.
            state.setSelection(std::nullopt);
            win.refresh();
            state.setSelection(HubState::Selection::newChat());
            win.refresh();
        }
    }
}
