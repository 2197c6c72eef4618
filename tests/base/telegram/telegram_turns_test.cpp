// The owner's turns over the fake Bot API and the real engine's live session, with the fake
// claude answering by script: several turns in one session, a turn sent while the last answer
// streams, the idle close on the manual clock, spoken turns, failures, photos and restored turns.
#include "base/telegram/turns_bench.h"

#include "support/files.h"

#include <QJsonArray>
#include <QUrl>

namespace {

// Runs the owner's turns end to end: a test writes the fake agent's script, delivers updates, then
// checks the messages sent to chat 5, the prompts the agent took and the files left under the
// bench's home. Two kinds of time meet here. Idle and photo limits run on the bench's scheduler
// and move only when a test advances it, while the engine is a real process whose effects must be
// polled for with qWaitFor or waitForSent. State meant to survive a restart, such as owed turns,
// has to be on disk before start() is called.
qsizetype engineProcesses(const TurnsBench& b) { return agenttest::processesOf(b.home, "live").size(); }

} // namespace

TEST(TelegramTurns, TheOwnersTurnsShareOneLiveSessionAndTheSessionClosesWhenIdle)
{
    TurnsBench b;
    b.writeScript("numbered Answer\ngate\ntext , and more.\nresult\n");
    b.start();

    b.deliver(TurnsBench::text("what's on today?"));
    // The second message may be sent only once the agent holds the first; delivered sooner, it
    // would not show what happens to a message that arrives in mid-answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.agentTook().size() == 1; }, 30'000));
    EXPECT_TRUE(b.logged.contains("telegram: asking (3 words, en, text)"));
    // The first answer streams and waits at the gate; the next message waits its turn.
    b.deliver(TurnsBench::text("and tomorrow?"));
    EXPECT_TRUE(b.inbox->current());
    EXPECT_EQ(b.inbox->queue().size(), 1);
    const auto owed = b.owed();
    ASSERT_TRUE(owed);
    // The owed file counts the running turn as well as the waiting one, 1 + 1 = 2, while the inbox
    // queue above holds only the waiting one.
    EXPECT_EQ(owed->pending.size(), 2);
    EXPECT_EQ(owed->sentFirst, true);
    EXPECT_EQ(b.agentTook().size(), 1) << "never two turns at the engine at once";
    // The idle time runs out under the running turn: the session stays.
    b.scheduler.advance(TelegramTurns::idleMs);
    EXPECT_EQ(b.count("telegram: session closed after idle"), 0);

    b.openGate();
    ASSERT_TRUE(b.waitForSent(5, 2)) << b.logged.join('\n').toStdString();
    // The fake numbers its answers per process, so 1 followed by 2 shows that one process took
    // both turns. The gate, once opened, stays open: the second turn passes it without another
    // openGate().
    EXPECT_EQ(b.sentTo(5), (QStringList{"Answer 1, and more.", "Answer 2, and more."}));
    // The file goes some time after the last message is sent, so its absence is polled for and not
    // checked at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(TelegramOwed::path(b.home)); }, 10'000))
        << "answered turns are owed no more";
    EXPECT_EQ(b.countStarting("telegram session started"), 1);
    const QStringList took = b.agentTook();
    ASSERT_EQ(took.size(), 2);
    EXPECT_TRUE(took[0].contains("The user typed this in Telegram.")) << took[0].toStdString();
    EXPECT_TRUE(took[1].contains("and tomorrow?"));
    const auto actions = b.service.callsOf("sendChatAction");
    ASSERT_EQ(actions.size(), 2);
    for (const auto& a : actions)
        EXPECT_EQ(a.params().value("action").toString(), "typing");
    // Live turns are not left as unread results.
    ASSERT_EQ(b.chatRuns().size(), 2);
    for (const QString& id : b.chatRuns())
        EXPECT_TRUE(QFile::exists(b.home + "/agents/chat/runs/" + id + "/seen")) << id.toStdString();
    EXPECT_EQ(TelegramFile::load(b.filePath())->sessionID, "sess-tg-1");
    // The prompt names the persona and ends with its last sentence when there are no missions.
    const QStringList args = b.agentArgs();
    const qsizetype p = args.indexOf("--append-system-prompt");
    // Guards the args[p + 1] reads below: a missing flag gives p = -1, and the checks would then
    // read the wrong argument.
    ASSERT_GE(p, 0);
    EXPECT_TRUE(args[p + 1].contains(TelegramTurns::prompt("Marlo", "Zephle")));
    EXPECT_FALSE(args[p + 1].contains("The user also has missions"));

    // Ten quiet minutes close it; the next message opens a new process on the same conversation.
    b.scheduler.advance(TelegramTurns::idleMs - 1);
    EXPECT_EQ(b.count("telegram: session closed after idle"), 0);
    b.scheduler.advance(1);
    EXPECT_EQ(b.count("telegram: session closed after idle"), 1);
    // The log line follows the manual clock at once, but the process ends in real time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return engineProcesses(b) == 0; }, 20'000));
    b.deliver(TurnsBench::text("still there?"));
    ASSERT_TRUE(b.waitForSent(5, 3));
    EXPECT_EQ(b.sentTo(5).last(), "Answer 1, and more.") << "a new process";
    EXPECT_TRUE(b.logged.contains("telegram session started (default model, resumed)"));
    const QStringList again = b.agentArgs();
    // Without the flag indexOf gives -1, so value(0) returns the first argument and the check
    // fails cleanly instead of reading out of range.
    EXPECT_EQ(again.value(again.indexOf("--resume") + 1), "sess-tg-1");
}

// One bench and one live session serve all the cases, and only the script changes between them.
// Each case therefore measures from the counts taken before it, and must be wholly finished before
// the next begins.
TEST(TelegramTurns, EachKindOfAnswerReachesTheOwner)
{
    TurnsBench b;
    b.start();
    struct Case {
        const char* name;
        QString script;
        bool spoken;
        QStringList sent;   // the messages of the answer
        QStringList voiced; // what the voice reply was given
    };
    // 9000 characters make three messages, 4000 + 4000 + 1000, so the split falls at 4000 and the
    // remainder goes last.
    const QString longWord(9000, QChar('x'));
    const Case cases[] = {
        {"typed", "text Plain **bold** answer.\nresult\n", false, {"Plain bold answer."}, {}},
        {"spoken",
         "text Two thirty, more or less.\nresult\n",
         true,
         {"Two thirty, more or less."},
         {"Two thirty, more or less."}},
        {"end mark", "text See you.[[END_CALL]]\nresult\n", false, {"See you."}, {}},
        {"only the end mark", "text [[END_CALL]]\nresult\n", true, {"(no reply)"}, {}},
        {"failed", "error api_error Overloaded\n", true, {"Sorry, that didn't work."}, {}},
        {"long",
         "text " + longWord + "\nresult\n",
         false,
         {longWord.left(4000), longWord.mid(4000, 4000), longWord.right(1000)},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.writeScript(c.script);
        // Messages and chat actions pile up over the cases, so these two counts mark where this
        // case's own begin; voiced is simply emptied.
        const qsizetype before = b.sentTo(5).size();
        const qsizetype actions = b.service.callsOf("sendChatAction").size();
        b.voiced.clear();
        if (c.spoken) {
            b.heard = QStringLiteral("what time is it");
            b.deliver(QJsonObject{{"message", QJsonObject{{"from", QJsonObject{{"id", 5}}},
                                                          {"chat", QJsonObject{{"id", 5}, {"type", "private"}}},
                                                          {"voice", QJsonObject{{"file_id", "V1"}}}}}});
        } else {
            b.deliver(TurnsBench::text("tell me"));
        }
        ASSERT_TRUE(b.waitForSent(5, before + c.sent.size()));
        // The text can arrive before the turn is over. Waiting until nothing is current or being
        // answered lets the voice reply be checked, and keeps the next script from being written
        // under a running turn.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !b.inbox->current() && b.inbox->answering().isEmpty(); }, 10'000));
        EXPECT_EQ(b.sentTo(5).mid(before), c.sent);
        EXPECT_EQ(b.voiced, c.voiced);
        const auto sentActions = b.service.callsOf("sendChatAction").mid(actions);
        // A voice note gets "typing" while it is heard, then the turn's own action.
        ASSERT_FALSE(sentActions.isEmpty());
        EXPECT_EQ(sentActions.last().params().value("action").toString(), c.spoken ? "record_voice" : "typing");
        const QString note = c.spoken ? "your reply will be read aloud" : "The user typed this in Telegram.";
        EXPECT_TRUE(b.agentTook().last().contains(note));
    }
    // These are UTF-8 byte counts, not QString lengths. Any change to the wording of either note
    // has to change its number here too.
    EXPECT_EQ(TelegramTurns::spokenNote.toUtf8().size(), 764);
    EXPECT_EQ(TelegramTurns::typedNote.toUtf8().size(), 169);
    // Still one start after all the cases, so the failed turn did not cost the session: the long
    // answer after it came from the same process.
    EXPECT_EQ(b.countStarting("telegram session started"), 1);
}

TEST(TelegramTurns, TheMissionsParagraphNamesEachMissionsCommands)
{
    Agent news;
    news.name = "mission-news";
    // The optional must hold a Mission before its title can be set through the arrow on the next
    // line.
    news.mission = Mission{};
    news.mission->title = "News";
    Agent chat;
    chat.name = "chat";
    Agent plain;
    plain.name = "garden watch";
    EXPECT_EQ(TelegramTurns::topicsNote({}, "Marlo"), "");
    // Each agent shows a different naming rule. A mission shows its title, and its commands drop
    // the "mission-" prefix; the chat agent shows the persona's name but keeps "chat" in its
    // commands; a plain agent's name is capitalised for display only.
    EXPECT_EQ(TelegramTurns::topicsNote({news, chat, plain}, "Pim"),
              "\n\nThe user also has missions (agents that pull their sources on a schedule, watch for something, or "
              "run once): \"News\" (/pull news, /ask news <question>), \"Pim\" (/pull chat, /ask chat <question>), "
              "\"Garden Watch\" (/pull garden watch, /ask garden watch <question>). You can't run them yourself; when "
              "a question is really about one, suggest the command.");
    // Outer spaces, the end mark and the last newline go, and the four newlines between the
    // paragraphs become three.
    EXPECT_EQ(TelegramTurns::cleanAnswer("  One.\n\n\n\nTwo.[[END_CALL]]\n"), "One.\n\n\nTwo.");
}

TEST(TelegramTurns, APhotoGoesThirtySecondsAfterItsTurnButNeverWhileItIsOwed)
{
    TurnsBench b;
    b.writeScript("text A red door.\ngate\nresult\n");
    b.start();
    for (const char* id : {"P1", "P2"}) {
        // The getFile replies are used up in the order they are scripted, so the photos must be
        // delivered as P1, then P2.
        b.service.script("getFile", QByteArray(R"({"ok":true,"result":{"file_path":"photos/)") + id + R"(.jpg"}})");
        b.service.serveFile(QString("photos/") + id + ".jpg", {200, QByteArray("JPEG-") + id});
    }
    const auto photo = [](const char* id) {
        return QJsonObject{{"message", QJsonObject{{"from", QJsonObject{{"id", 5}}},
                                                   {"chat", QJsonObject{{"id", 5}, {"type", "private"}}},
                                                   {"caption", "which door?"},
                                                   {"photo", QJsonArray{QJsonObject{{"file_id", id}}}}}}};
    };
    b.deliver(photo("P1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.agentTook().size() == 1; }, 30'000));
    ASSERT_TRUE(b.inbox->current() && b.inbox->current()->image);
    // The turn holds the picture as a file URL, so it is turned into a path. It is read now
    // because current() no longer gives this turn once it is answered.
    const QString first = QUrl(*b.inbox->current()->image).toLocalFile();
    // The engine keeps its own copy of the picture.
    ASSERT_EQ(b.chatRuns().size(), 1);
    // The copy is named input.png whatever the picture's format; its bytes are the downloaded
    // ones, unchanged.
    EXPECT_EQ(support::readAll(b.home + "/agents/chat/runs/" + b.chatRuns()[0] + "/input.png"), "JPEG-P1");
    b.scheduler.advance(TelegramTurns::photoMs);
    EXPECT_TRUE(QFile::exists(first)) << "still owed: a restart would need it";
    b.openGate();
    ASSERT_TRUE(b.waitForSent(5, 1));
    EXPECT_EQ(b.sentTo(5).first(), "A red door.");
    // The clock is not advanced again: the photo's time ran out while the turn was owed, so the
    // end of the turn alone removes it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(first); }, 10'000));

    // Answered before its time is up: it stays the 30 s.
    b.deliver(photo("P2"));
    ASSERT_TRUE(b.waitForSent(5, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.inbox->answering().isEmpty(); }, 10'000));
    const QStringList left = QDir(b.photos).entryList(QDir::Files);
    // Exactly one file may be left, P2's, since P1's is already gone; left[0] below relies on
    // this.
    ASSERT_EQ(left.size(), 1);
    b.scheduler.advance(TelegramTurns::photoMs - 1);
    EXPECT_TRUE(QFile::exists(QDir(b.photos).filePath(left[0])));
    b.scheduler.advance(1);
    EXPECT_FALSE(QFile::exists(QDir(b.photos).filePath(left[0])));
}

// Stands in for a restart by writing the photos and the owed file by hand before start(). Three
// files are named but only two are written, so the first turn's photo is missing from the outset.
TEST(TelegramTurns, ARestoredTurnNeverPointsAtAPhotoThatIsGone)
{
    TurnsBench b;
    b.writeScript("text Looked.\nresult\n");
    QDir().mkpath(b.photos);
    const QString kept = b.photos + "/zephle-telegram-KEPT.jpg";
    const QString stray = b.photos + "/zephle-telegram-STRAY.jpg";
    const QString gone = b.photos + "/zephle-telegram-GONE.jpg";
    agenttest::write(kept, "JPEG-KEPT");
    agenttest::write(stray, "JPEG-STRAY");
    TelegramOwed owed;
    owed.pending = {{"is this ripe?", false, "en", "Telegram · photo", QUrl::fromLocalFile(gone).toString()},
                    {"and this one?", false, "en", "Telegram · photo", QUrl::fromLocalFile(kept).toString()}};
    // The first one's answer was on its way and the second was being answered.
    owed.sentFirst = true;
    // Both turns had reached the engine, so both prompts must carry the note that the answer may
    // already be above.
    owed.sent = 2;
    owed.save(TelegramOwed::path(b.home));

    b.start(); // a known owner: the owed turns come back
    // Three messages: the restart line, then one answer for each of the two owed turns.
    ASSERT_TRUE(b.waitForSent(5, 3));
    EXPECT_EQ(b.sentTo(5).first(), "I restarted while answering you. Picking up your 2 messages now.");
    EXPECT_FALSE(QFile::exists(stray)) << "no owed turn names it";
    const QStringList took = b.agentTook();
    ASSERT_EQ(took.size(), 2);
    EXPECT_TRUE(took[0].contains("The photo sent with this was lost when Zephle restarted")) << took[0].toStdString();
    EXPECT_TRUE(took[0].contains("(Zephle restarted while you were answering this"));
    EXPECT_FALSE(took[0].contains("image")) << took[0].toStdString();
    EXPECT_FALSE(took[1].contains("lost when"));
    EXPECT_TRUE(took[1].contains("(Zephle restarted while you were answering this, so it may already be above."));
    const QStringList runs = b.chatRuns();
    ASSERT_EQ(runs.size(), 2);
    // The lost photo leaves its run without a picture, and the second run gets its own, so the
    // images do not slip from one turn to another.
    EXPECT_FALSE(QFile::exists(b.home + "/agents/chat/runs/" + runs[0] + "/input.png"));
    EXPECT_EQ(support::readAll(b.home + "/agents/chat/runs/" + runs[1] + "/input.png"), "JPEG-KEPT");
}

// Sets two ways of closing a session side by side: a change of tools keeps the stored id, so the
// next launch resumes, while a new conversation clears it, so the next launch must not.
TEST(TelegramTurns, ANewConversationClosesTheSessionAndForgetsItsId)
{
    TurnsBench b;
    b.start();
    b.deliver(TurnsBench::text("hello"));
    ASSERT_TRUE(b.waitForSent(5, 1));
    EXPECT_EQ(TelegramFile::load(b.filePath())->sessionID, "sess-tg-1");
    // New tools close it between turns; the conversation goes on.
    b.telegram->toolsChanged();
    EXPECT_FALSE(b.turns->hasSession());
    b.deliver(TurnsBench::text("again"));
    ASSERT_TRUE(b.waitForSent(5, 2));
    EXPECT_TRUE(b.agentArgs().contains("--resume"));
    b.telegram->newConversation();
    EXPECT_FALSE(b.turns->hasSession());
    // The file still loads and only its optional id is empty.
    EXPECT_FALSE(TelegramFile::load(b.filePath())->sessionID);
    b.deliver(TurnsBench::text("a fresh start"));
    // The launch arguments belong to the latest process, so the answer is awaited before they are
    // read; sooner, they could still be those of the resumed one.
    ASSERT_TRUE(b.waitForSent(5, 3));
    EXPECT_FALSE(b.agentArgs().contains("--resume"));
}
