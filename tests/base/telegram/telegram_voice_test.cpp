// Voice on the owner's bot, through the fake Bot API: notes made here (flite speaking, ffmpeg
// encoding) are fetched, converted by the shipped audio helper and heard by this machine's
// recogniser; answers come back as OGG/Opus voice notes that decode to the same speech.
#include "base/telegram/telegram_voice.h"

#include "base/shell/zephle.h"
#include "base/speech/desktop_voice.h"
#include "base/speech/dictation.h"
#include "base/speech/local_whisper_engines.h"
#include "base/speech/synthesizer.h"
#include "base/speech/whisper.h"
#include "base/speech/whisper_model.h"
#include "base/telegram/inbox_bench.h"
#include "platform/sim/file_microphone.h"
#include "platform/sim/timed_audio.h"
#include "platform/wav.h"
#include "support/test_paths.h"
#include "support/word_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using support::wordErrors;

const QString sentence = QStringLiteral("the quick brown fox jumps over the lazy dog");

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y"} + args);
    return p.waitForFinished(60'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 16 kHz mono 16-bit WAV bytes of flite saying `text`, a quiet half second after it.
QByteArray spokenWav(const QString& text)
{
    QVector<qint16> pcm;
    for (float s : platform::sim::FileMicrophone::said(text, QStringLiteral("flite:cmu_us_slt"), 500))
        pcm.append(qint16(std::clamp(s, -1.0F, 1.0F) * 32767));
    return platform::Wav::mono16(16000, pcm);
}

// A stream's codec and length, as ffprobe reads them.
struct Probe {
    QString codec;
    double seconds = 0;
};
Probe probe(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {"-v", "error", "-show_entries", "stream=codec_name:format=duration", "-of", "json", path});
    p.waitForFinished(30'000);
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Probe out;
    out.codec = o.value("streams").toArray().at(0).toObject().value("codec_name").toString();
    out.seconds = o.value("format").toObject().value("duration").toString().toDouble();
    return out;
}

// The owner's bot with the real incoming side, voice side and speech: the shipped audio helper
// under a fake uv, this machine's recogniser and system voices.
struct VoiceBench {
    InboxBench bench;
    QString user = bench.dir.filePath("user");
    QString privateDir = bench.dir.filePath("private-voice");
    QString made = bench.dir.filePath("made");
    QString uvLog = bench.dir.filePath("uv.log");
    QString root = support::engineRoot();
    QString recognizer = QStringLiteral("apple");
    qint64 limitMs = 120'000;
    platform::sim::TimedAudio audio{0.01};
    platform::Defaults voiceDefaults{QStringLiteral("zephle-voice-bench"), bench.dir.filePath("voice-defaults.json")};
    Synthesizer synth{{nullptr, &audio, [this] { return std::optional<QString>(privateDir); }, {}}};
    LocalWhisperEngines engines;
    std::unique_ptr<Whisper> whisper;
    platform::sim::FileMicrophone mic{QVector<float>()};
    std::unique_ptr<Dictation> dictation;
    std::unique_ptr<DesktopVoice> voice;
    std::unique_ptr<TelegramVoice> tg;
    bool withVoice = true;
    bool withRoot = true;
    bool withUv = true;
    // The helper's time limit runs on a clock of its own, apart from the bridge's.
    foundation::ManualClock helperClock;
    foundation::ManualScheduler helperTimer{helperClock};

    explicit VoiceBench(const QByteArray& file = R"({"token":"4242:SECRET-token","owner":5,"chat":5})", bool uv = true)
        : bench(file), withUv(uv)
    {
        QDir().mkpath(user + "/.local/bin");
        QDir().mkpath(made);
        QDir().mkpath(privateDir);
        QFile::setPermissions(privateDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (withUv)
            QFile::copy(support::fixture("/fake_uv/uv"), user + "/.local/bin/uv");
        Whisper::Env env;
        env.engines = &engines;
        env.folder = bench.dir.filePath("whisper");
        env.spoken = QStringList{"en"};
        env.log = [this](const QString& line) { bench.logged << line; };
        whisper = std::make_unique<Whisper>(env);
        Dictation::Deps dd;
        dd.mic = &mic;
        dd.whisper = whisper.get();
        dd.log = env.log;
        dd.loadChoice = [this] { return std::optional<QString>(recognizer); };
        dd.storeChoice = [](const QString&) {};
        dictation = std::make_unique<Dictation>(dd);
        voice = std::make_unique<DesktopVoice>(DesktopVoice::Deps{
            &synth, nullptr, &voiceDefaults, [this] { return bench.dir.filePath("data"); }, env.log, dictation.get()});
        voice->setVoiceID(QStringLiteral("flite:cmu_us_slt"));
        make();
    }

    void make()
    {
        TelegramVoice::Deps d;
        d.telegram = bench.telegram.get();
        d.root = [this]() -> std::optional<QString> { return withRoot ? std::optional(root) : std::nullopt; };
        d.environment = [this] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("HOME", user);
            env.insert("FAKE_UV_LOG", uvLog);
            return Zephle::engineEnvFrom(env, Zephle::pathFor(user), user + "/data");
        };
        d.tempFolder = [this] { return std::optional<QString>(privateDir); };
        d.log = [this](const QString& line) { bench.logged << line; };
        d.voice = [this]() -> Voice* { return withVoice ? voice.get() : nullptr; };
        d.whisper = whisper.get();
        d.scheduler = &helperTimer;
        d.helperLimitMs = limitMs;
        tg = std::make_unique<TelegramVoice>(std::move(d));
        bench.transcribe = [this](const QString& id, std::function<void(std::optional<QString>)> done) {
            tg->transcribe(id, std::move(done));
        };
    }

    // The helper's launches so far.
    QStringList launches() const
    {
        QStringList out;
        for (const QByteArray& line : fileBytes(uvLog).split('\n'))
            if (!line.isEmpty())
                out << QString::fromUtf8(line);
        return out;
    }
    QStringList leftOver() const { return QDir(privateDir).entryList(QDir::Files | QDir::Hidden); }

    // A note file Telegram keeps at `path`, its bytes served as they are.
    void keep(const QString& fileID, const QString& path, const QByteArray& bytes, int status = 200)
    {
        bench.service.script(
            "getFile",
            QJsonDocument(QJsonObject{{"ok", true}, {"result", QJsonObject{{"file_id", fileID}, {"file_path", path}}}})
                .toJson(QJsonDocument::Compact));
        bench.service.serveFile(path, {status, bytes});
    }
    void sendNote(const char* kind, const QString& fileID)
    {
        bench.deliver(InboxBench::privateMessage(5, {{kind, QJsonObject{{"file_id", fileID}, {"duration", 3}}}}));
    }

    // `wav` encoded by ffmpeg into `name`, with the arguments before and after its input.
    QByteArray encoded(const QByteArray& wav, const QStringList& before, const QStringList& after, const QString& name)
    {
        const QString in = made + "/in.wav", out = made + "/" + name;
        QFile f(in);
        f.open(QIODevice::WriteOnly);
        f.write(wav);
        f.close();
        EXPECT_TRUE(ffmpeg(before + QStringList{"-i", in} + after + QStringList{out}));
        return fileBytes(out);
    }
    // A voice note as Telegram's apps record one: Opus in an Ogg container.
    QByteArray oggOf(const QByteArray& wav)
    {
        return encoded(wav, {}, {"-c:a", "libopus", "-b:a", "24k", "-ar", "48000", "-f", "ogg"}, "note.ogg");
    }
    // A round video note as Telegram keeps one: 240 by 240 pixels, MPEG-4 with AAC sound.
    QByteArray mp4Of(const QByteArray& wav)
    {
        return encoded(wav, {"-f", "lavfi", "-i", "color=c=teal:s=240x240:r=15"},
                       {"-shortest", "-c:v", "mpeg4", "-c:a", "aac", "-b:a", "64k", "-f", "mp4"}, "note.mp4");
    }

    // The voice note's bytes as they reached Telegram, with the form around them checked.
    QByteArray uploadedNote(const support::BotApiCall& call, QString* boundary)
    {
        const QByteArray type = call.contentType;
        const QByteArray prefix = "multipart/form-data; boundary=";
        EXPECT_TRUE(type.startsWith(prefix)) << type.constData();
        const QByteArray b = type.mid(prefix.size());
        *boundary = QString::fromUtf8(b);
        const QByteArray head = "--" + b + "\r\nContent-Disposition: form-data; name=\"chat_id\"\r\n\r\n5\r\n--" + b
                                + "\r\nContent-Disposition: form-data; name=\"voice\"; filename=\"zephle.ogg\"\r\n"
                                  "Content-Type: audio/ogg\r\n\r\n";
        const QByteArray tail = "\r\n--" + b + "--\r\n";
        EXPECT_TRUE(call.body.startsWith(head)) << call.body.left(300).constData();
        EXPECT_TRUE(call.body.endsWith(tail));
        // And read as a server reads a form: the chat, then the one file.
        const auto form = call.form();
        EXPECT_TRUE(form && form->size() == 2);
        if (!form || form->size() != 2)
            return {};
        EXPECT_EQ(form->at(0).name, "chat_id");
        EXPECT_EQ(form->at(0).bytes, "5");
        EXPECT_EQ(form->at(1).name, "voice");
        EXPECT_EQ(form->at(1).filename, "zephle.ogg");
        EXPECT_EQ(form->at(1).type, "audio/ogg");
        EXPECT_EQ(form->at(1).bytes, call.body.mid(head.size(), call.body.size() - head.size() - tail.size()));
        return form->at(1).bytes;
    }

    // What the recogniser makes of a WAV file.
    QString hear(const QString& wavPath)
    {
        std::optional<QString> text;
        whisper->transcribe(Whisper::samples(wavPath), WhisperModel::local(), std::nullopt, false,
                            [&](const QString& t) { text = t; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return text.has_value(); }, 60'000));
        return text.value_or(QString());
    }
};

} // namespace

// Each kind of note the owner may send, from the recording to the queued turn or the one line.
TEST(TelegramVoice, NotesOfEveryKindAreHeardAndQueuedAsSpokenTurns)
{
    VoiceBench v;
    ASSERT_TRUE(v.bench.waitForHeldPoll());
    ASSERT_TRUE(QFile::exists(v.root + "/voice/audio.py")) << "the helper ships in the engine root";
    const QByteArray wav = spokenWav(sentence);
    ASSERT_GT(wav.size(), 16000 * 2);
    const QByteArray ogg = v.oggOf(wav);
    const QByteArray mp4 = v.mp4Of(wav);
    const QByteArray quiet = v.oggOf(platform::Wav::mono16(16000, QVector<qint16>(3 * 16000, 0)));
    ASSERT_TRUE(ogg.startsWith("OggS"));
    ASSERT_FALSE(mp4.isEmpty());
    const QString failed = QStringLiteral("I couldn't make out the sound in that.");

    struct Case {
        const char* what;
        const char* kind;
        QString path;
        QByteArray bytes;
        int status;
        QString heard;  // the turn's text; empty: the failure line
        int helperRuns; // launches of the audio helper it takes
    };
    const QList<Case> cases{
        {"voice note (OGG/Opus)", "voice", "voice/file_1.oga", ogg, 200, sentence, 1},
        {"round video note (MP4)", "video_note", "video_notes/file_2.mp4", mp4, 200, sentence, 1},
        {"audio file as WAV, read as it is", "audio", "music/file_3.WAV", wav, 200, sentence, 0},
        {"video with no extension", "video", "videos/file_4", mp4, 200, sentence, 1},
        {"a silent voice note", "voice", "voice/file_0.ogg", quiet, 200, {}, 1},
        {"a broken voice note", "voice", "voice/file_5.ogg", "OggS but nothing after it", 200, {}, 1},
        {"a broken video note", "video_note", "video_notes/file_6.mp4", QByteArray(5000, 'x'), 200, {}, 1},
        {"an error page for the file", "voice", "voice/file_7.ogg", R"({"ok":false})", 502, {}, 0},
    };
    int runs = 0;
    qsizetype queued = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("F-") + QFileInfo(c.path).fileName();
        v.keep(id, c.path, c.bytes, c.status);
        const QStringList before = v.bench.sentTo(5);
        v.sendNote(c.kind, id);
        if (c.heard.isEmpty()) {
            EXPECT_EQ(v.bench.sentTo(5), before + QStringList{failed});
            EXPECT_EQ(v.bench.inbox->queue().size(), queued);
        } else {
            ASSERT_EQ(v.bench.inbox->queue().size(), ++queued) << v.bench.logged.join('\n').toStdString();
            const TelegramIncoming& turn = v.bench.inbox->queue().last();
            EXPECT_LE(wordErrors(turn.text, c.heard), 1) << turn.text.toStdString();
            EXPECT_TRUE(turn.spoken);
            EXPECT_EQ(turn.language, "en");
            EXPECT_EQ(turn.recognizer, "Telegram · Whisper");
            EXPECT_EQ(v.bench.sentTo(5), before) << "a heard note is answered by the turn, not here";
        }
        runs += c.helperRuns;
        EXPECT_EQ(v.launches().size(), runs);
        EXPECT_EQ(v.leftOver(), QStringList()) << "no file of the note is left behind";
    }
    // Every note was fetched with the bot's token, and the helper was asked as the app asks it.
    for (const Case& c : cases)
        EXPECT_EQ(v.bench.service.callsOf("file:" + c.path).size(), 1) << c.what;
    EXPECT_EQ(v.bench.service.callsOf("sendChatAction").size(), cases.size());
    const QString first = v.launches().value(0);
    EXPECT_TRUE(
        first.startsWith("run --quiet --script " + v.root + "/voice/audio.py to-wav " + v.privateDir + "/zephle-tg-"))
        << first.toStdString();
    EXPECT_TRUE(first.endsWith(".wav")) << first.toStdString();
    for (const QString& line : v.bench.logged)
        EXPECT_FALSE(line.contains("SECRET")) << line.toStdString();
}

// The answer to a spoken turn, read aloud: one OGG/Opus voice note in the form Telegram takes,
// as long as the speech rendered for it, and heard back as the same words.
TEST(TelegramVoice, AnAnswerComesBackAsAVoiceNoteOfTheSameSpeech)
{
    VoiceBench v;
    // The voices take a first piece of some eighty characters, then the rest.
    const QString answer = QStringLiteral(
        "The quick brown fox jumps over the lazy dog, and the lazy dog sleeps all day in the warm sun.\n\nThe fox "
        "jumps over the dog.");

    // The same text rendered by the same voice, for its length.
    std::optional<QStringList> rendered;
    v.voice->render(answer, nullptr, [&](const QStringList& files) { rendered = files; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.has_value(); }, 30'000));
    ASSERT_EQ(rendered->size(), 2) << "two sentences, two files to join";
    double seconds = 0;
    for (const QString& f : *rendered) {
        seconds += double(Whisper::samples(f).size()) / 16000;
        QFile::remove(f);
    }

    bool done = false;
    v.tg->sendVoice(answer, [&] { done = true; });
    EXPECT_FALSE(done) << "never inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60'000));
    const auto calls = v.bench.service.callsOf("sendVoice");
    ASSERT_EQ(calls.size(), 1) << v.bench.logged.join('\n').toStdString();
    EXPECT_EQ(calls[0].token, "4242:SECRET-token");
    QString boundary;
    const QByteArray note = v.uploadedNote(calls[0], &boundary);
    EXPECT_TRUE(boundary.startsWith("zephle-"));
    EXPECT_EQ(QUuid(boundary.mid(7)).toString(QUuid::WithoutBraces).toUpper(), boundary.mid(7));

    const QString got = v.made + "/got.ogg";
    QFile out(got);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(note);
    out.close();
    const Probe p = probe(got);
    EXPECT_EQ(p.codec, "opus");
    EXPECT_NEAR(p.seconds, seconds, 0.1 + seconds * 0.03) << "both rendered pieces, joined";
    ASSERT_TRUE(ffmpeg({"-i", got, "-ac", "1", "-ar", "16000", v.made + "/got.wav"}));
    const QString said
        = QStringLiteral("the quick brown fox jumps over the lazy dog and the lazy dog sleeps all day in "
                         "the warm sun the fox jumps over the dog");
    const QString heard = v.hear(v.made + "/got.wav");
    EXPECT_LE(wordErrors(heard, said), 3) << heard.toStdString();

    const QStringList launch = v.launches().value(0).split(' ');
    ASSERT_EQ(launch.size(), 8) << v.launches().value(0).toStdString();
    EXPECT_EQ(launch[4], "voice-note");
    EXPECT_TRUE(launch[5].startsWith(v.privateDir + "/zephle-tg-") && launch[5].endsWith(".ogg"))
        << launch[5].toStdString();
    EXPECT_EQ(v.leftOver(), QStringList()) << "neither the note nor the rendered speech is left";

    // Every upload has a boundary of its own.
    done = false;
    v.tg->sendVoice(QStringLiteral("Again."), [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60'000));
    ASSERT_EQ(v.bench.service.callsOf("sendVoice").size(), 2);
    QString second;
    v.uploadedNote(v.bench.service.callsOf("sendVoice")[1], &second);
    EXPECT_NE(second, boundary);
    EXPECT_FALSE(v.bench.logged.join('\n').contains("telegram: sendVoice")) << "Telegram took both";
}

// A voice reply that cannot be made or is refused leaves a log line at most, and no file.
TEST(TelegramVoice, AFailedVoiceReplyIsOnlyLogged)
{
    struct Case {
        const char* what;
        QByteArray file; // telegram.json
        bool withRoot;
        bool withVoice;
        QByteArray answer; // Telegram's answer to the upload; empty: none expected
        QString log;       // the one line logged; empty: none
    };
    const QList<Case> cases{
        {"no owner's chat", R"({"token":"4242:SECRET-token","owner":5})", true, true, {}, {}},
        {"no voice to speak it", R"({"token":"4242:SECRET-token","owner":5,"chat":5})", true, false, {}, {}},
        {"no engine root",
         R"({"token":"4242:SECRET-token","owner":5,"chat":5})",
         false,
         true,
         {},
         "telegram: voice note failed"},
        {"refused with a reason", R"({"token":"4242:SECRET-token","owner":5,"chat":5})", true, true,
         R"({"ok":false,"error_code":400,"description":"Bad Request: VOICE_MESSAGES_FORBIDDEN"})",
         "telegram: sendVoice: Bad Request: VOICE_MESSAGES_FORBIDDEN"},
        {"refused without one", R"({"token":"4242:SECRET-token","owner":5,"chat":5})", true, true, R"({"ok":false})",
         "telegram: sendVoice: failed"},
        {"an answer that is no JSON",
         R"({"token":"4242:SECRET-token","owner":5,"chat":5})",
         true,
         true,
         "<html>bad gateway</html>",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceBench v(c.file);
        v.withRoot = c.withRoot;
        v.withVoice = c.withVoice;
        v.make();
        if (!c.answer.isEmpty())
            v.bench.service.script("sendVoice", support::BotApiReply{c.answer.startsWith('<') ? 502 : 400, c.answer});
        const QStringList before = v.bench.logged;
        bool done = false;
        v.tg->sendVoice(QStringLiteral("Nothing much today."), [&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60'000));
        QStringList lines = v.bench.logged.mid(before.size());
        lines.removeIf([](const QString& l) { return !l.startsWith("telegram: "); });
        EXPECT_EQ(lines, c.log.isEmpty() ? QStringList() : QStringList{c.log});
        EXPECT_EQ(v.bench.service.callsOf("sendVoice").size(), c.answer.isEmpty() ? 0 : 1);
        EXPECT_EQ(v.launches().size(), c.withRoot && c.withVoice && c.file.contains("chat") ? 1 : 0);
        EXPECT_EQ(v.leftOver(), QStringList());
    }
}

// A helper that never ends is stopped at its limit, with everything it started; the GUI thread
// goes on meanwhile, and the owner gets the failure line.
TEST(TelegramVoice, AStalledHelperIsStoppedAtItsLimitAndTheNoteFails)
{
    VoiceBench v;
    ASSERT_TRUE(v.bench.waitForHeldPoll());
    v.root = v.bench.dir.filePath("stalled-root");
    QDir().mkpath(v.root + "/voice");
    const QString pidFile = v.bench.dir.filePath("stalled.pid");
    {
        QFile f(v.root + "/voice/audio.py");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // It starts a converter of its own and waits on it for ever.
        f.write("import subprocess, sys\n"
                "child = subprocess.Popen(['sleep', '600'])\n"
                "open('"
                + pidFile.toUtf8()
                + "', 'w').write(str(child.pid))\n"
                  "child.wait()\n");
    }
    v.limitMs = 30'000;
    v.make();
    v.keep("V9", "voice/file_9.oga", "OggS whatever");
    v.bench.service.pushUpdate(InboxBench::privateMessage(5, {{"voice", QJsonObject{{"file_id", "V9"}}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(pidFile) && !fileBytes(pidFile).isEmpty(); }, 20'000));
    const pid_t converter = fileBytes(pidFile).toInt();
    ASSERT_GT(converter, 0);

    // The event loop keeps turning while the helper runs; the update is still being handled.
    bool turned = false;
    QTimer::singleShot(50, [&] { turned = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 10'000));
    EXPECT_EQ(v.bench.service.held(), 0) << "the loop waits for the note before it asks for more";
    EXPECT_EQ(::kill(converter, 0), 0) << "the converter still runs";

    v.helperTimer.advance(30'000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.bench.service.held() > 0; }, 20'000));
    EXPECT_EQ(v.bench.sentTo(5).last(), "I couldn't make out the sound in that.");
    EXPECT_TRUE(v.bench.logged.contains("telegram: audio.py stopped after 30 s"))
        << v.bench.logged.join('\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(converter, 0) != 0; }, 10'000)) << "its converter went with it";
    EXPECT_EQ(v.leftOver(), QStringList());
    EXPECT_TRUE(v.bench.inbox->queue().isEmpty());
}

// The helper on its own, as the app runs it: both forms, a joined note in one piece, and
// nothing left under the output's name when a conversion fails.
TEST(TelegramVoice, TheAudioHelperJoinsAndConvertsOrLeavesNothing)
{
    QTemporaryDir dir;
    const QString script = support::engineRoot("/voice/audio.py");
    const auto helper = [&](const QStringList& args, const QString& path = QString()) {
        QProcess p;
        if (!path.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("PATH", path);
            p.setProcessEnvironment(env);
        }
        p.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + args);
        p.closeWriteChannel();
        return p.waitForFinished(60'000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString a = dir.filePath("a.wav"), b = dir.filePath("b.wav"), c = dir.filePath("c.wav");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=1.5", "-ar", "22050", a}));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=f=300:d=1", "-ar", "16000", b}));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=f=300:d=1", "-ar", "22050", c}));

    // Pieces at two rates make one note as long as both; back to WAV it is 16 kHz mono.
    EXPECT_EQ(helper({"voice-note", dir.filePath("ab.ogg"), a, b}), 0);
    const Probe joined = probe(dir.filePath("ab.ogg"));
    EXPECT_EQ(joined.codec, "opus");
    EXPECT_NEAR(joined.seconds, 2.5, 0.06);
    EXPECT_EQ(helper({"to-wav", dir.filePath("ab.ogg"), dir.filePath("ab.wav")}), 0);
    const std::optional<platform::WavInfo> info = platform::Wav::info(fileBytes(dir.filePath("ab.wav")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sampleRate, 16000);
    EXPECT_EQ(info->channels, 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("ab.wav")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the owner's words are theirs alone";

    // Without ffmpeg, opus-tools make the note from pieces of one rate.
    const QString tools = dir.filePath("tools");
    QDir().mkpath(tools);
    for (const char* tool : {"opusenc", "opusdec"})
        QFile::link(QStringLiteral("/usr/bin/") + tool, tools + "/" + tool);
    EXPECT_EQ(helper({"voice-note", dir.filePath("ac.ogg"), a, c}, tools), 0);
    EXPECT_NEAR(probe(dir.filePath("ac.ogg")).seconds, 2.5, 0.06);
    EXPECT_EQ(helper({"to-wav", dir.filePath("ac.ogg"), dir.filePath("ac.wav")}, tools), 0);
    EXPECT_EQ(platform::Wav::info(fileBytes(dir.filePath("ac.wav")))->sampleRate, 16000);

    // Failures: exit status not 0, and no file under the output's name, nor a scratch file.
    QFile broken(dir.filePath("broken.ogg"));
    broken.open(QIODevice::WriteOnly);
    broken.write("OggS and then nothing");
    broken.close();
    struct Bad {
        const char* what;
        QStringList args;
        QString path;
        QString out;
    };
    const QList<Bad> bad{
        {"a broken note", {"to-wav", dir.filePath("broken.ogg"), dir.filePath("x1.wav")}, {}, "x1.wav"},
        {"a missing piece", {"voice-note", dir.filePath("x2.ogg"), a, dir.filePath("none.wav")}, {}, "x2.ogg"},
        {"a piece that is no sound", {"voice-note", dir.filePath("x3.ogg"), dir.filePath("broken.ogg")}, {}, "x3.ogg"},
        {"two rates without ffmpeg", {"voice-note", dir.filePath("x4.ogg"), a, b}, tools, "x4.ogg"},
        {"no converter at all",
         {"to-wav", dir.filePath("ab.ogg"), dir.filePath("x5.wav")},
         dir.filePath("empty"),
         "x5.wav"},
        {"an unknown form", {"to-mp3", a, dir.filePath("x6.mp3")}, {}, "x6.mp3"},
        {"to-wav without its output", {"to-wav", a}, {}, ""},
    };
    for (const Bad& x : bad) {
        EXPECT_NE(helper(x.args, x.path), 0) << x.what;
        if (!x.out.isEmpty()) {
            EXPECT_FALSE(QFile::exists(dir.filePath(x.out))) << x.what;
        }
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({".zephle-audio-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(TelegramVoice, ANotesExtensionIsTelegramsOrBin)
{
    const QList<std::pair<QString, QString>> cases{
        {"voice/file_12.oga", "oga"}, {"voice/file_12.OGG", "ogg"}, {"video_notes/file_3.mp4", "mp4"},
        {"videos/file_4", "bin"},     {"a.b/file", "bin"},          {"voice/file.og g", "bin"},
        {"voice/file.", "bin"},       {"voice/x.abcdefghi", "bin"}, {"", "bin"},
    };
    for (const auto& [path, ext] : cases)
        EXPECT_EQ(TelegramVoice::extensionOf(path), ext) << path.toStdString();
    EXPECT_EQ(TelegramVoice::modelFor(nullptr), WhisperModel::local());
    // The measure the recognitions above are held to.
    EXPECT_EQ(wordErrors("The Quick  fox", "the quick fox"), 0);
    EXPECT_EQ(wordErrors("the quick box", "the quick fox"), 1);
    EXPECT_EQ(wordErrors("quick fox jumps", "the quick fox"), 2);
    EXPECT_EQ(wordErrors("", "the quick fox"), 3);
}

// Debian packages no uv: where none is on the engine's path the helper, which needs nothing
// beyond Python's own library, runs under the system's Python and the note is still heard.
TEST(TelegramVoice, WithoutUvTheHelperRunsUnderTheSystemsPython)
{
    VoiceBench v(R"({"token":"4242:SECRET-token","owner":5,"chat":5})", false);
    if (!QStandardPaths::findExecutable("uv", Zephle::pathFor(v.user).split(':')).isEmpty())
        GTEST_SKIP() << "a uv is installed on this machine's own path";
    ASSERT_TRUE(v.bench.waitForHeldPoll());
    v.keep("F-note", "voice/file_1.oga", v.oggOf(spokenWav(sentence)));
    v.sendNote("voice", "F-note");
    ASSERT_EQ(v.bench.inbox->queue().size(), 1) << v.bench.logged.join('\n').toStdString();
    EXPECT_LE(wordErrors(v.bench.inbox->queue().last().text, sentence), 1);
    EXPECT_EQ(v.launches(), QStringList()) << "no uv was asked";
    EXPECT_EQ(v.leftOver(), QStringList());
}
