// The brief: its context, the trigger after finished reports, and its delivery, over a real
// agent store whose launches run the real engine with the scripted fake agent.
#include "base/telegram/commands_bench.h"

#include <gtest/gtest.h>

namespace {

// Steps the manual clock by `seconds` in 1.5 s strides, as the store's refresh timer runs.
void passBy(CommandsBench& b, double seconds)
{
    // The steps round up to whole strides: 88 s takes 59 steps and moves the clock 88.5 s, and a
    // further 3 s takes two and brings it to 91.5 s.
    for (double t = 0; t < seconds; t += 1.5)
        b.scheduler.advance(1500);
}

// The brief's launch: its command line with the context written "<context>".
const QStringList briefLaunch{"run", "chat", "Write the brief.", "--kind", "brief", "--context", "<context>"};

} // namespace

TEST(TelegramBriefs, TheContextIsThePromptAndOneSectionPerRun)
{
    QTemporaryDir dir;
    // Makes a run with a folder of its own under the temporary directory. Without `md` no
    // result.md is written, which stands for a run that left no result.
    const auto runIn = [&](const QString& id, const std::optional<QString>& kind, const std::optional<QByteArray>& md) {
        ::Run r;
        r.id = id;
        r.dir = dir.filePath(id);
        r.kind = kind;
        QDir().mkpath(r.dir);
        if (md)
            agenttest::write(r.dir + "/result.md", *md);
        return r;
    };
    Agent news;
    // The three agents get their section titles in three ways: from the mission's title, from the
    // persona's name passed to context() for "chat", and from the agent's own name with its words
    // capitalized.
    news.name = "mission-news";
    news.mission = Mission();
    news.mission->title = "News";
    Agent chat;
    chat.name = "chat";
    Agent weather;
    weather.name = "weather report";
    // One pass of three line breaks to two: four become three.
    const QList<std::pair<Agent, ::Run>> runs{
        {news, runIn("20260301-090000", "report", "**Rust** 2.0\n\n\n\nshipped.[[END_CALL]]  \n")},
        {chat, runIn("20260301-080000", std::nullopt, "Quiet.")},
        {weather, runIn("20260301-070000", "pull", std::nullopt)},
    };
    // A run without a kind is headed as a pull, and one without a result keeps its heading over an
    // empty body. The [[END_CALL]] mark and the blanks at the end are cut and one line break is
    // put back. The rule stands between sections only, not after the last.
    EXPECT_EQ(TelegramBriefs::context(runs, "Ada").toStdString(),
              (TelegramBriefs::prompt + "## News (report of 20260301-090000)\n\n**Rust** 2.0\n\n\nshipped.\n"
               + "\n\n---\n\n## Ada (pull of 20260301-080000)\n\nQuiet.\n"
               + "\n\n---\n\n## Weather Report (pull of 20260301-070000)\n\n")
                  .toStdString());
    EXPECT_TRUE(TelegramBriefs::prompt.startsWith("You're writing the brief, the user's morning letter"));
    EXPECT_TRUE(TelegramBriefs::prompt.endsWith("No markdown.\n\n"));
}

TEST(TelegramBriefs, PullsEndingTogetherMakeOneBriefForTheOwnersChat)
{
    CommandsBench b;
    b.mission("mission-news", R"({"title": "News"})");
    b.mission("mission-rust", R"({"title": "Rust"})");
    // A mission whose latest result is a day old is not in the trigger's brief.
    b.mission("mission-old", R"({"title": "Old"})");
    b.run("mission-old", b.idAgo(86'400), {{"kind", "pull"}, {"status", "done"}, {"result.md", "Old news."}});
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    b.store->zephle({"pull", "mission-news"});
    b.store->zephle({"pull", "mission-rust"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.finished("mission-news") && b.finished("mission-rust"); }, 30'000));
    EXPECT_EQ(b.InboxBench::briefs, 2) << "each finished pull arms the trigger";
    EXPECT_TRUE(b.briefer->armed());
    EXPECT_TRUE(b.replies().isEmpty()) << "digests are off: the pulls themselves are not told";

    // Moves the clock to 88.5 s after the pulls, just short of the 90 s wait, so the only launches
    // so far are the two pulls.
    passBy(b, 88);
    EXPECT_EQ(b.launches().size(), 2) << "not before 90 s";
    // Set before the clock passes 90 s, because the fake agent reads its script when it starts and
    // the brief's launch comes during the next step.
    b.script("text Rust and News agree.\nresult\n");
    passBy(b, 3);
    ASSERT_EQ(b.launches().size(), 3);
    EXPECT_EQ(b.launches().last(), briefLaunch);
    const QString context = b.recording.contexts.last();
    EXPECT_TRUE(context.startsWith(TelegramBriefs::prompt));
    EXPECT_TRUE(context.contains("## News (pull of ")) << qPrintable(context);
    EXPECT_TRUE(context.contains("## Rust (pull of ")) << qPrintable(context);
    EXPECT_FALSE(context.contains("Old news.")) << "older than six hours";
    // One separator means exactly two sections, so the day-old mission has not left even an empty
    // one.
    EXPECT_EQ(context.count("\n\n---\n\n"), 1);
    EXPECT_TRUE(b.logged.contains("telegram: brief from 2 pull(s)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.inbox->waiting().isEmpty(); }, 20'000)) << "once the run exists";
    ASSERT_EQ(b.inbox->waiting().size(), 1);
    EXPECT_EQ(b.inbox->waiting().first(), "📰 Brief");
    EXPECT_EQ(b.owed()->waiting.first(), "📰 Brief") << "owed across a restart";

    ASSERT_TRUE(QTest::qWaitFor([&] { return b.finished("chat") && b.inbox->waiting().isEmpty(); }, 30'000));
    EXPECT_EQ(b.replies(), QStringList{"📰 Brief\n\nRust and News agree.\n"});
    EXPECT_FALSE(b.service.callsOf("sendMessage").first().params().contains("reply_markup"));
    // Well past another 90 s wait, so a trigger armed by the brief's own end would have shown up
    // as a fourth launch.
    passBy(b, 200);
    EXPECT_EQ(b.launches().size(), 3) << "one brief, and the brief itself arms none";
}

TEST(TelegramBriefs, WithAGroupReportsGoToTheirTopicsAndTheBriefToGeneral)
{
    CommandsBench b;
    b.telegram->editFile().groupID = -100777;
    b.telegram->save();
    b.telegram->setDigests(true);
    // Two answers for the two topics, one per mission. Which pull ends first is not fixed, so
    // either mission may get 41 or 42, and the checks below compare sorted lists and a set.
    b.service.script("createForumTopic", R"({"ok":true,"result":{"message_thread_id":41}})");
    b.service.script("createForumTopic", R"({"ok":true,"result":{"message_thread_id":42}})");
    b.mission("mission-news", R"({"title": "News"})");
    b.mission("mission-rust", R"({"title": "Rust"})");
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    b.store->zephle({"pull", "mission-news"});
    b.store->zephle({"pull", "mission-rust"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.finished("mission-news") && b.finished("mission-rust"); }, 30'000));
    ASSERT_TRUE(b.waitForCalls("sendMessage", 2));
    // By now both reports are sent. The 61 strides move the clock 91.5 s, past the trigger's wait,
    // and the brief becomes the third launch.
    passBy(b, 91);
    ASSERT_EQ(b.launches().size(), 3);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return b.finished("chat") && b.service.callsOf("sendMessage").size() == 3; }, 30'000));
    // Each message is reduced to "chat/topic first line". A message without a message_thread_id
    // lands in the group's General topic, so that absence is what shows where the brief went.
    QStringList where;
    for (const auto& c : b.service.callsOf("sendMessage")) {
        const QJsonObject p = c.params();
        where.append(
            QString::number(p.value("chat_id").toInteger()) + "/"
            + (p.contains("message_thread_id") ? QString::number(p.value("message_thread_id").toInteger()) : "General")
            + " " + p.value("text").toString().section('\n', 0, 0));
    }
    where.sort();
    const auto topic = [&](const char* agent) { return QString::number(b.telegram->file().topics.value(agent)); };
    QStringList want{"-100777/" + topic("mission-news") + " 📌 News · pull",
                     "-100777/" + topic("mission-rust") + " 📌 Rust · pull", "-100777/General 📰 Brief"};
    want.sort();
    EXPECT_EQ(where, want);
    EXPECT_EQ(QSet<QString>({topic("mission-news"), topic("mission-rust")}), QSet<QString>({"41", "42"}));
    EXPECT_TRUE(b.replies().isEmpty()) << "nothing in the private chat";
}

TEST(TelegramBriefs, WorkingPullsHoldTheBriefBackForAtMostAnHour)
{
    CommandsBench b;
    b.mission("mission-news", R"({"title": "News"})");
    b.mission("mission-slow", R"({"title": "Slow"})");
    // A fresh finished result gives the brief something to tell. Without it there would be nothing
    // to launch, whether or not the other pull is working.
    b.run("mission-news", b.idAgo(60), {{"kind", "pull"}, {"status", "done"}, {"result.md", "Fresh."}});
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    // A pull whose agent never finishes: its worker lives, so the store sees it working.
    b.script("text Still working\nhang\n");
    b.store->zephle({"pull", "mission-slow"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.newest("mission-slow").has_value(); }, 20'000));
    ASSERT_EQ(b.newest("mission-slow")->status, "working");
    // The agent reads its script when it starts: the next script waits until this one plays.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return support::readAll(b.newest("mission-slow")->dir + "/events.jsonl").contains("Still working"); },
        20'000));
    // The running agent has already read the hanging script, as the wait above made sure, so this
    // one is for the brief alone.
    b.script("text Fresh.\nresult\n");

    b.briefer->scheduleBrief();
    // Half an hour is many times the 90 s wait, so the trigger has come due and been put off. The
    // single launch counted below is the slow pull itself.
    passBy(b, 30 * 60);
    EXPECT_EQ(b.launches().size(), 1) << "held back while the pull works";
    EXPECT_TRUE(b.briefer->armed()) << "and re-armed";
    EXPECT_EQ(b.newest("mission-slow")->status, "working");
    // Adds 1950 s to the 1800 s before, 3750 s in all: the hour, the 90 s wait and a minute to
    // spare.
    passBy(b, 31 * 60 + 90);
    ASSERT_EQ(b.launches().size(), 2) << "an hour later it goes all the same";
    EXPECT_EQ(b.launches().last(), briefLaunch);
    EXPECT_FALSE(b.briefer->armed());
    EXPECT_TRUE(b.logged.contains("telegram: a pull still shows working after an hour; the brief goes without it"));
    EXPECT_TRUE(b.recording.contexts.last().contains("## News (pull of ")) << "the finished result is in it";
}

TEST(TelegramBriefs, TheBriefCommandCoversEveryMissionsLatestResult)
{
    CommandsBench b;
    b.mission("mission-news", R"({"title": "News"})");
    b.mission("mission-empty", R"({"title": "Empty"})");
    b.run("mission-news", b.idAgo(3 * 86'400),
          {{"kind", "pull"}, {"status", "done"}, {"result.md", "Old but latest."}});
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    // With false, the call looks only at results of the last six hours. The one result is three
    // days old, so it returns false and launches nothing, while the command below takes the same
    // result.
    EXPECT_FALSE(b.briefer->brief(false)) << "nothing from the last six hours";
    EXPECT_TRUE(b.launches().isEmpty());
    b.say("/brief");
    ASSERT_TRUE(b.waitForCalls("sendChatAction", 1));
    EXPECT_TRUE(b.replies().isEmpty()) << "only the typing indicator now";
    ASSERT_EQ(b.launches(), QList<QStringList>{briefLaunch});
    // The whole context is compared, so the mission without any run is shown to add no heading and
    // no separator.
    EXPECT_EQ(b.recording.contexts.first(),
              TelegramBriefs::prompt + "## News (pull of " + b.idAgo(3 * 86'400) + ")\n\nOld but latest.\n");
}
