#include "base/telegram/telegram.h"

#include "base/telegram/poller_claim.h"
#include "base/telegram/telegram_bench.h"
#include "support/files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// A polling bridge with a bot whose owner is known.
struct PollingBench : support::TelegramBench {
    PollingBench()
    {
        writeFile(R"({"token":"4242:SECRET-token","owner":5,"chat":5})");
        make();
    }
    // The offsets the loop asked with, in order.
    QList<qint64> offsets() const
    {
        QList<qint64> out;
        for (const auto& c : service.callsOf("getUpdates"))
            out.append(c.params().value("offset").toInteger());
        return out;
    }
    bool waitForPolls(qsizetype n) { return waitForCalls("getUpdates", n); }
};

QStringList pollingTestMessages(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out.append("message:m" + QString::number(i));
    return out;
}

} // namespace

TEST(TelegramPolling, EveryUpdateIsHandedOnOnceInOrderThroughEveryKindOfFailure)
{
    PollingBench bench;
    Telegram& t = *bench.telegram;
    ASSERT_TRUE(bench.waitForHeldPoll());
    bench.service.pushUpdate(support::TelegramBench::message("m1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.handled.size() == 1; }, 20'000));

    // Each failure is followed by a pause on the scheduler: no request until it has passed.
    struct Failure {
        const char* name;
        support::BotApiReply reply;
        qint64 pauseMs;
        QString status; // empty: the status is left as it was
    };
    const Failure failures[] = {
        {"a second poller elsewhere",
         {409, R"({"ok":false,"error_code":409,"description":"Conflict: terminated by other getUpdates request"})"},
         5'000,
         "Another program is polling this bot"},
        {"too many requests",
         {429, R"({"ok":false,"error_code":429,"description":"Too Many Requests: retry after 12",
                   "parameters":{"retry_after":12}})"},
         12'000,
         "Too Many Requests: retry after 12"},
        {"a server error", {502, R"({"ok":false,"description":"Bad Gateway"})"}, 5'000, "Bad Gateway"},
        {"a proxy's page", {502, "<html>down</html>"}, 5'000, {}},
        {"dropped mid-answer",
         {200, R"({"ok":true,"result":[{"update_id":99,"message":{"text":"lost"}}]})", true},
         5'000,
         {}},
        // A server repeating itself at once (none of Telegram's answers is both empty and quick):
        // nothing new is asked for again only after the same pause.
        {"an update handed on already",
         {200, R"({"ok":true,"result":[{"update_id":1,"message":{"text":"m1"}}]})"},
         5'000,
         {}},
        {"nothing, at once", {200, R"({"ok":true,"result":[]})"}, 5'000, {}},
        {"refused with no description", {500, R"({"ok":false})"}, 5'000, "unknown error"},
    };
    int n = 1;
    for (const Failure& f : failures) {
        // The held poll is answered with the next update; the poll after it meets the failure.
        bench.service.script("getUpdates", f.reply);
        const qsizetype polls = bench.service.callsOf("getUpdates").size();
        bench.service.pushUpdate(support::TelegramBench::message("m" + QString::number(++n)));
        ASSERT_TRUE(bench.waitForPolls(polls + 1)) << f.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.pausing(); }, 20'000)) << f.name;
        // The answered poll before it cleared the previous refusal from the status.
        EXPECT_EQ(t.status(), f.status.isEmpty() ? QStringLiteral("On") : f.status) << f.name;
        bench.scheduler.advance(f.pauseMs - 1);
        QTest::qWait(30);
        EXPECT_EQ(bench.service.callsOf("getUpdates").size(), polls + 1) << f.name << ": asked before the pause ended";
        bench.scheduler.advance(1);
        ASSERT_TRUE(bench.waitForPolls(polls + 2)) << f.name;
        ASSERT_TRUE(bench.waitForHeldPoll()) << f.name;
    }
    EXPECT_EQ(bench.handled, pollingTestMessages(1, n));
    // Telegram answers again after the last refusal: the status line says so.
    EXPECT_EQ(t.status(), "unknown error");
    bench.service.pushUpdate(support::TelegramBench::message("m" + QString::number(++n)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.status() == "On"; }, 20'000)) << t.status().toStdString();
    EXPECT_EQ(bench.handled, pollingTestMessages(1, n));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.offsets().last() == n + 1; }, 20'000));
    // The offset confirms each update handed on, and never goes back.
    const QList<qint64> offsets = bench.offsets();
    EXPECT_EQ(offsets.first(), 0);
    EXPECT_EQ(offsets.last(), n + 1);
    for (qsizetype i = 1; i < offsets.size(); ++i)
        EXPECT_GE(offsets[i], offsets[i - 1]);
    EXPECT_EQ(t.offset(), n + 1);
    for (const QString& line : bench.logged)
        EXPECT_FALSE(line.contains("SECRET")) << line.toStdString();
}

TEST(TelegramPolling, AfterAFewCyclesWithoutAnswerTheStatusSaysWhyTelegramCantBeReachedOnce)
{
    const struct {
        const char* what;
        bool trusted;
        QString reason;
    } cases[] = {
        {"a certificate no trusted authority signed", false, "its certificate isn't trusted"},
        {"answers that break off", true, "no connection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::TelegramBench bench;
        bench.trusted = c.trusted;
        bench.writeFile(R"({"token":"4242:SECRET-token","owner":5,"chat":5})");
        for (int i = 0; i < 5; ++i)
            bench.service.script("getUpdates", support::BotApiReply{200, R"({"ok":true,"result":[]})", true});
        Telegram& t = bench.make();
        const QString said = "telegram: can't reach Telegram: " + c.reason;
        for (int cycle = 1; cycle <= 5; ++cycle) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return t.pausing(); }, 20'000)) << "cycle " << cycle;
            // One lost request is no news; a few in a row are.
            EXPECT_EQ(t.status(), cycle < 3 ? QStringLiteral("On") : "Can't reach Telegram: " + c.reason)
                << "cycle " << cycle;
            bench.scheduler.advance(5'000);
        }
        EXPECT_EQ(bench.logged.count(said), 1) << "said once while it lasts";
        for (const QString& line : bench.logged) {
            EXPECT_FALSE(line.contains("SECRET")) << line.toStdString();
            EXPECT_FALSE(line.contains("127.0.0.1")) << line.toStdString();
        }
        if (!c.trusted)
            continue;
        // The next poll is answered (held, then an update): "On" again at the first answer.
        ASSERT_TRUE(bench.waitForHeldPoll());
        bench.service.pushUpdate(support::TelegramBench::message("back"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.status() == "On"; }, 20'000)) << t.status().toStdString();
        EXPECT_EQ(bench.logged.count("telegram: Telegram answers again"), 1);
        EXPECT_EQ(bench.handled, QStringList{"message:back"});
    }
}

TEST(TelegramPolling, AtMostTheHundredUpdatesAskedForAreTakenFromOneAnswer)
{
    // A server that is not Telegram's answers sixty thousand updates at once: the first hundred
    // are handed on, and the rest is asked for again from there, as Telegram would send it.
    PollingBench bench;
    ASSERT_TRUE(bench.waitForHeldPoll());
    QJsonArray flood;
    for (int i = 1; i <= 60'000; ++i)
        flood.append(QJsonObject{{"update_id", i}, {"message", QJsonObject{{"text", "m" + QString::number(i)}}}});
    bench.service.script("getUpdates",
                         QJsonDocument(QJsonObject{{"ok", true}, {"result", flood}}).toJson(QJsonDocument::Compact));
    // The held poll is answered empty-handed by a later update; the next poll meets the flood.
    const qsizetype polls = bench.service.callsOf("getUpdates").size();
    bench.service.pushUpdate(QJsonObject{{"update_id", 0}, {"edited_channel_post", QJsonObject{{"text", "x"}}}});
    ASSERT_TRUE(bench.waitForPolls(polls + 2));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bench.offsets().size() >= polls + 2 && bench.offsets().last() == 101; }, 60'000))
        << bench.offsets().last();
    EXPECT_EQ(bench.handled, pollingTestMessages(1, 100));
    EXPECT_EQ(bench.telegram->offset(), 101);
}

TEST(TelegramPolling, EachKindGoesToItsHandlerInOrderAndAnUnknownOneOnlyMovesTheOffset)
{
    PollingBench bench;
    ASSERT_TRUE(bench.waitForHeldPoll());
    QJsonObject both = support::TelegramBench::message("hello");
    both.insert("callback_query", QJsonObject{{"id", "cb1"}});
    bench.service.pushUpdate(both);
    bench.service.pushUpdate(QJsonObject{{"edited_channel_post", QJsonObject{{"text", "x"}}}});
    bench.service.pushUpdate(QJsonObject{{"business_connection", QJsonObject{{"id", "bc"}}},
                                         {"business_message", QJsonObject{{"text", "hi boss"}}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.handled.size() == 4; }, 20'000));
    ASSERT_TRUE(bench.waitForPolls(2));
    EXPECT_EQ(bench.handled, (QStringList{"message:hello", "callback:cb1", "connection:bc", "business:hi boss"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.telegram->offset() == 4; }, 20'000));
}

TEST(TelegramPolling, AHugeBacklogIsHandedOnWholeAHundredAtATime)
{
    // Six thousand updates waiting, each finished inside its handler's call or taken by no
    // handler at all: Telegram sends them a hundred to an answer, and the walk over each answer
    // runs in constant stack, so every one is handed on, in order.
    support::TelegramBench bench;
    bench.writeFile(R"({"token":"4242:SECRET-token","owner":5,"chat":5})");
    constexpr int batch = 6'000;
    for (int i = 1; i <= batch; ++i)
        bench.service.pushUpdate(i % 2 ? support::TelegramBench::message("m" + QString::number(i))
                                       : QJsonObject{{"edited_channel_post", QJsonObject{{"text", "x"}}}});
    bench.make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.handled.size() == batch / 2; }, 60'000));
    EXPECT_EQ(bench.handled.first(), "message:m1");
    EXPECT_EQ(bench.handled.last(), "message:m" + QString::number(batch - 1));
    ASSERT_TRUE(bench.waitForHeldPoll(60'000));
    EXPECT_EQ(bench.telegram->offset(), batch + 1);
    EXPECT_EQ(bench.service.callsOf("getUpdates").last().params().value("offset").toInteger(), batch + 1);
    EXPECT_EQ(bench.service.callsOf("getUpdates").size(), batch / 100 + 1) << "a hundred to an answer, then held";
}

TEST(TelegramPolling, AServerThatDripsIsLeftAtTheLongPollsDeadlineNotTheWatchdogs)
{
    support::TelegramBench bench;
    bench.deadlinesByHand = true;
    bench.writeFile(R"({"token":"4242:SECRET-token","owner":5,"chat":5})");
    // A byte every 20 ms, for ever as far as the loop can tell.
    bench.service.script("getUpdates", support::BotApiReply{200, QByteArray(100'000, ' ') + "{}", false, 20});
    bench.make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.service.dripped > 3; }, 20'000));
    // The long poll asked Telegram to wait 50 s: ten more, and it is given up and asked again
    // (it was out far longer than the pause after a failure).
    bench.scheduler.advance(50'000 + BotApi::longPollMarginMs - 1);
    QTest::qWait(30);
    EXPECT_TRUE(bench.logged.filter("getUpdates").isEmpty());
    bench.scheduler.advance(1);
    EXPECT_TRUE(bench.logged.contains("telegram: getUpdates: no whole answer within 60 s, given up"));
    ASSERT_TRUE(bench.waitForHeldPoll());
    EXPECT_EQ(bench.service.callsOf("getUpdates").size(), 2);
    EXPECT_TRUE(bench.logged.filter("restarting").isEmpty()) << "the watchdog had nothing to do";
    bench.service.pushUpdate(support::TelegramBench::message("m1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.handled.size() == 1; }, 20'000));
}

TEST(TelegramPolling, TheWatchdogRestartsAStuckLoopAndNothingIsHandedOnTwice)
{
    PollingBench bench;
    ASSERT_TRUE(bench.waitForHeldPoll());
    bench.holdMessages = true;
    bench.service.pushUpdate(support::TelegramBench::message("m1"));
    bench.service.pushUpdate(support::TelegramBench::message("m2"));
    bench.service.pushUpdate(support::TelegramBench::message("m3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.handled.size() == 1; }, 20'000));
    // The handler of m1 never ends: the loop stands still. The 30-second ticks see it at 210 s.
    bench.scheduler.advance(180'000);
    EXPECT_TRUE(bench.logged.filter("restarting").isEmpty());
    bench.holdMessages = false;
    bench.scheduler.advance(30'000);
    EXPECT_TRUE(bench.logged.contains("telegram: no poll for 210 s, restarting"));
    // The new loop asks from past m1 and hands on the rest of the batch once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.handled.size() == 3; }, 20'000));
    EXPECT_EQ(bench.offsets().value(1), 2);
    // The stuck handler ends at last: its loop is gone, so m2 and m3 do not come again.
    bench.heldDone();
    ASSERT_TRUE(bench.waitForHeldPoll());
    QTest::qWait(50);
    EXPECT_EQ(bench.handled, pollingTestMessages(1, 3));
    EXPECT_TRUE(bench.telegram->polling());
}

TEST(TelegramPolling, AChangedNetworkRestartsTheLoopOnceItWorks)
{
    PollingBench bench;
    ASSERT_TRUE(bench.waitForHeldPoll());
    EXPECT_TRUE(bench.net.watching);
    bench.net.move({true, {"eth0"}}); // the first report only records
    bench.net.move({true, {"eth0"}});
    bench.net.move({false, {}}); // down: recorded
    QTest::qWait(50);
    EXPECT_EQ(bench.service.callsOf("getUpdates").size(), 1);
    EXPECT_EQ(bench.service.abandoned, 0);
    bench.net.move({true, {"eth0", "wg0"}});
    EXPECT_TRUE(bench.logged.contains("telegram: network changed (eth0,wg0), restarting"));
    ASSERT_TRUE(bench.waitForPolls(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.service.abandoned == 1; }, 20'000));
    ASSERT_TRUE(bench.waitForHeldPoll());
    bench.service.pushUpdate(support::TelegramBench::message("after"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.handled.size() == 1; }, 20'000));
    QTest::qWait(50);
    EXPECT_EQ(bench.handled, QStringList{"message:after"});
}

TEST(TelegramPolling, QuittingEndsTheLongPollAtOnce)
{
    PollingBench bench;
    ASSERT_TRUE(bench.waitForHeldPoll());
    const QString claim = QDir(bench.home).filePath("telegram-poller-4242.json");
    ASSERT_TRUE(QFile::exists(claim));
    bench.telegram->quitting();
    EXPECT_FALSE(bench.telegram->polling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.service.abandoned == 1; }, 20'000));
    EXPECT_FALSE(QFile::exists(claim));
    bench.service.pushUpdate(support::TelegramBench::message("late"));
    bench.scheduler.advance(600'000);
    QTest::qWait(50);
    EXPECT_EQ(bench.service.callsOf("getUpdates").size(), 1);
    EXPECT_TRUE(bench.handled.isEmpty());
}

TEST(TelegramPolling, KeepingAwakeHoldsTheAssertionOnlyWhilePolling)
{
    support::TelegramBench bench;
    bench.power.grant = false;
    bench.writeFile(R"({"token":"4242:SECRET-token","owner":5})");
    Telegram& t = bench.make();
    ASSERT_TRUE(t.polling());
    // Refused: nothing held and nothing said.
    EXPECT_TRUE(bench.power.held.isEmpty());
    EXPECT_TRUE(bench.logged.filter("awake").isEmpty());
    bench.power.grant = true;
    t.setKeepAwake(true);
    EXPECT_EQ(bench.power.held, QList<quint32>{7});
    EXPECT_EQ(bench.power.names, QStringList{"Marlo is on: answering your phone"});
    EXPECT_EQ(bench.logged.filter("telegram: keeping the computer awake").size(), 1);
    t.setKeepAwake(true);
    EXPECT_EQ(bench.power.held.size(), 1);
    t.setKeepAwake(false);
    EXPECT_TRUE(bench.power.held.isEmpty());
    EXPECT_TRUE(bench.logged.contains("telegram: the Mac may sleep"));
    t.setKeepAwake(true);
    EXPECT_EQ(bench.power.held, QList<quint32>{8});
    t.setEnabled(false);
    EXPECT_TRUE(bench.power.held.isEmpty());
    t.setKeepAwake(true);
    EXPECT_TRUE(bench.power.held.isEmpty());
}

TEST(TelegramPolling, ASecondCopyWaitsForTheHolderAndTakesOverWhenItIsKilled)
{
    support::TelegramBench bench;
    bench.writeFile(R"({"token":"4242:SECRET-token","owner":5})");
    // The holder: another live process of this user whose claim names it.
    QProcess holder;
    holder.start("sleep", {"120"});
    ASSERT_TRUE(holder.waitForStarted(10'000));
    PollerClaim(QDir(bench.home).filePath("telegram-poller-4242.json"), bench.processes, holder.processId())
        .claim("Zephle Beta");

    Telegram& t = bench.make();
    EXPECT_FALSE(t.polling());
    EXPECT_EQ(t.status(), "Zephle Beta is answering this bot. Quit it to answer here.");
    bench.scheduler.advance(15'000);
    EXPECT_EQ(bench.logged.count("telegram: Zephle Beta is polling this bot; waiting"), 2);
    QTest::qWait(50);
    EXPECT_TRUE(bench.service.calls.isEmpty()) << "a copy that waits stays quiet";

    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(10'000));
    bench.scheduler.advance(15'000);
    EXPECT_TRUE(t.polling());
    EXPECT_EQ(t.status(), "On");
    ASSERT_TRUE(bench.waitForHeldPoll());
    const QJsonObject claim
        = QJsonDocument::fromJson(support::readAll(QDir(bench.home).filePath("telegram-poller-4242.json"))).object();
    EXPECT_EQ(claim.value("pid").toInteger(), QCoreApplication::applicationPid());
}

TEST(TelegramSending, TextsGoToTheOwnersChatInPieces)
{
    PollingBench bench;
    bool done = false;
    bench.telegram->send(QString(9000, 'a'), QStringLiteral("20260101-120000"), std::nullopt, std::nullopt,
                         [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30'000));
    const auto sent = bench.service.callsOf("sendMessage");
    ASSERT_EQ(sent.size(), 3);
    QList<qsizetype> sizes;
    for (const auto& c : sent) {
        EXPECT_EQ(c.params().value("chat_id").toInteger(), 5);
        EXPECT_FALSE(c.params().contains("parse_mode"));
        sizes.append(c.params().value("text").toString().size());
    }
    EXPECT_EQ(sizes, (QList<qsizetype>{4000, 4000, 1000}));
    EXPECT_TRUE(sent[2].params().contains("reply_markup"));
    EXPECT_FALSE(sent[1].params().contains("reply_markup"));
}

TEST(TelegramPolling, AStopBeforeTheFirstRequestGotOutLeavesTheNextStartWorking)
{
    support::TelegramBench bench;
    bench.writeFile(R"({"token":"4242:SECRET-token","owner":5,"chat":5})");
    Telegram& t = bench.make();
    ASSERT_TRUE(t.polling());
    t.setEnabled(false);
    t.setEnabled(true);
    ASSERT_TRUE(bench.waitForHeldPoll());
    bench.service.pushUpdate(support::TelegramBench::message("m1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.handled.size() == 1; }, 20'000));
    bool sent = false;
    t.send("still here", std::nullopt, std::nullopt, std::nullopt, [&] { sent = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent; }, 20'000));
    EXPECT_EQ(bench.service.callsOf("sendMessage").size(), 1);
}
