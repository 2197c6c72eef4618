/*
 * Feeds finished runs to the reports and checks what reaches Telegram, using a fake bot service, a
 * captured log and a clock the test moves by hand. A test first sets what is owed, watched or
 * switched on, then ends a run whose folder is already written. Sending goes on after that call
 * returns, so the tests wait for a log line or a recorded call before they read the text, the
 * target chat and the list of owed answers. The plain-text test at the end needs no bench and
 * calls the Markdown conversion directly.
 */
#include "base/telegram/telegram_reports.h"
#include "base/telegram/message_sender.h"

#include "base/telegram/inbox_bench.h"
#include "base/telegram/telegram_plain_text.h"
#include "support/files.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// The defaults describe a pull that finished well, so a case names just the fields in which it
// differs. Status and kind are set on the Run itself, while watch, satellite and result become
// files in its folder; an empty optional means no such file.
struct ReportRun {
    QString id = QStringLiteral("20260301-090000");
    QString status = QStringLiteral("done");
    std::optional<QString> kind = QStringLiteral("pull");
    std::optional<QString> watch{};
    bool satellite = false;
    std::optional<QByteArray> result = QByteArray("Three **new** posts.");
};

// A run folder as the engine leaves it.
Run reportsTestRun(const QTemporaryDir& dir, const ReportRun& r)
{
    Run run;
    run.id = r.id;
    // The id alone names the folder, so runs with the same id in one bench share it, as the first
    // news run and the weather run do in the group test. Writing again replaces a file of the same
    // name but would leave any other file in place.
    run.dir = dir.filePath("runs/" + r.id);
    QDir().mkpath(run.dir);
    run.status = r.status;
    run.kind = r.kind;
    const auto put = [&](const char* name, const QByteArray& bytes) {
        QFile f(run.dir + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    if (r.watch)
        put("watch", r.watch->toUtf8());
    if (r.satellite)
        put("satellite", "scout");
    if (r.result)
        put("result.md", *r.result);
    return run;
}

// Owner and private chat are both 5, so 5 is the address expected wherever a message does not go
// to a group.
struct ReportsBench : InboxBench {
    QTemporaryDir runs;
    ReportsBench() : InboxBench(R"({"token":"4242:SECRET-token","owner":5,"chat":5})") {}
    void ended(const QString& agent, const ReportRun& r) { reports->runsEnded({{agent, reportsTestRun(runs, r)}}); }
    // Waits until the reports' log has `n` lines about sending.
    bool settled(qsizetype n)
    {
        // The count covers the whole life of the bench, failures included, so a test passes the
        // running total: 1 after its first run, 2 after its second. A retry line starts with
        // "telegram: sendMessage" and does not match.
        return QTest::qWaitFor(
            [&] { return logged.filter(QRegularExpression("^telegram: (sent|could not)")).size() >= n; }, 20'000);
    }
};

} // namespace

TEST(TelegramReports, WhichRunsAreToldAndUnderWhatHeader)
{
    struct Case {
        const char* name;
        ReportRun run;
        bool digests;
        std::optional<QString> owed; // the title the run's answer is owed under
        bool pullWatched;
        std::optional<QString> text; // none: nothing is sent
        bool rated;
    };
    ReportRun check{.kind = QStringLiteral("check"), .watch = QStringLiteral("done")};
    ReportRun same{.kind = QStringLiteral("check"), .watch = QStringLiteral("same")};
    ReportRun changed{.kind = QStringLiteral("check"), .watch = QStringLiteral("changed")};
    ReportRun failed{.status = QStringLiteral("error"), .kind = QStringLiteral("report")};
    ReportRun member{.satellite = true};
    // The marker and the four line breaks are there to be cleaned: the expected text has no marker
    // and one blank line between the two words.
    ReportRun chat{.kind = QStringLiteral("chat"), .result = QByteArray("Sure.[[END_CALL]]\n\n\n\nBye")};
    ReportRun board{.kind = QStringLiteral("board"), .result = QByteArray("We agreed.")};
    ReportRun empty{.result = std::nullopt};
    // The first two rows differ only in the digest switch. A finished or changed watch, an owed
    // title, a board run and a watched pull are told with digests off; an unchanged watch and a
    // satellite run stay silent with digests on. A failure shows its status and has no buttons,
    // but a missing result file keeps them.
    const Case cases[] = {
        {"a report nobody asked for", {}, false, std::nullopt, false, std::nullopt, false},
        {"a digest", {}, true, std::nullopt, false, "📌 News · pull\n\nThree new posts.\n", true},
        {"a watch that is done, digests off", check, false, std::nullopt, false,
         "✅ News · done, standing down\n\nThree new posts.\n", true},
        {"a watch with nothing new, digests on", same, true, std::nullopt, false, std::nullopt, false},
        {"a watch that changed", changed, false, std::nullopt, false, "👁 News · changed\n\nThree new posts.\n",
         true},
        {"a report that failed", failed, true, std::nullopt, false, "📌 News · report\n\nThat didn't work (error).",
         false},
        {"a team member's run", member, true, std::nullopt, false, std::nullopt, false},
        {"an owed answer", chat, false, "📌 News", false, "📌 News\n\nSure.\n\nBye\n", false},
        {"a meeting nobody recorded", board, false, std::nullopt, false, "🏛 Meeting room\n\nWe agreed.\n", false},
        {"a pulled result, digests off", {}, false, std::nullopt, true, "📌 News · pull\n\nThree new posts.\n", true},
        {"no result file", empty, true, std::nullopt, false, "📌 News · pull\n\n(empty)", true},
    };
    for (const Case& c : cases) {
        ReportsBench bench;
        bench.telegram->setDigests(c.digests);
        if (c.owed)
            bench.inbox->await(c.run.id, *c.owed);
        if (c.pullWatched)
            bench.inbox->watchPull("news", "News", 0);
        bench.ended("news", c.run);
        if (c.text) {
            ASSERT_TRUE(bench.settled(1)) << c.name;
            const auto sent = bench.service.callsOf("sendMessage");
            ASSERT_EQ(sent.size(), 1) << c.name;
            EXPECT_EQ(sent[0].params().value("text").toString(), *c.text) << c.name;
            EXPECT_EQ(sent[0].params().value("chat_id").toInteger(), 5) << c.name;
            EXPECT_EQ(sent[0].params().contains("reply_markup"), c.rated) << c.name;
            // Telling a run also clears what was registered for it. In rows that registered
            // nothing, these two checks hold from the start.
            EXPECT_FALSE(bench.inbox->waiting().contains(c.run.id)) << c.name;
            EXPECT_FALSE(bench.inbox->pullWatch().contains("news")) << c.name;
        } else {
            // Silence gives nothing to wait for, so a stray message gets 50 ms to show up.
            QTest::qWait(50);
            EXPECT_TRUE(bench.service.callsOf("sendMessage").isEmpty()) << c.name;
        }
    }
}

TEST(TelegramReports, AnOwedAnswerStaysOwedUntilTelegramTakesIt)
{
    ReportsBench bench;
    ReportRun chat{.kind = QStringLiteral("chat"), .result = QByteArray("Here you go.")};
    bench.inbox->await(chat.id, "📌 Ask");
    // One scripted reply serves one call: the first try gets the 502, the retry the service's
    // ordinary answer, which makes the 2 calls counted below.
    bench.service.script("sendMessage", {502, "<html>bad gateway</html>"});
    bench.ended("chat", chat);
    // Not taken now: tried again while the app runs, owed meanwhile.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bench.logged.contains("telegram: sendMessage: piece 1 of 1 again in 5 s"); }, 20'000));
    EXPECT_EQ(bench.inbox->waiting().value(chat.id), "📌 Ask");
    EXPECT_EQ(TelegramOwed::load(TelegramOwed::path(bench.home))->waiting.value(chat.id), "📌 Ask");
    bench.scheduler.advance(5'000);
    ASSERT_TRUE(bench.settled(1));
    EXPECT_TRUE(bench.logged.contains("telegram: sent answer for chat"));
    EXPECT_TRUE(bench.inbox->waiting().isEmpty());
    EXPECT_FALSE(QFile::exists(TelegramOwed::path(bench.home))) << "nothing owed: no file";
    EXPECT_EQ(bench.service.callsOf("sendMessage").size(), 2);

    // Refused at every try: still owed, for the next start.
    ReportRun later{
        .id = QStringLiteral("20260101-130000"), .kind = QStringLiteral("chat"), .result = QByteArray("Later.")};
    bench.inbox->await(later.id, "📌 Ask");
    for (int i = 0; i < message_sender::attempts; ++i)
        bench.service.script("sendMessage", {500, R"({"ok":false,"error_code":500,"description":"Down"})"});
    bench.ended("chat", later);
    // No wait follows the last try, hence one round fewer than there are attempts. The log still
    // holds the retry line of the first answer, so round 1 waits for the second line. The clock
    // moves only after that line, and by the longest wait, which covers whatever delay was chosen.
    for (int i = 1; i < message_sender::attempts; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return bench.logged.filter("again in").size() == i + 1; }, 20'000));
        bench.scheduler.advance(message_sender::longestWaitMs);
    }
    // Two outcomes by now: the first answer's sent line and this failure.
    ASSERT_TRUE(bench.settled(2));
    EXPECT_TRUE(bench.logged.contains("telegram: could not send the answer for chat"));
    EXPECT_EQ(bench.inbox->waiting().value(later.id), "📌 Ask");
    EXPECT_EQ(TelegramOwed::load(TelegramOwed::path(bench.home))->waiting.value(later.id), "📌 Ask");
}

TEST(TelegramReports, WithTheBridgeOffNothingIsToldAndTheAnswerStaysOwed)
{
    ReportsBench bench;
    bench.telegram->setEnabled(false);
    ReportRun chat{.kind = QStringLiteral("chat")};
    bench.inbox->await(chat.id, "📌 Ask");
    bench.ended("chat", chat);
    QTest::qWait(50);
    EXPECT_TRUE(bench.service.callsOf("sendMessage").isEmpty());
    EXPECT_TRUE(bench.inbox->waiting().contains(chat.id));
    EXPECT_TRUE(bench.reports->awaits(chat.id));
    // Sharing does not ask the switch.
    bench.reports->share("# Your first goal is set\n- **watch** the news");
    ASSERT_TRUE(bench.waitForCalls("sendMessage", 1));
    EXPECT_EQ(bench.service.callsOf("sendMessage")[0].params().value("text").toString(),
              "Your first goal is set\n• watch the news");
}

TEST(TelegramReports, AGroupTakesReportsInATopicPerMissionAndBriefsInGeneral)
{
    ReportsBench bench;
    TelegramFile& f = bench.telegram->editFile();
    // With a group set there are three places to send to: a topic in the group, the group without
    // a topic, and the private chat.
    f.groupID = -100777;
    bench.telegram->save();
    bench.telegram->setDigests(true);
    bench.service.script("createForumTopic", R"({"ok":true,"result":{"message_thread_id":44,"name":"News"}})");
    bench.ended("news", {});
    // Each run is awaited before the next one ends, so messages can be read by index and a
    // scripted topic reply goes to the run it is meant for.
    ASSERT_TRUE(bench.settled(1));
    bench.ended("news", {.id = "20260301-100000"});
    ASSERT_TRUE(bench.settled(2));
    bench.service.script("createForumTopic", R"({"ok":false,"description":"Bad Request: not enough rights"})");
    bench.ended("weather", {});
    ASSERT_TRUE(bench.settled(3));
    bench.inbox->await("20260301-110000", "📰 Brief");
    bench.ended("chat", {.id = "20260301-110000", .kind = QStringLiteral("brief")});
    ASSERT_TRUE(bench.settled(4));
    bench.inbox->await("20260301-120000", "📌 Ask");
    bench.ended("chat", {.id = "20260301-120000", .kind = QStringLiteral("chat")});
    ASSERT_TRUE(bench.settled(5));

    const auto topics = bench.service.callsOf("createForumTopic");
    // The calls are the one for news, which got topic 44, and the refused one for weather. The
    // second news run adds none because it reuses the stored topic.
    ASSERT_EQ(topics.size(), 2) << "one topic per mission";
    EXPECT_EQ(topics[0].params(), (QJsonObject{{"chat_id", -100777}, {"name", "News"}}));
    EXPECT_EQ(TelegramFile::load(bench.filePath())->topics.value("news"), 44);
    const auto sent = bench.service.callsOf("sendMessage");
    ASSERT_EQ(sent.size(), 5);
    // Folds a message into chat, topic (or a dash) and buttons, so that one string comparison
    // covers all three.
    const auto where = [&](int i) {
        const QJsonObject p = sent[i].params();
        return QString::number(p.value("chat_id").toInteger()) + "/"
               + (p.contains("message_thread_id") ? QString::number(p.value("message_thread_id").toInteger()) : "-")
               + (p.contains("reply_markup") ? " rated" : "");
    };
    EXPECT_EQ(where(0), "-100777/44 rated");
    EXPECT_EQ(where(1), "-100777/44 rated");
    EXPECT_EQ(where(2), "5/- rated") << "no topic could be made: the private chat";
    EXPECT_EQ(where(3), "-100777/-") << "a brief goes to General, without buttons";
    EXPECT_EQ(where(4), "5/-");
}

TEST(TelegramPlainText, MarkdownBecomesWhatTelegramShowsAsWritten)
{
    struct Case {
        QString markdown;
        QString plain;
    };
    // Asterisks between digits are no emphasis, so 2*3*4 stays. A bullet keeps its indent, and a
    // link its address after the label. Inside a fence the marks stay while the fence lines go,
    // and four line breaks shrink to two.
    const Case cases[] = {
        {"## Heading\nText", "Heading\nText"},
        {"- one\n  * two\n+ three", "• one\n  • two\n• three"},
        {"**bold** and *italic* but 2*3*4", "bold and italic but 2*3*4"},
        {"see [the post](https://x.example/a)", "see the post (https://x.example/a)"},
        {"run `ls`\n```\n**kept** `as is`\n```\nafter", "run ls\n**kept** `as is`\nafter"},
        {"a\n\n\n\nb", "a\n\nb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(telegram_text::plainText(c.markdown), c.plain) << c.markdown.toStdString();
}
