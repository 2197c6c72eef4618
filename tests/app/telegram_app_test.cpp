// Two real copies of the app set up with the same bot, against the tests' Bot API on 127.0.0.1:
// one polls, the other sees the bot held and stays quiet, and takes over once the first is
// killed outright.
#include "app/telegram_app_box.h"
#include "support/files.h"
#include "support/test_paths.h"

#include <QJsonArray>
#include <QTest>
#include <gtest/gtest.h>

TEST(TelegramApp, ASecondCopyStaysQuietAndTakesOverWhenThePollerIsKilled)
{
    TelegramAppBox t;
    ASSERT_TRUE(t.service.listening());
    auto first = t.box.start({});
    ASSERT_TRUE(t.waitForLog(TelegramAppBox::pollingLine(*first))) << t.box.log().constData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.service.held() == 1; }, 30'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.service.callsOf("setMyCommands").isEmpty(); }, 30'000));

    QProcessEnvironment env = t.box.env();
    env.insert("XDG_RUNTIME_DIR", t.secondRuntime);
    auto second = t.box.start({}, env);
    ASSERT_TRUE(t.waitForLog("is polling this bot; waiting")) << t.box.log().constData();
    const qsizetype callsWhileHeld = t.service.calls.size();

    // The poller hands the update on and confirms it by asking past it.
    t.service.pushUpdate(QJsonObject{{"message", QJsonObject{{"text", "hi"}, {"chat", QJsonObject{{"id", 5}}}}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.offsets().contains(2) && t.service.held() == 1; }, 30'000));
    EXPECT_EQ(t.service.calls.size(), callsWhileHeld + 1) << "only the poller asks";
    EXPECT_FALSE(t.box.log().contains(TelegramAppBox::pollingLine(*second)));

    ::kill(pid_t(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(10'000));
    // The waiting copy looks again every 15 s and finds the claim's process gone.
    ASSERT_TRUE(t.waitForLog(TelegramAppBox::pollingLine(*second), 45'000)) << t.box.log().constData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.service.held() == 1; }, 30'000));
    // A new process starts from offset 0; the update its predecessor confirmed does not come again.
    EXPECT_EQ(t.offsets().last(), 0);
    const QString claim = t.box.home() + "/.zephle/telegram-poller-4242.json";
    EXPECT_EQ(QJsonDocument::fromJson(support::readAll(claim)).object().value("pid").toInteger(), second->processId());

    // Quitting ends the long poll at once and gives the claim up.
    EXPECT_EQ(AppSandbox::stop(*second), 0);
    EXPECT_FALSE(QFile::exists(claim));
    EXPECT_FALSE(t.box.log().contains("SECRET")) << "the token never reaches the log";
}

TEST(TelegramApp, AnswersOwedWhenTheAppWentDownAreDeliveredOnceAfterTheRestart)
{
    TelegramAppBox t;
    ASSERT_TRUE(t.service.listening());
    const QString agent = t.box.home() + "/.zephle/agents/helper";
    QDir().mkpath(agent);
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    put(agent + "/persona.md", "You help.\n");
    const std::pair<const char*, const char*> runs[]
        = {{"20260301-090000", "Answer one."}, {"20260301-090500", "Answer two."}};
    for (const auto& [id, answer] : runs) {
        const QString run = agent + "/runs/" + id;
        put(run + "/input.md", "A question\n");
        put(run + "/kind", "chat\n");
        put(run + "/result.md", answer);
        put(run + "/status", "done\n");
    }
    // What the app owed when it went down: two answers whose runs ended meanwhile, one whose run
    // folder is gone, and a message not answered yet.
    const QString owedPath = t.box.home() + "/.zephle/telegram-owed.json";
    put(owedPath, R"({"pending":[{"text":"still there?","spoken":false,"language":"en",
                                  "recognizer":"Telegram · typed"}],
                      "waiting":{"20260301-090000":"📌 Helper","20260301-090500":"🏛 Meeting room",
                                 "20260301-091000":"📰 Brief"},
                      "pullWatch":{},"pullSince":{},"sentFirst":false})");

    const auto texts = [&] {
        QStringList out;
        for (const auto& c : t.service.callsOf("sendMessage"))
            out.append(c.params().value("text").toString());
        return out;
    };
    const QProcessEnvironment env = t.withFakeClaude("echo Answer to \nresult\n");
    auto app = t.box.start({}, env);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.box.log().count("telegram: sent answer for helper") == 2; }, 40'000))
        << t.box.log().constData();
    // The message not answered yet is asked of the assistant and answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(owedPath); }, 40'000))
        << support::readAll(owedPath).constData();
    EXPECT_EQ(texts().size(), 4) << texts().join("\n---\n").toStdString();
    EXPECT_TRUE(texts().contains("I restarted while answering you. Picking up your message now."));
    EXPECT_TRUE(texts().contains("📌 Helper\n\nAnswer one.\n"));
    EXPECT_TRUE(texts().contains("🏛 Meeting room\n\nAnswer two.\n"));
    EXPECT_TRUE(texts().contains("Answer to still there?"));
    for (const auto& c : t.service.callsOf("sendMessage"))
        EXPECT_EQ(c.params().value("chat_id").toInteger(), 5);
    EXPECT_EQ(AppSandbox::stop(*app), 0);

    // Started again with nothing owed: nothing comes a second time.
    app = t.box.start({}, env);
    ASSERT_TRUE(t.waitForLog(TelegramAppBox::pollingLine(*app))) << t.box.log().constData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.service.held() == 1; }, 30'000));
    EXPECT_EQ(AppSandbox::stop(*app), 0);
    EXPECT_EQ(texts().size(), 4) << texts().join("\n---\n").toStdString();
    EXPECT_FALSE(t.box.log().contains("SECRET"));
}
