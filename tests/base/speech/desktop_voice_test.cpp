// The app's voice: which voice speaks each text, speaking whole and streamed answers under
// their ids, stop, rendering for calls and the warm-up, over a made-up list of system voices
// (an engine that renders a tone) and the test helper for the neural voices.
#include "base/speech/desktop_voice.h"

#include "base/speech/dictation.h"
#include "base/speech/helper_rig.h"
#include "base/speech/scripted_whisper.h"
#include "base/speech/synthesizer.h"
#include "base/speech/whisper.h"
#include "platform/defaults.h"
#include "platform/sim/file_microphone.h"
#include "platform/speech_output.h"
#include "platform/speech_synth.h"
#include "platform/wav.h"
#include "support/files.h"

#include <QSignalSpy>
#include <QtEndian>
#include <cmath>

namespace {

using platform::SynthVoice;
using speechtest::HelperRig;

// Voices of a made-up desktop; each renders 10 ms of tone per character at 16 kHz.
class ToneEngine final : public platform::SpeechSynth {
public:
    // The fourth field ranks a voice, higher first: Samantha and Ava share 2 and come before Alex
    // at 1, and Mónica at 2 beats Paulina for es-MX. There is no German voice, which the "none"
    // case relies on.
    QList<SynthVoice> list{
        {"sys:alex", "Alex", "en-US", 1, false},     {"sys:samantha", "Samantha", "en-US", 2, false},
        {"sys:ava", "Ava", "en-US", 2, false},       {"sys:tingting", "Tingting", "zh-CN", 1, false},
        {"sys:kyoko", "Kyoko", "ja-JP", 1, false},   {"sys:paulina", "Paulina", "es-MX", 1, false},
        {"sys:monica", "Mónica", "es-MX", 2, false}, {"sys:thomas", "Thomas", "fr-FR", 1, false},
    };
    QStringList rendered; // "voice: text", in order
    // This machine's voices instead of the made-up ones, when set: they render for real.
    platform::SpeechSynth* machine = nullptr;
    QList<SynthVoice> voices() const override { return machine ? machine->voices() : list; }
    // Notes the request first, then either hands it to the machine's synthesizer or produces a
    // tone, so seen() covers both ways.
    bool render(const QString& text, const QString& voiceId,
                const std::function<bool(const platform::PcmChunk&)>& sink) override
    {
        {
            // The inner block releases the lock before rendering starts, so seen() does not have
            // to wait for a long render.
            QMutexLocker locker(&lock);
            rendered << voiceId + ": " + text;
        }
        if (machine)
            return machine->render(text, voiceId, sink);
        // 160 samples at 16,000 a second are 10 ms, so the 12 characters of "Hello there." give
        // 1,920 samples, or 120 ms.
        QVector<qint16> pcm(160 * text.size());
        for (int i = 0; i < pcm.size(); ++i)
            pcm[i] = qint16(2000 * std::sin(i / 6.0));
        sink({16000, pcm.constData(), int(pcm.size())});
        return true;
    }
    // Returns a copy made under the lock; tests use this rather than reading the list while a
    // render may be adding to it.
    QStringList seen()
    {
        QMutexLocker locker(&lock);
        return rendered;
    }
    QMutex lock;
};

// The member order matters: synth points to engine, and voice points to synth and defaults. Each
// is built after what it uses and destroyed before it.
struct VoiceRig : HelperRig {
    ToneEngine engine;
    QString data = home + "/data";
    // Kept in the rig's own folder, so settings stored by one test do not reach another rig.
    platform::Defaults defaults{"test", dir.filePath("defaults.json")};
    Synthesizer synth{{&engine, &audio, [this] { return std::optional<QString>(temp); }, {}}};
    // The data folder is handed over as a function, and voice files that neural() adds after
    // construction still count in later picks.
    DesktopVoice voice{
        {&synth, kokoro.get(), &defaults, [this] { return data; }, [this](const QString& l) { logged << l; }}};

    // Makes voices count as installed by creating the files they are recognised by: one model and
    // one .bin per voice. With model set to false the voices lack their model and must not be
    // picked.
    void neural(const QStringList& names, bool model = true)
    {
        if (model)
            support::touch(data + "/voices/kokoro/model.onnx");
        for (const QString& n : names)
            support::touch(data + "/voices/kokoro/voices/" + n + ".bin");
    }
    // Waits until no text is being spoken and returns false on a timeout. The wait keeps the event
    // loop running, which the completions need.
    bool silent(int ms = 15000)
    {
        return QTest::qWaitFor([&] { return !voice.speakingID(); }, ms);
    }
};

// Gives a pick as one comparable string; "none" means that neither kind of voice was found.
QString show(const DesktopVoice::Pick& p)
{
    if (p.kokoro)
        return "kokoro " + *p.kokoro;
    return p.system ? p.system->id : QString("none");
}

// The characters decide first: kana or Chinese text gets its own voice even when the language is
// en-US. Between languages written in Latin letters the setting decides, so "Hola" is Spanish
// because of es-MX. The chosen voice and the choice for Chinese are separate settings.
TEST(DesktopVoice, PicksAVoicePerText)
{
    struct Case {
        const char* name;
        QString language, voiceID, chineseVoice;
        QStringList neural; // installed neural voices; "-" first: voice files without a model
        QString text;
        QString pick;
    } cases[] = {
        {"English, nothing chosen: the first ranked, Samantha among equals",
         "en-US",
         "",
         "",
         {},
         "Hello",
         "sys:samantha"},
        {"English while speaking Chinese", "zh-CN", "", "", {}, "Hello", "sys:samantha"},
        {"a chosen system voice", "en-US", "sys:alex", "", {"af_heart"}, "Hello", "sys:alex"},
        {"a chosen voice that is gone", "en-US", "sys:gone", "", {}, "Hello", "sys:samantha"},
        {"the neural default once installed", "en-US", "", "", {"af_bella", "af_heart"}, "Hello", "kokoro af_heart"},
        {"a chosen neural voice", "en-US", "kokoro:bm_george", "", {"af_heart"}, "Hello", "kokoro bm_george"},
        {"neural voices without their model", "en-US", "", "", {"-", "af_heart"}, "Hello", "sys:samantha"},
        {"Spanish: never neural, the best es-MX voice",
         "es-MX",
         "kokoro:af_heart",
         "",
         {"af_heart"},
         "Hola",
         "sys:monica"},
        {"French with a neural voice chosen", "fr-FR", "kokoro:af_heart", "", {"af_heart"}, "Bonjour", "sys:thomas"},
        {"German has no voice here", "de-DE", "", "", {}, "Hallo", "none"},
        {"Japanese: jf_alpha first",
         "en-US",
         "",
         "",
         {"af_heart", "jf_beta", "jf_alpha"},
         QString::fromUtf8("こんにちは"),
         "kokoro jf_alpha"},
        {"Japanese: another neural voice",
         "en-US",
         "",
         "",
         {"af_heart", "jm_kumo"},
         QString::fromUtf8("カナ"),
         "kokoro jm_kumo"},
        {"Japanese: the system's", "en-US", "", "", {}, QString::fromUtf8("こんにちは"), "sys:kyoko"},
        {"Chinese: a neural choice",
         "en-US",
         "",
         "kokoro:qwen:vivian",
         {},
         QString::fromUtf8("你好"),
         "kokoro qwen:vivian"},
        {"Chinese: a chosen system voice",
         "en-US",
         "",
         "sys:tingting",
         {"zf_001"},
         QString::fromUtf8("你好"),
         "sys:tingting"},
        {"Chinese: a removed choice falls to zf_001",
         "en-US",
         "",
         "sys:gone",
         {"zf_002", "zf_001"},
         QString::fromUtf8("你好"),
         "kokoro zf_001"},
        {"Chinese: the system's", "en-US", "", "sys:gone", {}, QString::fromUtf8("你好"), "sys:tingting"},
        {"kanji with kana is Japanese", "en-US", "", "", {}, QString::fromUtf8("漢字とかな"), "sys:kyoko"},
    };
    for (const Case& c : cases) {
        // A new rig for each case, because installed files and stored settings would otherwise
        // carry over to the next one.
        VoiceRig rig;
        rig.voice.setLanguage(VoiceLanguage::named(c.language));
        rig.voice.setVoiceID(c.voiceID);
        rig.voice.setChineseVoice(c.chineseVoice);
        QStringList names = c.neural;
        // value(0) gives an empty string for an empty list, so cases without neural voices need no
        // check of their own.
        const bool model = !(names.value(0) == "-");
        if (!model)
            names.removeFirst();
        // Without names not even the model is created, so the "qwen:vivian" case shows that such a
        // choice stands without these files.
        if (!names.isEmpty())
            rig.neural(names, model);
        // A chosen neural voice is not checked for its own file: "bm_george" is picked although
        // only "af_heart" is installed.
        EXPECT_EQ(show(rig.voice.pick(c.text)), c.pick) << c.name;
    }
}

// Uses the machine's real synthesizer, so the expected ids depend on the flite and eSpeak voices
// being installed there.
TEST(DesktopVoice, EachScriptGoesToAVoiceOfThisMachineThatSaysIt)
{
    struct Case {
        const char* language;
        QString text;
        QString pick;
    } cases[] = {
        {"en-US", "Hello there", "flite:cmu_us_slt"},
        {"en-US", "The word Привет means hello", "flite:cmu_us_slt"}, // mostly Latin letters
        {"en-US", QString::fromUtf8("你好，世界"), "espeak:sit/cmn"}, // Mandarin, not Cantonese
        {"zh-CN", QString::fromUtf8("你好"), "espeak:sit/cmn"},
        {"yue-CN", QString::fromUtf8("你好"), "espeak:sit/yue"},
        {"en-US", QString::fromUtf8("مرحبا بالعالم"), "espeak:sem/ar"},
        {"en-US", QString::fromUtf8("שלום עולם"), "espeak:sem/he"},
        {"en-US", QString::fromUtf8("Привет, мир"), "espeak:zle/ru"},
        {"fr-FR", QString::fromUtf8("Привет, мир"), "espeak:zle/ru"},
        {"en-US", QString::fromUtf8("안녕하세요"), "espeak:ko"},
        {"ko-KR", QString::fromUtf8("안녕하세요"), "espeak:ko"},
        {"en-US", QString::fromUtf8("😀🎉"), "espeak:gmw/en-US"}, // said by name
        {"fr-FR", QString::fromUtf8("😀"), "espeak:roa/fr"},     // the French voice says them itself
    };
    for (const Case& c : cases) {
        VoiceRig rig;
        // Set before the first pick, so that the made-up voices never take part.
        rig.engine.machine = &platform::speechSynth();
        rig.voice.setLanguage(VoiceLanguage::named(QString(c.language)));
        EXPECT_EQ(show(rig.voice.pick(c.text)), c.pick) << c.language << " " << c.text.toStdString();
        // A log line here would mean that no voice was found for the script and the pick was just
        // the fallback.
        EXPECT_TRUE(rig.logged.isEmpty()) << c.text.toStdString();
    }
    // Khmer has no voice here: the settings' voice stands, and the log says so once.
    VoiceRig rig;
    rig.engine.machine = &platform::speechSynth();
    const QString khmer = QString::fromUtf8("សួស្តី");
    // Asked twice on purpose: both picks fall back, but the log line must come just once.
    EXPECT_EQ(show(rig.voice.pick(khmer)), "flite:cmu_us_slt");
    EXPECT_EQ(show(rig.voice.pick(khmer)), "flite:cmu_us_slt");
    EXPECT_EQ(rig.logged, QStringList{"speak: no installed voice can say Khmer text"});
}

TEST(DesktopVoice, TextInAnotherScriptIsHeard)
{
    // flite gave these about 185 ms of silence.
    for (const QString& text : {QString::fromUtf8("مرحبا بالعالم"), QString::fromUtf8("Привет, мир"),
                                QString::fromUtf8("안녕하세요"), QString::fromUtf8("😀🎉")}) {
        VoiceRig rig;
        rig.engine.machine = &platform::speechSynth();
        QStringList files;
        bool done = false;
        // The files come through a callback, and a separate flag marks completion because an empty
        // list is also a valid answer.
        rig.voice.render(text, nullptr, [&](const QStringList& f) {
            files = f;
            done = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
        ASSERT_EQ(files.size(), 1) << text.toStdString();
        QFile f(files[0]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray wav = f.readAll();
        const std::optional<platform::WavInfo> info = platform::Wav::info(wav);
        ASSERT_TRUE(info);
        // Well above the 185 ms of silence, so a voice that skips the text cannot pass on length.
        EXPECT_GT(info->durationMs(), 400) << text.toStdString();
        // Length alone could still be silence, so this finds the loudest 16-bit sample. The loop
        // stops before an odd last byte, and widening to int first keeps abs() correct for -32768,
        // which has no positive 16-bit counterpart.
        int peak = 0;
        for (qint64 at = info->dataOffset; at + 1 < wav.size(); at += 2)
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(wav.constData() + at))));
        EXPECT_GT(peak, 1000) << text.toStdString() << ": not silence";
        // The finished file is left to whoever asked for it, so the test deletes it.
        QFile::remove(files[0]);
    }
}

TEST(DesktopVoice, SettingsAreStoredAndReadBack)
{
    VoiceRig rig;
    EXPECT_FALSE(rig.voice.autoSpeak());
    EXPECT_EQ(rig.voice.language().id, "en-US");
    // Four setters with four new values, so four signals are expected below.
    QSignalSpy changed(&rig.voice, &DesktopVoice::settingsChanged);
    rig.voice.setAutoSpeak(true);
    rig.voice.setVoiceID("kokoro:af_heart");
    rig.voice.setChineseVoice("sys:tingting");
    rig.voice.setLanguage(VoiceLanguage::named(QString("ja-JP")));
    EXPECT_EQ(changed.size(), 4);
    EXPECT_EQ(rig.defaults.object("autoSpeak"), QVariant(true));
    EXPECT_EQ(rig.defaults.object("voiceID"), QVariant("kokoro:af_heart"));
    EXPECT_EQ(rig.defaults.object("chineseVoice"), QVariant("sys:tingting"));
    EXPECT_EQ(rig.defaults.object("voiceLanguage"), QVariant("ja-JP"));
    EXPECT_EQ(rig.voice.language().id, "ja-JP");
    // QVariant would convert the text "true" to a true boolean, so the getter has to check the
    // stored type and not just convert it.
    rig.defaults.set("autoSpeak", QString("true"));
    EXPECT_FALSE(rig.voice.autoSpeak()) << "a text is not a switch";
    EXPECT_TRUE(rig.voice.canListen());
}

TEST(DesktopVoice, SpeaksAWholeTextUnderItsId)
{
    VoiceRig rig;
    rig.voice.speak("**Hello** there. Second `line`.", "run-1");
    // The id is set within the call, before any sound is heard, so a caller can show the speaking
    // state at once.
    EXPECT_EQ(rig.voice.speakingID(), QString("run-1"));
    EXPECT_EQ(rig.logged.last(), "speak run-1 with Samantha (top voices: Samantha, Ava, Alex)");
    ASSERT_TRUE(rig.silent());
    EXPECT_EQ(rig.engine.seen(), (QStringList{"sys:samantha: Hello there.", "sys:samantha: Second line."}))
        << "markdown removed, sentence by sentence";
    // One playback per sentence, so the first can be heard before the whole text is rendered.
    EXPECT_EQ(rig.audio.played().size(), 2);
}

TEST(DesktopVoice, ASecondSpeakStopsTheFirst)
{
    VoiceRig rig;
    rig.audio.setScale(1.0);
    // 58 characters give 580 ms of tone, which leaves time to interrupt it.
    rig.voice.speak("A fairly long first answer that keeps talking for a while.", "one");
    // Waits until the first sound has been handed over; otherwise the second call might find
    // nothing to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.audio.played().size() == 1; }, 5000));
    rig.voice.speak("Short.", "two");
    EXPECT_EQ(rig.voice.speakingID(), QString("two"));
    EXPECT_EQ(rig.audio.stops(), 1);
    ASSERT_TRUE(rig.silent());
    EXPECT_EQ(rig.audio.played().size(), 2);
    rig.voice.speak("Stopped.", "three");
    // Stops before the event loop has run again, and the id has to be gone as soon as the call
    // returns.
    rig.voice.stop();
    EXPECT_FALSE(rig.voice.speakingID());
}

// The id covers the whole stream: beginSpeaking() claims it, each piece is spoken with a voice
// picked for that piece, and it is given up once endSpeaking() was called and the last sound has
// finished.
TEST(DesktopVoice, StreamsWithSystemVoices)
{
    VoiceRig rig;
    rig.voice.beginSpeaking("turn-1");
    EXPECT_EQ(rig.logged.last(), "speak (streaming) turn-1");
    EXPECT_FALSE(rig.voice.streamingNeural());
    rig.voice.appendSpeech("First piece of the answer, spoken at once.");
    // A piece of blanks must not become a sentence; the engine's list below has no entry for it.
    rig.voice.appendSpeech("   ");
    // The voice is chosen per piece, so this one goes to Kyoko although the stream began with
    // Samantha.
    rig.voice.appendSpeech(QString::fromUtf8("それから日本語。"));
    rig.voice.endSpeaking();
    EXPECT_EQ(rig.voice.speakingID(), QString("turn-1")) << "held until the last sentence is heard";
    ASSERT_TRUE(rig.silent());
    EXPECT_EQ(rig.engine.seen(), (QStringList{"sys:samantha: First piece of the answer, spoken at once.",
                                              QString::fromUtf8("sys:kyoko: それから日本語。")}));

    // An end after everything was heard clears at once.
    rig.voice.beginSpeaking("turn-2");
    rig.voice.appendSpeech("Quick.");
    // Two sounds belong to turn-1, so the third is "Quick."
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.audio.played().size() == 3; }, 5000));
    // Its six characters last 60 ms, so after this pause nothing is left to play when the end
    // comes.
    QTest::qWait(200);
    rig.voice.endSpeaking();
    EXPECT_FALSE(rig.voice.speakingID());

    // A whole text replaces a stream: the old stream's calls do nothing.
    rig.voice.beginSpeaking("turn-3");
    rig.voice.speak("Replaced.", "other");
    // These calls carry no id, so the voice itself has to know that the stream is over. Otherwise
    // they would add to "other" or end it.
    rig.voice.appendSpeech("Late piece of turn three.");
    rig.voice.endSpeaking();
    EXPECT_EQ(rig.voice.speakingID(), QString("other"));
    ASSERT_TRUE(rig.silent());
    EXPECT_FALSE(rig.engine.seen().contains("sys:samantha: Late piece of turn three."));
}

TEST(DesktopVoice, StreamsThroughTheNeuralVoice)
{
    VoiceRig rig;
    // Installed before the stream begins, because beginSpeaking() already settles whether it is
    // neural.
    rig.neural({"af_heart"});
    rig.voice.beginSpeaking("turn");
    EXPECT_TRUE(rig.voice.streamingNeural());
    rig.voice.appendSpeech("A first sentence for the neural voice [slow].");
    rig.voice.appendSpeech("A second one.");
    rig.voice.endSpeaking();
    EXPECT_EQ(rig.voice.speakingID(), QString("turn")) << "sentences are still queued";
    ASSERT_TRUE(rig.silent());
    const QList<QJsonObject> reqs = rig.requests();
    // One request per sentence, although both belong to the same stream.
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0]["voice"].toString(), "af_heart");
    EXPECT_EQ(rig.audio.played().size(), 2);
}

// The neural answer for "a" is still on its way when "b" takes over, so its completion must
// neither clear nor replace the newer id.
TEST(DesktopVoice, SpeaksThroughTheNeuralVoiceAndALateCompletionKeepsTheNewId)
{
    VoiceRig rig;
    rig.neural({"af_heart"});
    rig.voice.speak("Neural words [slow].", "a");
    EXPECT_EQ(rig.logged.last(), "speak a with Kokoro af_heart");
    // Changes the choice while the helper is still busy; this applies to the next text and not to
    // the one already sent.
    rig.voice.setVoiceID("sys:alex");
    rig.voice.speak("System words.", "b");
    ASSERT_TRUE(rig.silent());
    // The stopped neural chunk's reply comes in later and removes its file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.requests().size() == 1 && rig.tempFiles().isEmpty(); }, 5000));
    EXPECT_FALSE(rig.voice.speakingID());
}

TEST(DesktopVoice, ASystemVoiceSpeaksWhenTheNeuralVoiceFails)
{
    VoiceRig rig;
    rig.neural({"af_heart"});
    // The text asks the test helper to fail, and the id stays "r" while the system voice takes
    // over.
    rig.voice.speak("The helper refuses this [fail].", "r");
    ASSERT_TRUE(rig.silent());
    EXPECT_TRUE(rig.logged.contains("speak r: the neural voice failed; a system voice speaks"));
    // The system voice gets the whole text again, not just a remainder.
    EXPECT_EQ(rig.engine.seen(), QStringList{"sys:samantha: The helper refuses this [fail]."});

    // A stream goes on with the system voice after its neural chunk failed.
    rig.voice.beginSpeaking("s");
    rig.voice.appendSpeech("This chunk fails [fail].");
    // The failure arrives later through the event loop. Waiting for the switch ensures that the
    // next piece goes straight to the system voice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.voice.streamingNeural(); }, 10000));
    rig.voice.appendSpeech("The rest is heard.");
    rig.voice.endSpeaking();
    ASSERT_TRUE(rig.silent());
    EXPECT_EQ(rig.engine.seen().last(), "sys:samantha: The rest is heard.");
}

// One text mixes two languages and a failure, so its chunks take three routes: the helper, the
// system voice, and the helper followed by a fallback. The file list must still follow the order
// of the text.
TEST(DesktopVoice, RendersChunksInOrderWithTheirVoices)
{
    VoiceRig rig;
    rig.neural({"af_heart"});
    const QString english = QString(90, 'a') + ".";
    // Six characters repeated 70 times and a full stop make 421, against 91 for the English
    // sentence.
    const QString japanese = QString::fromUtf8("日本語のぶん").repeated(70) + QString::fromUtf8("。");
    const QString failing = "Then the helper refuses this [fail].";
    QStringList files;
    bool done = false;
    rig.voice.render(english + " " + japanese + " " + failing, nullptr, [&](const QStringList& f) {
        files = f;
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    ASSERT_EQ(files.size(), 3);
    EXPECT_FALSE(rig.voice.speakingID()) << "rendering is not speaking";
    const QList<QJsonObject> reqs = rig.requests();
    ASSERT_EQ(reqs.size(), 2) << "the Japanese chunk has no neural voice here";
    // A chunk that the helper renders keeps the path it was asked to write to.
    EXPECT_EQ(files[0], reqs[0]["out"].toString());
    // The Japanese chunk and the refused one; the first chunk never reaches this engine.
    EXPECT_EQ(rig.engine.seen().size(), 2);
    EXPECT_TRUE(rig.engine.seen()[0].startsWith("sys:kyoko: "));
    EXPECT_TRUE(rig.engine.seen()[1].startsWith("sys:samantha: ")) << "a failed neural chunk falls back";
    for (const QString& f : files) {
        EXPECT_TRUE(QFileInfo(f).fileName().startsWith("zephle-tg-")) << f.toStdString();
        EXPECT_TRUE(platform::Wav::infoOfFile(f)) << f.toStdString();
    }

    bool empty = false;
    // Nothing is left to say once the code block is removed, yet the callback still has to come.
    // It comes from the event loop, so callers can rely on it never running before render()
    // returns.
    rig.voice.render("```\ncode only\n```", nullptr, [&](const QStringList& f) { empty = f.isEmpty(); });
    EXPECT_FALSE(empty) << "never inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty; }, 2000));
}

// warm() starts the helper in all three cases but renders for a qwen voice only. When both
// settings name one, the chosen voice comes before the Chinese one, and there is still a single
// request.
TEST(DesktopVoice, WarmsTheHelperAndAQwenVoice)
{
    struct Case {
        const char* voiceID;
        const char* chineseVoice;
        const char* rendered; // the voice of the one "Hi.", "" for none
    } cases[] = {
        {"", "kokoro:qwen:vivian", "qwen:vivian"},
        {"kokoro:qwen:ryan", "kokoro:qwen:vivian", "qwen:ryan"},
        {"kokoro:af_heart", "sys:tingting", ""},
    };
    for (const Case& c : cases) {
        VoiceRig rig;
        rig.voice.setVoiceID(c.voiceID);
        rig.voice.setChineseVoice(c.chineseVoice);
        rig.voice.warm();
        EXPECT_TRUE(rig.kokoro->running()) << c.voiceID;
        // A warm-up that renders asks the helper a moment later, on a loaded machine later still;
        // one that does not is given as long to ask nothing, and a second ask as long to come.
        if (!QString(c.rendered).isEmpty())
            (void)QTest::qWaitFor([&] { return !rig.requests().isEmpty(); }, 20000);
        // Leaves time for a request that should not come, either a first one or a second.
        QTest::qWait(800);
        const QList<QJsonObject> reqs = rig.requests();
        if (QString(c.rendered).isEmpty()) {
            EXPECT_TRUE(reqs.isEmpty()) << c.voiceID;
            continue;
        }
        ASSERT_EQ(reqs.size(), 1) << c.voiceID;
        EXPECT_EQ(reqs[0]["text"].toString(), "Hi.");
        EXPECT_EQ(reqs[0]["voice"].toString(), c.rendered);
        EXPECT_TRUE(QTest::qWaitFor([&] { return rig.tempFiles().isEmpty(); }, 3000)) << "the warm-up file is deleted";
    }
}

// Follows one dictation from start to finish: the voice passes the calls on to the Dictation and
// repeats its text and state as its own.
TEST(DesktopVoice, DictatesThroughItsDictationAndKeepsTheChoice)
{
    VoiceRig rig;
    speechtest::ScriptedEngines engines;
    Whisper::Env env;
    env.engines = &engines;
    env.folder = rig.dir.filePath("whisper");
    env.spoken = QStringList{"en"};
    env.log = [](const QString&) {};
    Whisper whisper(env);
    platform::sim::FileMicrophone mic(QVector<float>(8000, 0.1F), 1000000);
    Dictation::Deps deps;
    deps.mic = &mic;
    deps.whisper = &whisper;
    // The part after "whisper:" is the model's name, which whisperModel() gives back as "m" below.
    deps.loadChoice = [] { return std::optional<QString>("whisper:m"); };
    deps.log = [](const QString&) {};
    Dictation dictation(deps);
    // A voice of its own, because the rig's was built without a dictation. It is declared after
    // the objects it points to, so it is destroyed before them.
    DesktopVoice voice{
        {&rig.synth, rig.kokoro.get(), &rig.defaults, [&rig] { return rig.data; }, [](const QString&) {}, &dictation}};
    QSignalSpy listening(&voice, &Voice::listeningChanged);
    voice.startListening();
    EXPECT_TRUE(voice.listening());
    QCoreApplication::processEvents();
    EXPECT_EQ(voice.heard(), "\u2026") << "the dictation's text is the voice's";
    ASSERT_EQ(engines.loads.size(), 1);
    // The model counts as loaded only from here, so the listening above began while it was still
    // loading.
    auto engine = engines.succeed(0);
    // The result is put in place before the microphone delivers sound, so the engine has something
    // to answer with.
    engine->script.push_back({{WhisperResult{"hello", "en", {-0.2F}}}, {}});
    mic.pump();
    mic.pump();
    QString got;
    // The text arrives within the call here, which is why it can be checked on the next line
    // without waiting.
    voice.finishListening([&got](const QString& t) { got = t; });
    EXPECT_EQ(got, "hello");
    EXPECT_FALSE(voice.listening());
    // Once for the start and once for the finish; the text in between does not count as a change
    // of listening.
    EXPECT_EQ(listening.size(), 2);
    EXPECT_EQ(voice.whisperModel(), QString("m"));
    EXPECT_EQ(voice.whisperLanguage(), "en");

    voice.setRecognizerChoice("apple");
    // With another recognizer there is no model at all, which is different from the empty name
    // tested further down.
    EXPECT_EQ(voice.whisperModel(), std::nullopt);
    EXPECT_EQ(voice.recognizerLabel(), "Apple");
    EXPECT_EQ(whisper.state(), WhisperState::none()) << "the platform's recognizer unloads Whisper";
}

TEST(DesktopVoice, TheRecognizerChoiceComesFromTheSettings)
{
    // A stored boolean would turn into the text "true" if it were simply converted, so anything
    // that is not a text has to give the default.
    const std::pair<QVariant, QString> cases[] = {
        {QVariant("apple"), "apple"},
        {QVariant("whisper:openai_whisper-small"), "whisper:openai_whisper-small"},
        {QVariant(true), Dictation::defaultChoice()}, // not a text
        {QVariant(), Dictation::defaultChoice()},
    };
    for (const auto& [stored, choice] : cases) {
        VoiceRig rig;
        // Clears the key first, so that the invalid QVariant really means that nothing is stored.
        rig.defaults.remove("recognizer");
        if (stored.isValid())
            rig.defaults.set("recognizer", stored);
        // Built once the setting is in place, so the result holds whether the choice is read at
        // construction or on request.
        DesktopVoice voice{{&rig.synth, rig.kokoro.get(), &rig.defaults, [&rig] { return rig.data; }, {}}};
        EXPECT_EQ(voice.recognizerChoice(), choice) << stored.toString().toStdString();
        EXPECT_EQ(voice.listening(), false);
    }
    VoiceRig rig;
    DesktopVoice voice{{&rig.synth, rig.kokoro.get(), &rig.defaults, [&rig] { return rig.data; }, {}}};
    // The prefix with no model after it still selects Whisper, as the label shows, and is stored
    // exactly as given.
    voice.setRecognizerChoice("whisper:");
    EXPECT_EQ(rig.defaults.object("recognizer"), QVariant("whisper:")) << "stored under \"recognizer\"";
    EXPECT_EQ(voice.whisperModel(), QString("")) << "an empty model, not none";
    EXPECT_EQ(voice.recognizerLabel(), "Whisper");
}

} // namespace
