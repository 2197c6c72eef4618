/*
 * Cuts long texts into pieces and sends them through a local Bot API service, checking the
 * requests that arrive. Pieces go one after another: each waits for the answer to the one before,
 * and a passing failure holds up the rest while that piece is tried again. Answers to sendMessage
 * are scripted in the order they will be used, so a script has to stand before the send it is
 * meant for. Network answers arrive in real time, while pauses between tries pass only when a test
 * advances the scheduler.
 */
#include "base/telegram/message_sender.h"

#include "base/telegram/bot_api.h"
#include "base/telegram/bot_api_bench.h"
#include "base/telegram/message_pieces.h"

#include <QJsonArray>
#include <QTest>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace {

// A person's count of characters, the way the cut counts them.
qsizetype senderTestCharacters(const QString& text)
{
    // Counts grapheme clusters, not units. The finder starts at 0 and gives the end of each
    // character, then -1: "ab" gives 1, 2, -1 and so counts 2.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() >= 0)
        ++n;
    return n;
}

struct SenderBench : support::BotApiBench {
    SenderBench() : support::BotApiBench("1:t") {}

    // Sends and stays until the end is reported, which keeps `done` alive for the callback that
    // refers to it. The report must not come from within the call itself, even where there is
    // nothing to send, so callers can rely on one order of events.
    void send(const QString& text, std::optional<QString> rate, std::optional<qint64> chat,
              std::optional<qint64> thread = std::nullopt)
    {
        bool done = false;
        message_sender::send(api, text, rate, chat, thread, &api, [&] { done = true; });
        EXPECT_FALSE(done);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30'000));
    }
};

} // namespace

TEST(MessagePieces, CutsByCharactersWithinTelegramsLimit)
{
    const QString family
        = QStringLiteral("👨‍👩‍👧‍👦"); // seven code points, eleven units, one character
    struct Case {
        const char* name;
        QString text;
        QList<qsizetype> characters; // of each piece
    };
    // Two limits apply, 4000 characters and 4096 UTF-16 units, and whichever is reached first ends
    // the piece. The family after 3999 letters is character 4000 and brings the piece to 4010
    // units, so it still fits whole. Of families alone, 372 take 4092 units and one more would
    // pass 4096; 800 of them therefore give 372, 372 and 56.
    const Case cases[] = {
        {"empty", {}, {}},
        {"short", "hello", {5}},
        {"exactly the limit", QString(4000, 'a'), {4000}},
        {"one over", QString(4001, 'a'), {4000, 1}},
        {"nine thousand", QString(9000, 'a'), {4000, 4000, 1000}},
        {"a family at the cut", QString(3999, 'a') + family + "bc", {4000, 2}},
        // 4000 two-unit characters are 8000 units: 2048 of them fill Telegram's 4096.
        {"astral characters", QString(QStringLiteral("😀")).repeated(4000), {2048, 1952}},
        {"families", family.repeated(800), {372, 372, 56}},
    };
    for (const Case& c : cases) {
        const QStringList pieces = message_pieces::cut(c.text);
        QList<qsizetype> counts;
        for (const QString& p : pieces) {
            counts.append(senderTestCharacters(p));
            EXPECT_LE(p.size(), message_pieces::unitLimit) << c.name;
        }
        // Counts alone would miss a lost or changed character, so the pieces are also joined and
        // compared with the text.
        EXPECT_EQ(counts, c.characters) << c.name;
        EXPECT_EQ(pieces.join(QString()), c.text) << c.name; // nothing added or trimmed
    }
}

TEST(MessageSender, ALongTextGoesInPiecesWithButtonsUnderTheLast)
{
    SenderBench bench;
    ASSERT_TRUE(bench.service.listening());
    // The running alphabet makes a shifted, swapped or repeated piece visible in the joined text,
    // which a single repeated letter would hide.
    QString text;
    for (int i = 0; i < 9000; ++i)
        text += QChar('a' + i % 26);
    // Index 3999 is the last character of the first piece, where any trimming at the cut would
    // swallow the break.
    text[3999] = '\n'; // a line break falls where it falls
    bench.send(text, QStringLiteral("20260101-120000"), 77, 5);
    const auto calls = bench.service.callsOf("sendMessage");
    ASSERT_EQ(calls.size(), 3);
    QString joined;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject p = calls[i].params();
        EXPECT_EQ(p.value("chat_id").toInteger(), 77);
        EXPECT_EQ(p.value("message_thread_id").toInteger(), 5);
        EXPECT_EQ(p.value("disable_web_page_preview"), QJsonValue(true));
        EXPECT_FALSE(p.contains("parse_mode"));
        // The buttons rate the whole text, so they belong under its end and not under each piece.
        EXPECT_EQ(p.contains("reply_markup"), i == 2);
        joined += p.value("text").toString();
    }
    EXPECT_EQ(calls[0].params().value("text").toString().size(), 4000);
    EXPECT_EQ(calls[2].params().value("text").toString().size(), 1000);
    EXPECT_EQ(joined, text);
    const QJsonArray row
        = calls[2].params().value("reply_markup").toObject().value("inline_keyboard").toArray().at(0).toArray();
    ASSERT_EQ(row.size(), 2);
    EXPECT_EQ(row[0].toObject().value("text").toString(), QStringLiteral("👍 Useful"));
    // The data sent back on a tap is "r", the run's id and the verdict, joined by colons.
    EXPECT_EQ(row[0].toObject().value("callback_data").toString(), "r:20260101-120000:useful");
    EXPECT_EQ(row[1].toObject().value("text").toString(), QStringLiteral("👎 Not"));
    EXPECT_EQ(row[1].toObject().value("callback_data").toString(), "r:20260101-120000:not");
}

TEST(MessageSender, ARefusedPieceIsLoggedAndTheNextStillGoes)
{
    SenderBench bench;
    // Only the first request is refused; the second gets the service's ordinary answer.
    bench.service.script("sendMessage", R"({"ok":false,"description":"Bad Request: message is too long"})");
    bench.send(QString(4001, 'x'), std::nullopt, 9);
    const auto calls = bench.service.callsOf("sendMessage");
    // 4001 characters make two pieces. A third call would mean that the refused piece had been
    // sent again.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1].params().value("text").toString(), "x");
    EXPECT_FALSE(calls[0].params().contains("message_thread_id"));
    EXPECT_FALSE(calls[1].params().contains("reply_markup"));
    EXPECT_EQ(bench.logged, QStringList{"telegram: sendMessage: Bad Request: message is too long"});
}

TEST(MessageSender, APieceTelegramCouldNotTakeNowGoesAgainAloneWhileRunning)
{
    // A text of three pieces whose second meets the failure once: only that piece goes again,
    // after Telegram's own wait or a pause; a refusal of the message itself is not sent again.
    struct Case {
        const char* name;
        support::BotApiReply failure;
        qint64 waitMs; // 0: not sent again
        QString logged;
    };
    // The first wait is the 12 seconds Telegram asked for; the other passing failures name none
    // and get 5. When the answer is lost, the piece may already have arrived, but the sender
    // cannot know and sends it again. Failures without a description from Telegram leave `logged`
    // empty.
    const Case cases[] = {
        {"too many requests",
         {429, R"({"ok":false,"error_code":429,"description":"Too Many Requests: retry after 12",
                   "parameters":{"retry_after":12}})"},
         12'000,
         "telegram: sendMessage: Too Many Requests: retry after 12"},
        {"a server error",
         {500, R"({"ok":false,"error_code":500,"description":"Internal Server Error"})"},
         5'000,
         "telegram: sendMessage: Internal Server Error"},
        {"the answer lost on the way", {200, R"({"ok":true,"result":{"message_id":8}})", true}, 5'000, {}},
        {"a proxy's page", {502, "<html>bad gateway</html>"}, 5'000, {}},
        {"refused for good",
         {400, R"({"ok":false,"error_code":400,"description":"Bad Request: chat not found"})"},
         0,
         "telegram: sendMessage: Bad Request: chat not found"},
    };
    QString text;
    for (int i = 0; i < 9000; ++i)
        text += QChar('a' + i % 26);
    const QStringList pieces = message_pieces::cut(text);
    ASSERT_EQ(pieces.size(), 3);
    for (const Case& c : cases) {
        SenderBench bench;
        // The first piece must succeed for the failure to meet the second.
        bench.service.script("sendMessage", R"({"ok":true,"result":{"message_id":7}})");
        bench.service.script("sendMessage", c.failure);
        std::optional<bool> sent;
        message_sender::sendChecked(bench.api, text, std::nullopt, 77, std::nullopt, &bench.api,
                                    [&](bool ok) { sent = ok; });
        // This line also serves as the signal that the pause has begun. Advancing the scheduler
        // earlier could pass before the timer is set, and the second try would never come.
        const QString again = QStringLiteral("telegram: sendMessage: piece 2 of 3 again in %1 s").arg(c.waitMs / 1000);
        if (!c.waitMs) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return sent.has_value(); }, 30'000)) << c.name;
            // One piece refused makes the whole report false, although the third piece was still
            // sent.
            EXPECT_FALSE(*sent) << c.name;
            EXPECT_EQ(bench.service.callsOf("sendMessage").size(), 3) << c.name;
            EXPECT_EQ(bench.logged, QStringList{c.logged}) << c.name;
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return bench.logged.contains(again); }, 30'000))
            << c.name << ": " << bench.logged.join('\n').toStdString();
        if (!c.logged.isEmpty()) {
            EXPECT_EQ(bench.logged.first(), c.logged) << c.name;
        }
        bench.scheduler.advance(c.waitMs - 1);
        // Gives a request sent too early the time to arrive; without it the count below could pass
        // by being quick.
        QTest::qWait(30);
        EXPECT_EQ(bench.service.callsOf("sendMessage").size(), 2) << c.name << ": sent again before the wait";
        bench.scheduler.advance(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sent.has_value(); }, 30'000)) << c.name;
        EXPECT_TRUE(*sent) << c.name;
        QStringList texts;
        for (const auto& call : bench.service.callsOf("sendMessage"))
            texts.append(call.params().value("text").toString());
        // The third piece comes after the repeated second, so a pause does not put the text out of
        // order for its reader.
        EXPECT_EQ(texts, (QStringList{pieces[0], pieces[1], pieces[1], pieces[2]})) << c.name;
    }
}

TEST(MessageSender, APieceIsTriedAFewTimesThenTheRestStillGoes)
{
    SenderBench bench;
    // Exactly as many failures as there are tries, so the second piece meets an ordinary answer.
    for (int i = 0; i < message_sender::attempts; ++i)
        bench.service.script("sendMessage", {500, R"({"ok":false,"error_code":500,"description":"Down"})"});
    std::optional<bool> sent;
    message_sender::sendChecked(bench.api, QString(4001, 'x'), std::nullopt, 9, std::nullopt, &bench.api,
                                [&](bool ok) { sent = ok; });
    // The last failure is followed by no pause, so with n tries there are n - 1 waits to pass.
    for (int i = 1; i < message_sender::attempts; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return bench.service.callsOf("sendMessage").size() == i; }, 30'000));
        // The request's arrival is not enough: its answer must be handled and the pause set before
        // the scheduler moves.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bench.logged.filter("again in").size() == i; }, 30'000));
        // The longest wait covers whichever pause was chosen, so the loop need not know how they
        // are spaced.
        bench.scheduler.advance(message_sender::longestWaitMs);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.has_value(); }, 30'000));
    EXPECT_FALSE(*sent);
    const auto calls = bench.service.callsOf("sendMessage");
    // All tries of the first piece and a single one of the second, which is the lone "x" left over
    // by the cut.
    ASSERT_EQ(calls.size(), message_sender::attempts + 1);
    EXPECT_EQ(calls.last().params().value("text").toString(), "x");
}

// An empty text gives no pieces, and a missing chat gives no address. Both still report their end,
// which send() waits for, so a caller is not left hanging.
TEST(MessageSender, NothingToSendOrNowhereToSendItMakesNoRequest)
{
    SenderBench bench;
    bench.send(QString(), QStringLiteral("r"), 9);
    bench.send(QStringLiteral("hello"), std::nullopt, std::nullopt);
    EXPECT_TRUE(bench.service.calls.isEmpty());
    EXPECT_TRUE(bench.logged.isEmpty());
}

// The same buttons are built again with the verdict given: the chosen one gets a tick in front,
// the other keeps its plain label, so the choice can still be seen and changed.
TEST(MessageSender, TheChosenVerdictIsMarked)
{
    const QJsonArray row
        = message_sender::rateButtons("7", QStringLiteral("not")).value("inline_keyboard").toArray().at(0).toArray();
    EXPECT_EQ(row[0].toObject().value("text").toString(), QStringLiteral("👍 Useful"));
    EXPECT_EQ(row[1].toObject().value("text").toString(), QStringLiteral("✓ 👎 Not"));
}
