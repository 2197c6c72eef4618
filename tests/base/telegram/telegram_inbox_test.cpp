/*
 * Feeds updates to a Telegram inbox on a bench and checks what comes out: replies sent, turns
 * queued, settings saved and lines logged. A bench starts without an owner, so that a sender has
 * to redeem the pairing code, or with a JSON file that already names owner 5. Tests that deliver
 * updates first wait until the polling loop is parked in a held request. Quiet periods and dates
 * move by hand through the bench's scheduler and clock, while the pairing object is also tested
 * alone with times passed in as plain numbers. The last test carries the saved queue from one
 * bench to another to act out a restart.
 */
#include "base/telegram/telegram_inbox.h"

#include "base/speech/voice.h"
#include "base/telegram/inbox_bench.h"
#include "base/telegram/telegram_owed.h"
#include "support/files.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Built from the inbox's own template, so a rewording of the hint does not break the tests that
// compare whole replies.
QString inboxTestHint() { return TelegramInbox::pairingHint.arg("Zephle"); }

} // namespace

// The order matters: each failed claim comes before the good one, so the owner must still be unset
// until the private message with the right code arrives.
TEST(TelegramOwner, OnlyTheCodeTheAppShowsMakesAnOwner)
{
    InboxBench bench;
    ASSERT_TRUE(bench.waitForHeldPoll());
    int paired = 0;
    QObject::connect(bench.inbox.get(), &TelegramInbox::paired, [&] { ++paired; });

    // A first contact is no claim: one line on how to pair, nothing else.
    bench.deliver(InboxBench::privateMessage(66, {{"text", "hello bot"}}));
    EXPECT_EQ(bench.sentTo(66), QStringList{inboxTestHint()});
    EXPECT_FALSE(bench.telegram->file().ownerID);
    const QString code = bench.inbox->pairingCode().value;
    // Guards the rest of the test: with an empty code, the later "/start" and group messages would
    // prove nothing.
    ASSERT_EQ(code.size(), TelegramPairing::length);
    // The code in a group makes nobody the owner and gets no answer there.
    bench.deliver(InboxBench::groupMessage(5, code));
    EXPECT_TRUE(bench.sentTo(-100777).isEmpty());
    bench.deliver(InboxBench::privateMessage(5, {{"text", "/start WRONG234"}}));
    // Posting in the group did not use up sender 5's hint, so the first private miss still gets
    // it.
    EXPECT_EQ(bench.sentTo(5), QStringList{inboxTestHint()});

    // Redeeming ignores case and accepts the code after "/start ". The wrong code just before cost
    // sender 5 one try but did not lock them out.
    bench.deliver(InboxBench::privateMessage(5, {{"text", "/start " + code.toLower()}}, {{"username", "ada"}}));
    EXPECT_EQ(bench.telegram->file().ownerID, 5);
    EXPECT_EQ(bench.telegram->ownerName(), "@ada");
    EXPECT_EQ(bench.telegram->status(), "On");
    EXPECT_EQ(paired, 1);
    // Compares the last reply because the pairing hint is already in this chat's list.
    EXPECT_EQ(bench.sentTo(5).last(), Telegram::hello("Marlo"));
    EXPECT_TRUE(bench.inbox->queue().isEmpty()) << "the code is no question";
    // Reads the file back from disk, since an owner held only in memory would be lost at the next
    // start.
    const auto file = TelegramFile::load(bench.filePath());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->ownerID, 5);
    EXPECT_EQ(file->chatID, 5);
    EXPECT_TRUE(bench.logged.contains("telegram: owner set to @ada"));

    // Used once: the same code from someone else is a stranger's message, unanswered.
    const qsizetype sent = bench.service.callsOf("sendMessage").size();
    bench.deliver(InboxBench::privateMessage(66, {{"text", code}}));
    EXPECT_EQ(bench.service.callsOf("sendMessage").size(), sent);
    EXPECT_TRUE(bench.logged.contains("telegram: ignored a message from 66"));
    EXPECT_EQ(bench.telegram->file().ownerID, 5);
}

// The pairing object takes the time as an argument, so each block has its own small timeline and
// needs no waiting.
TEST(TelegramOwner, ACodeLastsTenMinutesAndFiveMissesOfEachSender)
{
    {
        TelegramPairing p;
        const auto code = p.code(1000);
        EXPECT_EQ(p.code(2000).value, code.value) << "the code in force is shown again";
        // The end of the lifetime is exclusive: a code made at 1000 is already dead at exactly
        // 1000 + lifetimeMs. Asking again at 2000 did not extend it.
        EXPECT_FALSE(p.redeem(code.value, 5, 1000 + TelegramPairing::lifetimeMs));
        EXPECT_FALSE(p.current(1000 + TelegramPairing::lifetimeMs));
    }
    {
        TelegramPairing p;
        const auto code = p.code(0);
        // One miss fewer than the limit, so with five tries four are spent here and the fifth must
        // still succeed.
        for (int i = 0; i < TelegramPairing::tries - 1; ++i)
            EXPECT_FALSE(p.redeem("NOPE234" + QString::number(i), 5, 1));
        // Spaces around the code are trimmed before it is compared.
        EXPECT_TRUE(p.redeem("  " + code.value + " ", 5, 2));
        // Time 3 is well inside the lifetime and the sender had not run out of misses, so the
        // refusal comes from the code having been used.
        EXPECT_FALSE(p.redeem(code.value, 5, 3)) << "used once";
    }
    {
        // A stranger's misses are the stranger's: the owner's code still works for the owner.
        TelegramPairing p;
        const auto code = p.code(0);
        for (int i = 0; i < TelegramPairing::tries; ++i)
            EXPECT_FALSE(p.redeem("NOPE2345", 66, 1));
        // The code is right and still in force, so what refuses it is the count kept for sender
        // 66.
        EXPECT_FALSE(p.redeem(code.value, 66, 2)) << "five misses end that sender's tries";
        EXPECT_EQ(p.current(2)->value, code.value) << "and nobody else's";
        // Words that are no try at a code cost nothing.
        for (int i = 0; i < 2 * TelegramPairing::tries; ++i)
            EXPECT_FALSE(p.redeem("hi, how do I pair?", 5, 3));
        // Ten chatty messages came before this, twice the limit. Had they counted as misses, this
        // correct code would be refused.
        EXPECT_TRUE(p.redeem("/start " + code.value.toLower(), 5, 4));
    }
    {
        // The hint goes once to each sender while a code holds, and again with a new code.
        TelegramPairing p;
        p.code(0);
        EXPECT_TRUE(p.hintDue(66));
        // Asking is what marks the hint as given, so a caller must ask once per message and send
        // the hint if told to.
        EXPECT_FALSE(p.hintDue(66));
        EXPECT_TRUE(p.hintDue(77));
        // At this moment the code made at 0 has just run out, so the call makes a new one and
        // forgets who was already given the hint.
        p.code(TelegramPairing::lifetimeMs);
        EXPECT_TRUE(p.hintDue(66));
    }
    // Codes differ and use only letters that cannot be misread.
    const QString a = TelegramPairing::make();
    EXPECT_NE(a, TelegramPairing::make());
    for (const QChar c : a)
        EXPECT_FALSE(QStringLiteral("01IOL").contains(c)) << a.toStdString();
}

// Plays the per-sender limits through the whole inbox, with two senders mixed in one chat history,
// where the test before it used the pairing object alone.
TEST(TelegramOwner, AStrangersMessagesNeitherVoidTheOwnersCodeNorGetAnswerAfterAnswer)
{
    InboxBench bench;
    ASSERT_TRUE(bench.waitForHeldPoll());
    const QString code = bench.inbox->pairingCode().value;
    // Five tries at a code and a few more words from a stranger while the owner types theirs.
    const QStringList stranger{"AAAA2222",        "BBBB3333", "hello?",       "CCCC4444",
                               "/start DDDD5555", "EEEE6666", "anyone there", "FFFF7777"};
    for (const QString& text : stranger)
        bench.deliver(InboxBench::privateMessage(66, {{"text", text}}));
    EXPECT_EQ(bench.sentTo(66), QStringList{inboxTestHint()}) << "one hint per sender and code";
    // The misses did not cause a new code to be made, so what the owner sees on screen stays
    // valid.
    EXPECT_EQ(bench.inbox->currentPairingCode()->value, code);
    // The stranger's tries are spent, also with the right code.
    bench.deliver(InboxBench::privateMessage(66, {{"text", code}}));
    EXPECT_FALSE(bench.telegram->file().ownerID);
    // Hints are counted per sender: the one sent to 66 does not use up the one due to 5.
    bench.deliver(InboxBench::privateMessage(5, {{"text", "hi"}}));
    EXPECT_EQ(bench.sentTo(5), QStringList{inboxTestHint()});
    bench.deliver(InboxBench::privateMessage(5, {{"text", code}}, {{"username", "ada"}}));
    EXPECT_EQ(bench.telegram->file().ownerID, 5);
    EXPECT_EQ(bench.sentTo(5).last(), Telegram::hello("Marlo"));
}

// Nine updates of different kinds go in and four become turns. The others are answered with a
// reason or dropped in silence, so the test checks the queue, the replies and the disk together.
TEST(TelegramInbox, ADayOfTheOwnersMessagesBecomesTurnsAndReplies)
{
    InboxBench bench(R"({"token":"4242:SECRET-token","owner":5,"chat":5})");
    ASSERT_TRUE(bench.waitForHeldPoll());
    // The getFile replies are scripted in order: the first photo delivered gets P2 and the second
    // gets P3. Swapping the two photo messages below would swap which one fails.
    bench.service.script("getFile", R"({"ok":true,"result":{"file_id":"P2","file_path":"photos/p2.jpg"}})");
    bench.service.serveFile("photos/p2.jpg", {200, "JPEG-BYTES"});
    bench.service.script("getFile", R"({"ok":true,"result":{"file_id":"P3","file_path":"photos/p3.jpg"}})");
    // An error page is no photo, whatever its body.
    bench.service.serveFile("photos/p3.jpg", {404, R"({"ok":false})"});

    bench.deliver(InboxBench::privateMessage(5, {{"text", "what's on today?"}}));
    bench.deliver(InboxBench::privateMessage(5, {{"text", "/weather now"}}));
    // A caption of nothing but spaces counts as no caption, so the turn gets the stock question
    // about the photo.
    bench.deliver(InboxBench::privateMessage(
        5, {{"caption", "   "},
            {"photo", QJsonArray{QJsonObject{{"file_id", "small"}}, QJsonObject{{"file_id", "P2"}}}}}));
    bench.deliver(InboxBench::privateMessage(5, {{"photo", QJsonArray{QJsonObject{{"file_id", "P3"}}}}}));
    bench.deliver(InboxBench::privateMessage(5, {{"document", QJsonObject{{"file_id", "D1"}}}}));
    bench.deliver(InboxBench::privateMessage(5, {{"voice", QJsonObject{{"file_id", "V1"}}}}));
    // An edit adds no turn and gets no reply, so changing an old message does not ask the question
    // again.
    bench.deliver(QJsonObject{{"edited_message", QJsonObject{{"text", "what's on tomorrow?"}}}});
    bench.deliver(InboxBench::privateMessage(5, {{"text", "日本語で"}}));
    bench.deliver(InboxBench::privateMessage(66, {{"text", "let me in"}}));

    const QList<TelegramIncoming>& q = bench.inbox->queue();
    // The four are the two typed texts, the photo that downloaded and the Japanese text. The
    // failed photo, the document, the voice note, the edit and the stranger's message leave
    // nothing here.
    ASSERT_EQ(q.size(), 4);
    EXPECT_EQ(q[0], (TelegramIncoming{"what's on today?", false, "en", "Telegram · typed", std::nullopt}));
    EXPECT_EQ(q[1].text, "/weather now") << "a command nobody takes is a typed turn";
    EXPECT_EQ(q[2].text, "What's in this photo?");
    EXPECT_EQ(q[2].recognizer, "Telegram · photo");
    ASSERT_TRUE(q[2].image);
    // The turn carries the picture as a file URL, so it has to be turned back into a path before
    // the file can be read.
    const QString photo = QUrl(*q[2].image).toLocalFile();
    EXPECT_EQ(support::readAll(photo), "JPEG-BYTES");
    EXPECT_EQ(QFileInfo(photo).path(), bench.photos);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(photo).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the photo is readable and
    // writable by its user alone, and the folder below is closed to others too.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(bench.photos).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The language follows the text's script, while the English texts above were marked "en".
    EXPECT_EQ(q[3].language, "ja");
    // One signal per queued turn; the five updates that queued nothing add none.
    EXPECT_EQ(bench.nexts, 4);

    EXPECT_EQ(bench.sentTo(5), (QStringList{"I couldn't download that photo.",
                                            "I take text, photos, voice notes and video notes here. Other files, not "
                                            "yet.",
                                            "I couldn't make out the sound in that."}));
    EXPECT_TRUE(bench.sentTo(66).isEmpty());
    EXPECT_EQ(bench.service.callsOf("sendChatAction").size(), 3);
    EXPECT_EQ(bench.service.callsOf("file:photos/p2.jpg").first().token, "4242:SECRET-token");

    // Every queued turn is on disk at once.
    const auto owed = bench.owed();
    ASSERT_TRUE(owed);
    // Compares whole turns, so every compared field must survive being saved and loaded, not just
    // the text.
    EXPECT_EQ(owed->pending, q);
    // The token in the settings contains the word SECRET, so a log line that quoted it, for
    // instance within a download address, would be caught.
    for (const QString& line : bench.logged)
        EXPECT_FALSE(line.contains("SECRET")) << line.toStdString();
}

TEST(TelegramInbox, GroupCommandsAreTheOwnersAndNeedTopics)
{
    InboxBench bench(R"({"token":"4242:SECRET-token","owner":5,"chat":5})");
    ASSERT_TRUE(bench.waitForHeldPoll());
    bench.deliver(InboxBench::groupMessage(66, "/here"));
    bench.deliver(InboxBench::groupMessage(5, "Everyone, meet my bot"));
    EXPECT_TRUE(bench.sentTo(-100777).isEmpty());
    // The last argument makes this a group without topics. The command is still recognised in
    // capitals, with the bot's name attached and words after it, so it earns an answer but does
    // not set the group.
    bench.deliver(InboxBench::groupMessage(5, "/HERE@marlo_home_bot please", false));
    EXPECT_FALSE(bench.telegram->groupID());
    bench.deliver(InboxBench::groupMessage(5, "/here"));
    EXPECT_EQ(bench.telegram->groupID(), -100777);
    EXPECT_TRUE(bench.logged.contains("telegram: reports go to the group now"));
    EXPECT_EQ(TelegramFile::load(bench.filePath())->groupID, -100777);
    bench.deliver(InboxBench::groupMessage(5, "/help"));
    bench.deliver(InboxBench::groupMessage(5, "/private"));
    EXPECT_FALSE(bench.telegram->groupID());
    // Going private removes the key from the file altogether instead of leaving an empty value
    // behind.
    EXPECT_FALSE(support::readAll(bench.filePath()).contains("group"));
    const QStringList said = bench.sentTo(-100777);
    // One reply for each of the owner's four commands, in order: refused, done, help, private. The
    // stranger's command and the owner's plain sentence got none.
    ASSERT_EQ(said.size(), 4);
    EXPECT_TRUE(said[0].startsWith("Turn on Topics first"));
    EXPECT_TRUE(said[1].startsWith("Done: each mission's reports now get their own topic here"));
    EXPECT_TRUE(said[2].startsWith("Here I take /here"));
    EXPECT_EQ(said[3], "Reports go back to our private chat.");
    EXPECT_TRUE(bench.logged.contains("telegram: ignored a message from 66"));
}

TEST(TelegramInbox, RatingsAreTheOwnersAlone)
{
    InboxBench bench(R"({"token":"4242:SECRET-token","owner":5,"chat":5})");
    // The one run the bench knows. A press names just the run, and the agent "news" is looked up
    // from it.
    bench.runs = {{"20260101-120000", "news"}};
    ASSERT_TRUE(bench.waitForHeldPoll());
    const auto press = [](qint64 from, const QString& data, bool withMessage = true) {
        QJsonObject q{{"id", "q" + data}, {"from", QJsonObject{{"id", from}}}, {"data", data}};
        if (withMessage)
            q.insert("message", QJsonObject{{"message_id", 31}, {"chat", QJsonObject{{"id", -100777}}}});
        return QJsonObject{{"callback_query", q}};
    };
    bench.deliver(press(66, "r:20260101-120000:useful")); // a group member
    bench.deliver(press(5, "r:20260101-120000:extra:useful"));
    bench.deliver(press(5, "r:20990101-000000:useful")); // no such run, or one two agents share
    EXPECT_TRUE(bench.rates.isEmpty());
    auto answers = bench.service.callsOf("answerCallbackQuery");
    // Refused presses are answered as well, because Telegram shows a button as busy until its
    // callback query is answered. The answer carries no text, so nobody is told that a rating was
    // taken.
    ASSERT_EQ(answers.size(), 3);
    for (const auto& a : answers)
        EXPECT_EQ(a.params().keys(), QStringList{"callback_query_id"});
    EXPECT_TRUE(bench.service.callsOf("editMessageReplyMarkup").isEmpty());

    // Empty parts between colons are skipped, so this reads as r, the run and "not". The refused
    // press above had four parts that were not empty.
    bench.deliver(press(5, "r::20260101-120000::not"));
    bench.deliver(press(5, "r:20260101-120000:useful", false));
    // A second press on the same run is passed on too, so a rating can be changed.
    EXPECT_EQ(bench.rates, (QStringList{"news/20260101-120000 not", "news/20260101-120000 useful"}));
    answers = bench.service.callsOf("answerCallbackQuery");
    ASSERT_EQ(answers.size(), 5);
    EXPECT_EQ(answers[3].params().value("text").toString(), "Noted: not useful");
    EXPECT_EQ(answers[4].params().value("text").toString(), "Noted: useful");
    const auto edits = bench.service.callsOf("editMessageReplyMarkup");
    ASSERT_EQ(edits.size(), 1) << "a press with no message edits nothing";
    EXPECT_EQ(edits[0].params().value("chat_id").toInteger(), -100777);
    EXPECT_EQ(edits[0].params().value("message_id").toInteger(), 31);
    // The markup is a list of rows, each a list of buttons; both ratings sit in the first row, and
    // the tick marks the one chosen.
    const QJsonArray row
        = edits[0].params().value("reply_markup").toObject().value("inline_keyboard").toArray().at(0).toArray();
    EXPECT_EQ(row[0].toObject().value("text").toString(), QStringLiteral("👍 Useful"));
    EXPECT_EQ(row[1].toObject().value("text").toString(), QStringLiteral("✓ 👎 Not"));
}

TEST(TelegramInbox, BusinessChatsAreRememberedAndDraftedAfterTwentyQuietSeconds)
{
    InboxBench bench(R"({"token":"4242:SECRET-token","owner":5,"chat":5})");
    ASSERT_TRUE(bench.waitForHeldPoll());
    // Builds a message in chat 900 over connection bc-1. Without a name the writer has no
    // first_name, which is why the sticker's sender appears as "They" later.
    const auto said = [](qint64 from, QJsonObject fields, const char* name = nullptr) {
        QJsonObject writer{{"id", from}};
        if (name)
            writer.insert("first_name", name);
        fields.insert("from", writer);
        fields.insert("chat", QJsonObject{{"id", 900}});
        fields.insert("business_connection_id", "bc-1");
        return QJsonObject{{"business_message", fields}};
    };
    bench.deliver(said(77, {{"text", "too early"}}, "Bo"));
    EXPECT_TRUE(bench.inbox->recent().isEmpty()) << "no connection yet";
    bench.deliver(QJsonObject{
        {"business_connection", QJsonObject{{"id", "bc-1"}, {"user", QJsonObject{{"id", 66}}}, {"is_enabled", true}}}});
    // The connection belongs to user 66, not to the owner, so it is not taken although it is
    // enabled.
    EXPECT_FALSE(bench.telegram->businessID());
    bench.deliver(QJsonObject{
        {"business_connection", QJsonObject{{"id", "bc-1"}, {"user", QJsonObject{{"id", 5}}}, {"is_enabled", true}}}});
    EXPECT_EQ(bench.telegram->businessID(), "bc-1");
    EXPECT_EQ(TelegramFile::load(bench.filePath())->businessID, "bc-1");
    EXPECT_TRUE(bench.sentTo(5).last().startsWith("Connected to your Telegram account."));

    bench.deliver(said(77, {{"text", "are you free?"}}, "Bo"));
    bench.scheduler.advance(5'000);
    bench.deliver(said(77, {{"caption", "this place"}, {"photo", QJsonArray{}}}, "Bo"));
    // The second message restarted the wait: it came at 5,000 ms, so the draft is due at 25,000.
    // This advance stops at 24,999, and one more millisecond brings a single draft for both
    // messages.
    bench.scheduler.advance(19'999);
    EXPECT_TRUE(bench.drafts.isEmpty());
    bench.scheduler.advance(1);
    EXPECT_EQ(bench.drafts, QStringList{"900 Bo"});
    // The owner answers within the 20 s: no draft.
    bench.deliver(said(78, {{"sticker", QJsonObject{}}}));
    // A message from the owner's id in the same chat ends the wait that the sticker had started.
    bench.deliver(said(5, {{"text", "on my way"}}));
    bench.scheduler.advance(60'000);
    EXPECT_EQ(bench.drafts, QStringList{"900 Bo"});
    // The message sent before the connection is absent, and content that is not text is kept as a
    // note in brackets.
    EXPECT_EQ(bench.inbox->recent().value(900), (QStringList{"Bo: are you free?", "Bo: [a photo] this place",
                                                             "They: [a message that isn't text]", "You: on my way"}));
    for (int i = 0; i < 10; ++i)
        bench.inbox->businessMessage(
            said(77, {{"text", QString::number(i)}}, "Bo").value("business_message").toObject());
    // Four lines were there and ten were added, fourteen in all. The oldest six go, which leaves
    // the texts 2 to 9.
    EXPECT_EQ(bench.inbox->recent().value(900).size(), 8);
    EXPECT_EQ(bench.inbox->recent().value(900).first(), "Bo: 2");

    // With no is_enabled member the connection counts as switched off, so its id is forgotten and
    // the owner is told.
    bench.deliver(QJsonObject{{"business_connection", QJsonObject{{"id", "bc-1"}, {"user", QJsonObject{{"id", 5}}}}}});
    EXPECT_FALSE(bench.telegram->businessID());
    EXPECT_EQ(bench.sentTo(5).last(), "Disconnected from your Telegram account. I won't see those chats any more.");
}

TEST(TelegramInbox, ABusyDayIsToldOnceAtTheHundredAndFiftiethTurn)
{
    InboxBench bench(R"({"token":"4242:SECRET-token","owner":5,"chat":5})");
    // One hour before midnight UTC, so a single step of the clock later moves the count into a new
    // day.
    bench.clock.set(QDateTime(QDate(2026, 3, 1), QTime(23, 0), Qt::UTC).toMSecsSinceEpoch());
    // One turn more than the threshold, so a notice repeated on each turn after the 150th would
    // show up as a second message.
    for (int i = 0; i < 151; ++i)
        bench.inbox->countTurn();
    ASSERT_TRUE(bench.waitForCalls("sendMessage", 1));
    // The first notice has arrived by now; the short wait gives a wrongly sent second one time to
    // arrive too.
    QTest::qWait(50);
    EXPECT_EQ(bench.sentTo(5).size(), 1);
    EXPECT_TRUE(bench.sentTo(5).first().startsWith("Heads up: that's 150 messages today."));
    EXPECT_EQ(bench.logged.filter("telegram: busy day (150 turns)").size(), 1);
    EXPECT_EQ(bench.defaults.object("marlo.day"), QVariant(QStringLiteral("2026-03-01")));
    bench.clock.advance(3'600'000); // past midnight UTC
    bench.inbox->countTurn();
    EXPECT_EQ(bench.defaults.object("marlo.day"), QVariant(QStringLiteral("2026-03-02")));
    // The new day starts from 1 instead of going on to 152.
    EXPECT_EQ(bench.defaults.object("marlo.turns"), QVariant(qint64(1)));
}

// The first bench writes the file and the second starts from it. The bytes are held outside both
// blocks because they must outlive the first bench.
TEST(TelegramOwed, TurnsWaitingAtACrashAreAskedAgainAfterTheRestart)
{
    QByteArray first;
    QByteArray crashed;
    const QByteArray file = R"({"token":"4242:SECRET-token","owner":5,"chat":5})";
    {
        InboxBench bench(file);
        ASSERT_TRUE(bench.waitForHeldPoll());
        bench.deliver(InboxBench::privateMessage(5, {{"text", "one"}}));
        bench.deliver(InboxBench::privateMessage(5, {{"text", "two"}}));
        first = support::readAll(TelegramOwed::path(bench.home));
        // What a crash leaves: the same file, its first turn marked as handed on.
        TelegramOwed owed = *bench.owed();
        // Marks the first turn as possibly answered already. That makes the restart put a warning
        // before "one", while "two" is asked unchanged.
        owed.sentFirst = true;
        owed.save(TelegramOwed::path(bench.home));
        crashed = support::readAll(TelegramOwed::path(bench.home));
    }
    {
        InboxBench after(file);
        QFile owed(TelegramOwed::path(after.home));
        ASSERT_TRUE(owed.open(QIODevice::WriteOnly));
        owed.write(crashed);
        owed.close();
        // Stopped again before its first request got out: the next start still reaches Telegram.
        after.telegram->setEnabled(false);
        // The owed file was written after this bench was built, so the inbox needs a fresh start
        // to pick it up.
        after.telegram->setEnabled(true); // the start with a known owner catches up
        ASSERT_EQ(after.inbox->queue().size(), 2);
        EXPECT_EQ(after.inbox->queue()[0].text,
                  "(Zephle restarted while you were answering this, so it may already be above. Answer it once, as if "
                  "it just arrived:) one");
        EXPECT_EQ(after.inbox->queue()[1].text, "two");
        EXPECT_EQ(after.nexts, 2);
        ASSERT_TRUE(after.waitForCalls("sendMessage", 1));
        EXPECT_EQ(after.sentTo(5).first(), "I restarted while answering you. Picking up your 2 messages now.");
        EXPECT_TRUE(after.logged.contains(
            "telegram: caught up after a restart (0 answer(s) owed, 0 pull(s) watched, 2 message(s) asked again)"));
    }
    const QJsonObject o = QJsonDocument::fromJson(first).object();
    EXPECT_EQ(o.value("pending").toArray().size(), 2);
    // A missing member would read as undefined, which does not equal false, so this also proves
    // that the flag is written out.
    EXPECT_EQ(o.value("sentFirst"), QJsonValue(false));
    EXPECT_TRUE(o.value("waiting").isObject());
    EXPECT_TRUE(o.value("pullSince").isObject());
    // Nothing owed: no file.
    TelegramOwed none;
    QTemporaryDir dir;
    QFile stale(dir.filePath("telegram-owed.json"));
    stale.open(QIODevice::WriteOnly);
    stale.write("{}");
    stale.close();
    // A start time alone is not something owed, so saving removes the file. The stale file was
    // created first so that the test sees a deletion and not just a file that was never written.
    none.pullSince.insert("news", 1.0);
    none.save(stale.fileName());
    EXPECT_FALSE(QFile::exists(stale.fileName()));
    // A file without one of its four members does not decode.
    QFile partial(dir.filePath("partial.json"));
    partial.open(QIODevice::WriteOnly);
    // pullSince is left out, so loading gives nothing at all rather than a queue that is half
    // filled.
    partial.write(R"({"pending":[],"waiting":{},"pullWatch":{}})");
    partial.close();
    EXPECT_FALSE(TelegramOwed::load(partial.fileName()));
}
