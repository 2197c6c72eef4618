// A voice note to the real app, answered as a person would hear it: the note made here (flite
// speaking, ffmpeg encoding) is heard, the engine's agent answers it (the fake claude echoes
// what it was told), and the answer comes back as a text message and then as an OGG/Opus voice
// note that says the same words.
#include "app/telegram_app_box.h"
#include "base/speech/whisper.h"
#include "platform/sim/file_microphone.h"
#include "platform/speech_recognizer.h"
#include "platform/wav.h"
#include "support/files.h"
#include "support/test_paths.h"
#include "support/word_errors.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

bool voiceAppFfmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y"} + args);
    return p.waitForFinished(60'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The owner's note, made here: flite says `words`, ffmpeg encodes them as Opus in Ogg, and the
// test's Bot API keeps the file as Telegram would, for the bot to fetch.
void keepNote(TelegramAppBox& t, const QString& fileID, const QString& path, const QString& words)
{
    QVector<qint16> pcm;
    for (float s : platform::sim::FileMicrophone::said(words, "flite:cmu_us_slt", 500))
        pcm.append(qint16(std::clamp(s, -1.0F, 1.0F) * 32767));
    const QString wav = t.box.dir.path() + "/said.wav", ogg = t.box.dir.path() + "/said.ogg";
    QFile w(wav);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    w.write(platform::Wav::mono16(16000, pcm));
    w.close();
    ASSERT_TRUE(voiceAppFfmpeg({"-i", wav, "-c:a", "libopus", "-f", "ogg", ogg}));
    t.service.script(
        "getFile",
        QJsonDocument(QJsonObject{{"ok", true}, {"result", QJsonObject{{"file_id", fileID}, {"file_path", path}}}})
            .toJson(QJsonDocument::Compact));
    t.service.serveFile(path, {200, support::readAll(ogg)});
}

// The owner sends the note kept as `fileID`, once the app polls.
void sendNote(TelegramAppBox& t, const QString& fileID)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.service.held() == 1; }, 30'000)) << t.box.log().constData();
    t.service.pushUpdate(
        QJsonObject{{"message", QJsonObject{{"message_id", 4},
                                            {"from", QJsonObject{{"id", 5}}},
                                            {"chat", QJsonObject{{"id", 5}, {"type", "private"}}},
                                            {"voice", QJsonObject{{"file_id", fileID}, {"duration", 3}}}}}});
}

} // namespace

TEST(TelegramVoiceApp, AVoiceNoteIsAnsweredInTextAndThenInTheSameWordsAsAVoiceNote)
{
    TelegramAppBox t;
    ASSERT_TRUE(t.service.listening());
    // The voice the reply is read in, as the settings would store it.
    const QString defaults = t.box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
    QJsonObject stored = QJsonDocument::fromJson(support::readAll(defaults)).object();
    stored.insert("voiceID", platform::Defaults::encode(QStringLiteral("flite:cmu_us_slt")));
    QFile d(defaults);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write(QJsonDocument(stored).toJson());
    d.close();
    // The agent says back what it heard; uv beside it on the engine's path.
    QProcessEnvironment env = t.withFakeClaude("echo You said: \nresult\n");
    ASSERT_TRUE(QFile::copy(support::fixture("/fake_uv/uv"), t.box.home() + "/.local/bin/uv"));
    const QString uvLog = t.box.dir.path() + "/uv.log";
    env.insert("FAKE_UV_LOG", uvLog);

    const QString said = QStringLiteral("the quick brown fox jumps over the lazy dog");
    keepNote(t, "VN2", "voice/file_9.oga", said);
    auto app = t.box.start({}, env);
    sendNote(t, "VN2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.service.callsOf("sendVoice").isEmpty(); }, 90'000))
        << t.box.log().constData();

    // The text first, then the voice note, both to the owner.
    qsizetype textAt = -1, voiceAt = -1;
    QString text;
    for (qsizetype i = 0; i < t.service.calls.size(); ++i) {
        const support::BotApiCall& c = t.service.calls[i];
        if (c.method == "sendMessage" && c.params().value("text").toString().startsWith("You said: ")) {
            textAt = i;
            text = c.params().value("text").toString();
        } else if (c.method == "sendVoice") {
            voiceAt = i;
        }
    }
    ASSERT_GE(textAt, 0) << t.box.log().constData();
    EXPECT_LT(textAt, voiceAt);
    EXPECT_LE(support::wordErrors(text.mid(10), said), 1) << text.toStdString();
    EXPECT_TRUE(t.box.log().contains("words, en, voice)")) << t.box.log().constData();

    const auto form = t.service.calls[voiceAt].form();
    ASSERT_TRUE(form && form->size() == 2);
    EXPECT_EQ(form->at(0).bytes, "5");
    EXPECT_EQ(form->at(1).filename, "zephle.ogg");
    const QString got = t.box.dir.path() + "/got.ogg", back = t.box.dir.path() + "/got.wav";
    QFile g(got);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(form->at(1).bytes);
    g.close();
    ASSERT_TRUE(voiceAppFfmpeg({"-i", got, "-ac", "1", "-ar", "16000", back}));
    platform::SpeechRecognizer& recognizer = platform::speechRecognizer();
    QString why;
    ASSERT_TRUE(recognizer.load(&why)) << why.toStdString();
    const auto heard = recognizer.recognise(Whisper::samples(back), &why);
    ASSERT_TRUE(heard) << why.toStdString();
    EXPECT_LE(support::wordErrors(heard->text, "you said " + text.mid(10).toLower()), 2) << heard->text.toStdString();
    EXPECT_TRUE(support::readAll(uvLog).contains(" voice-note ")) << support::readAll(uvLog).constData();

    EXPECT_EQ(AppSandbox::stop(*app), 0);
    EXPECT_FALSE(t.box.log().contains("SECRET"));
    EXPECT_FALSE(t.box.log().contains("telegram: voice note failed"));
}

// The owner's voice note reaches the real app: fetched, converted by the helper in the app's own
// engine root (uv found on the engine's path) and heard, it waits as a spoken turn, or is
// already being asked where the turn runner takes it.
TEST(TelegramVoiceApp, AVoiceNoteBecomesASpokenTurn)
{
    TelegramAppBox t;
    ASSERT_TRUE(t.service.listening());
    QDir().mkpath(t.box.home() + "/.local/bin");
    ASSERT_TRUE(QFile::copy(support::fixture("/fake_uv/uv"), t.box.home() + "/.local/bin/uv"));
    const QString uvLog = t.box.dir.path() + "/uv.log";
    QProcessEnvironment env = t.box.env();
    env.insert("FAKE_UV_LOG", uvLog);

    keepNote(t, "VN1", "voice/file_8.oga", "the quick brown fox jumps over the lazy dog");
    auto app = t.box.start({}, env);
    sendNote(t, "VN1");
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
