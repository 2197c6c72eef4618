// Two real copies of the app set up with the same bot, against the tests' Bot API on 127.0.0.1:
// one polls, the other sees the bot held and stays quiet, and takes over once the first is
// killed outright.
#include "app/app_process.h"
#include "platform/defaults.h"
#include "platform/sim/file_microphone.h"
#include "platform/wav.h"
#include "support/fake_bot_api.h"
#include "support/files.h"
#include "support/test_paths.h"

#include <QJsonArray>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr auto appTestToken = "4242:SECRET-app-token";

struct TelegramAppBox {
    AppSandbox box;
    support::FakeBotApi service;
    QString secondRuntime = box.dir.path() + "/run2";

    TelegramAppBox()
    {
        QDir().mkpath(secondRuntime);
        QFile::setPermissions(secondRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString authority = box.dir.path() + "/authority.pem";
        QFile pem(authority);
        pem.open(QIODevice::WriteOnly);
        pem.write(service.authority().toPem());
        pem.close();
        // The bridge switched on and pointed at the fake, as the settings would store it.
        const QString defaults = box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
        QDir().mkpath(QFileInfo(defaults).path());
        QFile d(defaults);
        d.open(QIODevice::WriteOnly);
        d.write(QJsonDocument(QJsonObject{
                                  {"feature.telegram", platform::Defaults::encode(true)},
                                  {"telegram.apiBase", platform::Defaults::encode(service.base())},
                                  {"telegram.apiAuthority", platform::Defaults::encode(authority)},
                                  // No machine-wide wake lock from a test.
                                  {"marlo.keepAwake", platform::Defaults::encode(false)},
                              })
                    .toJson());
        d.close();
        QDir().mkpath(box.home() + "/.zephle");
        QFile t(box.home() + "/.zephle/telegram.json");
        t.open(QIODevice::WriteOnly);
        t.write(QByteArray(R"({"token":")") + appTestToken + R"(","owner":5,"chat":5})");
        t.close();
        QFile::setPermissions(t.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // The log holds `text` (the fake is served meanwhile).
    bool waitForLog(const QByteArray& text, int ms = 30'000)
    {
        return QTest::qWaitFor([&] { return box.log().contains(text); }, ms);
    }
    static QByteArray pollingLine(const QProcess& p)
    {
        return "telegram: polling (pid " + QByteArray::number(p.processId()) + ",";
    }
    QList<qint64> offsets() const
    {
        QList<qint64> out;
        for (const auto& c : service.callsOf("getUpdates"))
            out.append(c.params().value("offset").toInteger());
        return out;
    }
};

} // namespace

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
    auto app = t.box.start({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.box.log().count("telegram: sent answer for helper") == 2; }, 40'000))
        << t.box.log().constData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts().size() == 3; }, 20'000));
    EXPECT_TRUE(texts().contains("I restarted while answering you. Picking up your message now."));
    EXPECT_TRUE(texts().contains("📌 Helper\n\nAnswer one.\n"));
    EXPECT_TRUE(texts().contains("🏛 Meeting room\n\nAnswer two.\n"));
    for (const auto& c : t.service.callsOf("sendMessage"))
        EXPECT_EQ(c.params().value("chat_id").toInteger(), 5);
    // What is still owed is the unanswered message alone.
    const QJsonObject owed = QJsonDocument::fromJson(support::readAll(owedPath)).object();
    EXPECT_TRUE(owed.value("waiting").toObject().isEmpty()) << support::readAll(owedPath).constData();
    EXPECT_EQ(owed.value("pending").toArray().size(), 1);
    EXPECT_EQ(AppSandbox::stop(*app), 0);

    // Started again: the message is asked again, and no answer comes twice.
    app = t.box.start({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts().size() == 4; }, 40'000)) << t.box.log().constData();
    QTest::qWait(500);
    EXPECT_EQ(texts().count("📌 Helper\n\nAnswer one.\n"), 1);
    EXPECT_EQ(texts().count("🏛 Meeting room\n\nAnswer two.\n"), 1);
    EXPECT_EQ(texts().last(), "I restarted while answering you. Picking up your message now.");
    EXPECT_EQ(AppSandbox::stop(*app), 0);
    EXPECT_FALSE(t.box.log().contains("SECRET"));
}

// The owner's voice note reaches the real app: fetched, converted by the helper in the app's own
// engine root (uv found on the engine's path) and heard, it waits as a spoken turn, or is
// already being asked where the turn runner takes it.
TEST(TelegramApp, AVoiceNoteBecomesASpokenTurn)
{
    TelegramAppBox t;
    ASSERT_TRUE(t.service.listening());
    QDir().mkpath(t.box.home() + "/.local/bin");
    ASSERT_TRUE(QFile::copy(support::fixture("/fake_uv/uv"), t.box.home() + "/.local/bin/uv"));
    const QString uvLog = t.box.dir.path() + "/uv.log";
    QProcessEnvironment env = t.box.env();
    env.insert("FAKE_UV_LOG", uvLog);

    QVector<qint16> pcm;
    for (float s :
         platform::sim::FileMicrophone::said("the quick brown fox jumps over the lazy dog", "flite:cmu_us_slt", 500))
        pcm.append(qint16(std::clamp(s, -1.0F, 1.0F) * 32767));
    const QString wav = t.box.dir.path() + "/said.wav", ogg = t.box.dir.path() + "/said.ogg";
    QFile w(wav);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    w.write(platform::Wav::mono16(16000, pcm));
    w.close();
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", wav, "-c:a", "libopus", "-f", "ogg", ogg});
    ASSERT_TRUE(ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0);
    t.service.script("getFile", R"({"ok":true,"result":{"file_id":"VN1","file_path":"voice/file_8.oga"}})");
    t.service.serveFile("voice/file_8.oga", {200, support::readAll(ogg)});

    auto app = t.box.start({}, env);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.service.held() == 1; }, 30'000)) << t.box.log().constData();
    t.service.pushUpdate(
        QJsonObject{{"message", QJsonObject{{"message_id", 3},
                                            {"from", QJsonObject{{"id", 5}}},
                                            {"chat", QJsonObject{{"id", 5}, {"type", "private"}}},
                                            {"voice", QJsonObject{{"file_id", "VN1"}, {"duration", 3}}}}}});
    const QString owedPath = t.box.home() + "/.zephle/telegram-owed.json";
    const auto spokenTurn = [&] {
        for (const QJsonValue v :
             QJsonDocument::fromJson(support::readAll(owedPath)).object().value("pending").toArray())
            if (v.toObject().value("spoken").toBool() && v.toObject().value("text").toString().contains("lazy dog"))
                return true;
        return t.box.log().contains("words, en, voice)");
    };
    ASSERT_TRUE(QTest::qWaitFor(spokenTurn, 60'000)) << t.box.log().constData();
    EXPECT_TRUE(support::readAll(uvLog).contains("/voice/audio.py to-wav ")) << support::readAll(uvLog).constData();
    for (const auto& c : t.service.callsOf("sendMessage"))
        EXPECT_NE(c.params().value("text").toString(), "I couldn't make out the sound in that.");
    EXPECT_EQ(AppSandbox::stop(*app), 0);
    EXPECT_FALSE(t.box.log().contains("SECRET"));
}
