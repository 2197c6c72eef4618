// Dictation's state machine over scripted permissions, a file microphone, a scripted platform
// recognizer and the Whisper manager over the scripted engine: every path, its log line and
// what the caller's completion gets.
#include "base/speech/dictation.h"

#include "base/speech/scripted_whisper.h"
#include "base/speech/whisper.h"
#include "platform/sim/file_microphone.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using speechtest::ScriptedEngine;
using speechtest::ScriptedEngines;

// A platform recognizer the test speaks for.
struct ScriptedStream final : SpeechStream {
    // Both answers start as yes; Rig's recognizer factory overwrites them per locale from its
    // unavailable and offDevice maps before Dictation receives the stream.
    bool avail = true;
    bool device = true;
    // Counts samples, not calls, so one pump of the microphone shows up here as 2048.
    qsizetype fed = 0;
    int begun = 0, ended = 0, cancelled = 0;
    // The callback handed to begin, kept so that a test can speak through it. It is empty before
    // begin and again after cancel.
    std::function<void(const DictationReport&)> report;
    bool available() const override { return avail; }
    bool onDevice() const override { return device; }
    void begin(std::function<void(const DictationReport&)> r) override
    {
        ++begun;
        report = std::move(r);
    }
    void feed(const QVector<float>& s) override { fed += s.size(); }
    void endAudio() override { ++ended; }
    void cancel() override
    {
        ++cancelled;
        report = nullptr;
    }
    // Needs a begun stream that has not been cancelled. The ASSERT leaves this function only, so
    // on failure the calling test carries on with its next line. A report without text has to go
    // through report directly, as this one always carries a string.
    void say(const QString& text, double confidence, bool final = false)
    {
        ASSERT_TRUE(report);
        report({text, confidence, final});
    }
};

// A Dictation wired to scripted parts, where permission answers, audio and timers advance when the
// test says so. The members' order matters: d comes last and is destroyed first, while the
// microphone, the engines and the Whisper manager it points to are still alive. The callbacks
// capture this, so a Rig has to stay where it was built.
struct Rig {
    QTemporaryDir dir;
    ScriptedEngines engines;
    std::unique_ptr<Whisper> whisper;
    platform::sim::FileMicrophone mic{QVector<float>(20000, 0.1F), 1000000};
    QStringList log;
    QString locale = "en-US";
    bool allowed = true;
    bool holdAnswer = false;
    // Filled when the permission question arrives while holdAnswer is set, so the flag must be set
    // before start, and the test must then call this itself.
    std::function<void(bool)> heldAnswer;
    // Each entry is the delay in milliseconds and the work. Nothing here runs by itself: a test
    // calls an entry or fireTimers.
    QList<std::pair<int, std::function<void()>>> timers;
    // These pointers own nothing. The unique_ptr goes to Dictation, so an entry is good as long as
    // that stream is kept; look it up again after another start.
    QMap<QString, ScriptedStream*> streams; // the last one made per locale
    QMap<QString, bool> unavailable, offDevice;
    int speechStops = 0;
    QStringList notices;
    // Empty means that no choice was stored since the Rig was built or since the last reset, which
    // tells a missing store from a repeated one.
    std::optional<QString> stored;
    std::unique_ptr<Dictation> d;

    // loadChoice keeps answering with this choice even after setChoice, because a stored choice
    // goes to the separate field above.
    explicit Rig(const QString& choice = "whisper:m")
    {
        Whisper::Env env;
        env.engines = &engines;
        env.folder = dir.path();
        env.spoken = QStringList{"en"};
        env.log = [this](const QString& l) { log.append(l); };
        env.clockMs = [] { return 0; };
        whisper = std::make_unique<Whisper>(env);
        Dictation::Deps deps;
        deps.mic = &mic;
        deps.whisper = whisper.get();
        deps.askPermissions = [this](std::function<void(bool)> answer) {
            if (holdAnswer)
                heldAnswer = answer;
            else
                answer(allowed);
        };
        // A stream is made and recorded for whatever locale is asked. Unavailability is told by
        // the stream's own available(), not by a null pointer, and a locale missing from the maps
        // counts as available and on the device.
        deps.recognizer = [this](const QString& loc) -> std::unique_ptr<SpeechStream> {
            auto s = std::make_unique<ScriptedStream>();
            s->avail = !unavailable.value(loc);
            s->device = !offDevice.value(loc);
            streams[loc] = s.get();
            return s;
        };
        deps.locale = [this] { return locale; };
        deps.stopSpeech = [this] { ++speechStops; };
        deps.log = [this](const QString& l) { log.append(l); };
        deps.notice = [this](const QString& text) { notices.append(text); };
        deps.later = [this](int ms, std::function<void()> fn) { timers.append({ms, std::move(fn)}); };
        deps.loadChoice = [choice] { return std::optional<QString>(choice); };
        deps.storeChoice = [this](const QString& c) { stored = c; };
        d = std::make_unique<Dictation>(deps);
    }
    // Several passes leave room for queued work that queues more work. No timer of the Rig fires
    // here.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Tests that need to see the state between start and the queued work call start alone and
    // settle later.
    void startAndSettle()
    {
        d->start();
        settle();
    }
    // Runs the waiting timers in the order they were queued, whatever their delays. The list is
    // emptied first, so a timer set by one of them lands in the fresh list and waits for the next
    // call instead of changing the list being walked.
    void fireTimers()
    {
        const auto due = std::exchange(timers, {});
        for (const auto& t : due)
            t.second();
    }
};

// Records what a completion receives. The function holds this object's address, so the Got must
// stay in place until the delivery.
struct Got {
    int calls = 0;
    QString text;
    std::function<void(const QString&)> fn()
    {
        return [this](const QString& t) {
            ++calls;
            text = t;
        };
    }
};

// ---------------------------------------------------------------------------------------------
// The rules

TEST(DictationRules, TheMoreConfidentTextWins)
{
    struct Case {
        QString main, english;
        double mc, ec;
        Dictation::Delivery expected;
    };
    // English needs a clear lead: 0.55 against 0.40 wins, while 0.55 against 0.50 keeps the main
    // text. An empty main text loses even at 0.90 against 0.10. Without English text the log line
    // leaves the confidences out. The double space in the fourth case adds no word and stays in
    // the text.
    const Case cases[] = {
        {"hallo welt", "hello world", 0.40, 0.55, {"hello world", "dictation: English won (0.55 vs 0.40)"}},
        {"hallo welt", "hello world", 0.50, 0.55, {"hallo welt", "dictation: 2 words (0.50 vs English 0.55)"}},
        {"", "hello", 0.90, 0.10, {"hello", "dictation: English won (0.10 vs 0.90)"}},
        {"one  two three", "", 0.2, 0, {"one  two three", "dictation: 3 words"}},
        {"", "", 0, 0, {"", "dictation: 0 words"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dictation::choose(c.main, c.english, c.mc, c.ec), c.expected) << c.main.toStdString();
}

TEST(DictationRules, TheRecognizerChoice)
{
    struct Case {
        QString choice;
        // No value means the choice is not Whisper at all; an empty string means Whisper with no
        // model named.
        std::optional<QString> model;
        QString label;
    };
    // An unrecognized choice falls back to Apple, but an unrecognized model after the prefix is
    // still passed on by name and merely gets the plain Whisper label.
    const Case cases[] = {
        {"apple", std::nullopt, "Apple"},
        {"something else", std::nullopt, "Apple"},
        {"whisper:", QString(""), "Whisper"},
        {"whisper:openai_whisper-small", QString("openai_whisper-small"), "Whisper small (16-bit)"},
        {"whisper:pocketsphinx-en-us", QString("pocketsphinx-en-us"), "PocketSphinx (English)"},
        {"whisper:unknown", QString("unknown"), "Whisper"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Dictation::whisperModelOf(c.choice), c.model) << c.choice.toStdString();
        EXPECT_EQ(Dictation::labelOf(c.choice), c.label) << c.choice.toStdString();
    }
}

TEST(DictationRules, ChoosingLoadsOrUnloadsTheModel)
{
    Rig rig;
    rig.d->setChoice("whisper:m");
    EXPECT_EQ(rig.stored, "whisper:m");
    ASSERT_EQ(rig.engines.loads.size(), 1) << "the model is loaded when picked";
    // Finishing the load gives the next choice a model to unload.
    rig.engines.succeed(0);
    rig.d->setChoice("apple");
    EXPECT_EQ(rig.stored, "apple");
    EXPECT_EQ(rig.whisper->state(), WhisperState::none());
    EXPECT_FALSE(rig.whisper->hasModel());
    // Without this reset the value stored above would satisfy the last check even if the repeated
    // choice were not stored.
    rig.stored.reset();
    rig.d->setChoice("apple");
    EXPECT_EQ(rig.stored, "apple") << "every assignment is stored";
}

// ---------------------------------------------------------------------------------------------
// Whisper

TEST(DictationWhisper, RecordsTranscribesAndPassesTheTextOnUnchanged)
{
    struct Case {
        qsizetype samples;
        bool transcribed;
    };
    // The two cases sit on either side of the shortest recording that is transcribed: 4000 samples
    // pass and 3999 do not.
    for (const Case c : {Case{4000, true}, Case{3999, false}}) {
        Rig rig;
        const auto engine = std::make_shared<ScriptedEngine>();
        rig.d->start();
        EXPECT_TRUE(rig.d->listening());
        EXPECT_EQ(rig.speechStops, 1) << "dictation silences the app";
        rig.settle();
        EXPECT_EQ(rig.d->heard(), "\u2026");
        EXPECT_TRUE(rig.mic.running());
        ASSERT_EQ(rig.engines.loads.size(), 1) << "the model loads while the user speaks";
        // The load is answered by hand, not with succeed, so that the test shares the engine and
        // can read what it was given.
        rig.engines.loads[0].done(engine, {});
        engine->script.push_back({{WhisperResult{" hello there ", "en", {-0.1F}}}, {}});
        // Replaces the Rig's default audio before the first pump, so the recording holds exactly
        // the samples of this case.
        rig.mic.setSamples(QVector<float>(c.samples, 0.2F));
        // One pump brings at most 2048 samples, so 4000 need two: 2048 and then 1952.
        rig.mic.pump();
        rig.mic.pump();
        Got got;
        rig.d->finish(got.fn());
        EXPECT_FALSE(rig.d->listening());
        EXPECT_FALSE(rig.mic.running()) << "recording ends at the release";
        // Nothing is settled after finish, so both the transcript and the too-short answer arrive
        // inside that call.
        EXPECT_EQ(got.calls, 1) << c.samples;
        if (c.transcribed) {
            EXPECT_EQ(got.text, "hello there") << "the transcriber's own trim only";
            EXPECT_EQ(engine->lastCount, 4000);
            EXPECT_EQ(rig.d->heard(), "hello there");
        } else {
            EXPECT_EQ(got.text, "");
            EXPECT_TRUE(engine->seen.isEmpty());
            EXPECT_EQ(rig.d->heard(), "\u2026") << "heard keeps the ellipsis";
            EXPECT_EQ(rig.log.last(), "dictation: too short");
        }
    }
}

TEST(DictationWhisper, FailuresToStart)
{
    struct Case {
        const char* name;
        bool allowed;
        bool format;
        QString micError;
        QString log;
    };
    const Case cases[] = {
        {"refused", false, true, "", "dictation: microphone or speech recognition not allowed"},
        {"no format", true, false, "", "dictation: audio format unsupported"},
        {"mic fails", true, true, "device busy", "dictation: mic failed to start: device busy"},
    };
    // Each case breaks one step and leaves the others working, so the log line shows which step
    // ended the attempt. The settings go in before the start, which reads them.
    for (const Case& c : cases) {
        Rig rig;
        rig.allowed = c.allowed;
        rig.mic.setFormatSupported(c.format);
        rig.mic.setFailure(c.micError);
        rig.startAndSettle();
        EXPECT_FALSE(rig.d->listening()) << c.name;
        EXPECT_EQ(rig.log.last(), c.log) << c.name;
        Got got;
        rig.d->finish(got.fn());
        EXPECT_EQ(got.calls, 0) << c.name << ": a later release calls nothing";
    }
}

TEST(Dictation, NoMicrophoneIsSaidInTheLogAndOnScreen)
{
    for (const QString& choice : {QStringLiteral("whisper:m"), QStringLiteral("apple")}) {
        Rig rig(choice);
        rig.mic.setPresent(false);
        rig.startAndSettle();
        EXPECT_FALSE(rig.d->listening()) << choice.toStdString();
        // The whole log is compared, so no other line may be written on the way.
        EXPECT_EQ(rig.log, QStringList{"dictation: no microphone"}) << choice.toStdString();
        EXPECT_EQ(rig.notices, QStringList{"No microphone is connected, so there is nothing to listen to."});
        EXPECT_TRUE(rig.streams.isEmpty()) << "no recognizer is asked";
        EXPECT_TRUE(rig.engines.loads.isEmpty()) << "no model is loaded for it";
        Got got;
        rig.d->finish(got.fn());
        EXPECT_EQ(got.calls, 0);
    }
}

TEST(DictationWhisper, ReleasingBeforeTheAnswerGivesTheEmptyTextAtOnce)
{
    Rig rig;
    rig.holdAnswer = true;
    rig.d->start();
    Got got;
    // With Whisper there is no audio to wait for, so the empty text comes inside this call; the
    // platform recognizer delivers it after its timer instead.
    rig.d->finish(got.fn());
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "");
    EXPECT_EQ(rig.log.last(), "dictation: too short");
    // The permission comes after the release, and even a yes must not open the microphone any
    // more.
    rig.heldAnswer(true);
    rig.settle();
    EXPECT_FALSE(rig.mic.running()) << "nothing is recorded after the release";
    EXPECT_EQ(rig.log.last(), "dictation: released before the microphone was ready");
}

TEST(DictationWhisper, AStartWhileTranscribingSaysWhyItEnds)
{
    Rig rig;
    rig.startAndSettle();
    rig.mic.setSamples(QVector<float>(4000, 0.2F));
    rig.mic.pump();
    rig.mic.pump();
    Got got;
    rig.d->finish(got.fn()); // the model is still loading: the transcription waits for it
    EXPECT_EQ(got.calls, 0);
    rig.d->start();
    EXPECT_TRUE(rig.d->listening()) << "accepted while transcribing";
    // The start is accepted first and turned down once the queued work runs, which is why
    // listening is checked on both sides of this line.
    rig.settle();
    EXPECT_FALSE(rig.d->listening());
    EXPECT_EQ(rig.log.last(), "dictation: the last dictation is still being delivered");
    // Ending the load lets the waiting transcription run. The single call shows that the rejected
    // start did not disturb the first completion.
    rig.engines.succeed(0);
    EXPECT_EQ(got.calls, 1);
}

// ---------------------------------------------------------------------------------------------
// The platform recognizer

TEST(DictationPlatform, DeliversTheFinalTextOnceToTheLatestCompletion)
{
    Rig rig("apple");
    rig.startAndSettle();
    ScriptedStream* s = rig.streams.value("en-US");
    ASSERT_TRUE(s);
    EXPECT_EQ(rig.streams.size(), 1) << "no English recognizer beside an English one";
    rig.mic.pump();
    EXPECT_EQ(s->fed, 2048);
    s->say("hello", 0.5);
    EXPECT_EQ(rig.d->heard(), "hello");
    Got first, second;
    rig.d->finish(first.fn());
    rig.d->finish(second.fn());
    EXPECT_GE(s->ended, 1) << "the release ends the recognizer's audio";
    // A final result after the release delivers at once, without the timer.
    s->say("  hello world \n", 0.7, true);
    EXPECT_EQ(first.calls, 0) << "replaced before the delivery";
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.text, "hello world") << "trimmed on this path";
    EXPECT_EQ(rig.log.last(), "dictation: 2 words");
    EXPECT_FALSE(rig.d->listening());
    EXPECT_EQ(rig.d->heard(), "  hello world \n") << "heard keeps the last text";
    rig.fireTimers();
    EXPECT_EQ(second.calls, 1) << "the timer finds nothing pending";
}

TEST(DictationPlatform, AnotherLanguageHasEnglishListeningBeside)
{
    Rig rig("apple");
    rig.locale = "de-DE";
    rig.startAndSettle();
    ScriptedStream* main = rig.streams.value("de-DE");
    ScriptedStream* en = rig.streams.value("en-US");
    ASSERT_TRUE(main && en);
    rig.mic.pump();
    EXPECT_EQ(en->fed, 2048) << "the same audio";
    main->say("hallo welt", 0.40);
    // Neither this final flag nor the release settles the matter: the main recognizer sends no
    // final result, so the choice between the texts falls to the timer.
    en->say("hello world", 0.55, true); // its final flag is ignored
    EXPECT_TRUE(rig.d->listening());
    Got got;
    rig.d->finish(got.fn());
    ASSERT_EQ(rig.timers.size(), 1);
    EXPECT_EQ(rig.timers[0].first, 800);
    rig.fireTimers();
    EXPECT_EQ(got.text, "hello world");
    EXPECT_EQ(rig.log.last(), "dictation: English won (0.55 vs 0.40)");
}

TEST(DictationPlatform, AnEnglishRecognizerOffTheDeviceIsNotUsed)
{
    Rig rig("apple");
    rig.locale = "fr-FR";
    rig.offDevice["en-US"] = true;
    rig.startAndSettle();
    ScriptedStream* en = rig.streams.value("en-US");
    ASSERT_TRUE(en);
    // The English stream is created so that it can be asked whether it runs on the device, but it
    // is not begun.
    EXPECT_EQ(en->begun, 0);
    EXPECT_TRUE(rig.d->listening()) << "the main recognizer alone";
}

TEST(DictationPlatform, FailuresAndEarlyEnds)
{
    {
        Rig rig("apple");
        // Here en-US is the Rig's own locale, so this is the main recognizer and its absence ends
        // the dictation.
        rig.unavailable["en-US"] = true;
        rig.startAndSettle();
        EXPECT_FALSE(rig.d->listening());
        EXPECT_EQ(rig.log.last(), "dictation: recognizer unavailable");
    }
    {
        Rig rig("apple");
        rig.mic.setFailure("no device");
        rig.startAndSettle();
        EXPECT_FALSE(rig.d->listening());
        EXPECT_EQ(rig.log.last(), "dictation: mic failed to start: no device");
        EXPECT_EQ(rig.streams.value("en-US")->cancelled, 1) << "the attempt's task is dropped";
    }
    {
        // A recognition error while the user still speaks delivers nothing; the release then
        // delivers the text heard so far after the wait.
        Rig rig("apple");
        rig.startAndSettle();
        ScriptedStream* s = rig.streams.value("en-US");
        s->say("so far", 0.3);
        // An error is a final report without text. It must not wipe the text heard before it.
        s->report({std::nullopt, 0, true});
        EXPECT_TRUE(rig.d->listening());
        Got got;
        rig.d->finish(got.fn());
        EXPECT_EQ(got.calls, 0);
        rig.fireTimers();
        EXPECT_EQ(got.text, "so far");
    }
    {
        // Released before the answer: the wait delivers the empty text.
        Rig rig("apple");
        rig.holdAnswer = true;
        rig.d->start();
        Got got;
        rig.d->finish(got.fn());
        rig.fireTimers();
        EXPECT_EQ(got.calls, 1);
        EXPECT_EQ(got.text, "");
        EXPECT_EQ(rig.log.last(), "dictation: 0 words");
        rig.heldAnswer(false);
        rig.settle();
        EXPECT_EQ(rig.log.last(), "dictation: microphone or speech recognition not allowed");
    }
}

TEST(DictationPlatform, AnEarlierDictationsTimerNeverDeliversALaterOne)
{
    Rig rig("apple");
    rig.startAndSettle();
    Got first;
    rig.d->finish(first.fn());
    rig.streams.value("en-US")->say("one", 0.5, true);
    ASSERT_EQ(first.calls, 1);
    rig.startAndSettle();
    rig.streams.value("en-US")->say("two", 0.5);
    Got second;
    rig.d->finish(second.fn());
    // This timer was left in the list although the final result had already delivered. It runs
    // while the second completion is pending, so it has to know which dictation it belongs to.
    rig.timers.first().second(); // the first dictation's wait ends now
    EXPECT_EQ(second.calls, 0) << "the second waits for its own final result or timer";
    rig.streams.value("en-US")->say("two three", 0.6, true);
    EXPECT_EQ(second.text, "two three");
}

TEST(DictationPlatform, NothingWhileNotListening)
{
    Rig rig("apple");
    Got got;
    // With no start before it, a release drops its completion, and firing the timers does not
    // bring it back.
    rig.d->finish(got.fn());
    rig.fireTimers();
    EXPECT_EQ(got.calls, 0);
    EXPECT_TRUE(rig.timers.isEmpty());
}

} // namespace

TEST(Dictation, TheSoundOfSpeechIsToldAsItIsRecorded)
{
    // Chunks of a quiet room, then of speech, through either recogniser.
    for (const QString choice : {"whisper:m", "apple"}) {
        Rig rig(choice);
        int sounds = 0;
        QObject::connect(rig.d.get(), &Dictation::soundHeard, [&] { ++sounds; });
        QVector<float> quiet(2048, 0.004F), loud(2048);
        // A square wave of 16 samples, eight at 0.2 and eight at -0.2. It averages to zero, so its
        // loudness cannot be found from a plain mean.
        for (int i = 0; i < loud.size(); ++i)
            loud[i] = (i % 16 < 8 ? 0.2F : -0.2F);
        // Each part is 2048 samples, the size of one pump, so the third pump carries the loud part
        // alone.
        rig.mic.setSamples(quiet + quiet + loud);
        rig.startAndSettle();
        ASSERT_TRUE(rig.d->listening()) << choice.toStdString();
        rig.mic.pump();
        rig.mic.pump();
        EXPECT_EQ(sounds, 0) << choice.toStdString() << ": a quiet room is no speech";
        rig.mic.pump();
        EXPECT_EQ(sounds, 1) << choice.toStdString();
    }
    EXPECT_FALSE(Dictation::holdsSound({}));
    // Steady samples a tenth below and a tenth above the level pin the threshold from both sides,
    // and follow it if the constant changes.
    EXPECT_FALSE(Dictation::holdsSound(QVector<float>(100, Dictation::soundLevel * 0.9F)));
    EXPECT_TRUE(Dictation::holdsSound(QVector<float>(100, Dictation::soundLevel * 1.1F)));
}
