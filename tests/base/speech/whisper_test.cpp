// The Whisper model manager and transcription over the scripted engine: states, shared and
// overlapping loads, failures, quick-mode options, the second-pass decision, the figures kept
// and the log lines; and sound files read as 16 kHz mono samples.
#include "base/speech/whisper.h"

#include "base/speech/local_whisper_engines.h"
#include "base/speech/scripted_whisper.h"
#include "platform/speech_recognizer.h"
#include "platform/wav.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>

namespace {

using speechtest::ScriptedEngine;
using speechtest::ScriptedEngines;
using WState = WhisperState;

// Runs the manager over scripted engines, so that each step happens when a test says so. A load
// waits in engines.loads until the test ends it with succeed() or fail() and the load's index,
// counted from 0 in the order of the requests. Callbacks have run by the time those calls return,
// so no event loop is needed and the states in between can be checked.
struct WhisperRig {
    QTemporaryDir dir;
    ScriptedEngines engines;
    QStringList log;
    // The clock stands still unless a test moves it, so the times in the log lines are exact.
    qint64 now = 1000;
    // Declared last and so destroyed first, while the engines, the log and the clock its Env
    // refers to still exist.
    std::unique_ptr<Whisper> whisper;
    // With English as the only spoken language, a result detected as "en" causes no second pass.
    // Tests of that pass give their own list, and its order counts.
    explicit WhisperRig(QStringList spoken = {"en"})
    {
        Whisper::Env env;
        env.engines = &engines;
        env.folder = dir.path() + "/whisper";
        env.spoken = spoken;
        env.log = [this](const QString& line) { log.append(line); };
        env.clockMs = [this] { return now; };
        whisper = std::make_unique<Whisper>(env);
    }
    // Makes a model look downloaded. The file stays empty: that it exists is enough, its content
    // is not looked at in these tests. The assertions leave only this helper, not the test that
    // called it.
    void putOnDisk(const QString& id, bool withFile = true)
    {
        const QString folder = Whisper::modelFolder(dir.path() + "/whisper", id);
        ASSERT_TRUE(QDir().mkpath(folder));
        if (withFile) {
            QFile f(folder + "/weights.bin");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // Loads `id` to ready and hands back its engine.
    std::shared_ptr<ScriptedEngine> ready(const QString& id)
    {
        whisper->prepare(id);
        // The load just asked for is the last in the list. This holds only if prepare() really
        // started one, so `id` must be neither loaded nor loading already.
        return engines.succeed(engines.loads.size() - 1);
    }
    // Transcribes and hands back what `done` got; none when it was not called.
    std::optional<QString> transcribe(qsizetype count, const std::optional<QString>& language, bool quick,
                                      const QString& model = "m")
    {
        // The callback writes to this local, so it must run before the function returns. It does
        // when `model` is already loaded, because the scripted engine answers at once. A test that
        // has to wait for a load calls whisper->transcribe() itself, with a variable that lives
        // long enough.
        std::optional<QString> got;
        whisper->transcribe(QVector<float>(count, 0.1F), model, language, quick, [&got](const QString& t) {
            EXPECT_FALSE(got) << "called once";
            got = t;
        });
        return got;
    }
};

// One result of an engine. `probs` holds a figure for each segment, and the mean of these figures
// over a whole pass is what lastConfidence() returns.
WhisperResult heard(const QString& text, const QString& lang, QList<float> probs = {-0.5F})
{
    return {text, lang, probs};
}

// ---------------------------------------------------------------------------------------------
// The model manager

TEST(WhisperManager, LoadsOnceAndPublishesEachState)
{
    WhisperRig rig;
    // With a file in the model's folder the state is "loading". Without it the check below would
    // see "downloading".
    rig.putOnDisk("m");
    int calls = 0;
    rig.whisper->prepare("m", [&] { ++calls; });
    EXPECT_EQ(rig.whisper->state(), WState::loading("m"));
    rig.whisper->prepare("m", [&] { ++calls; });
    ASSERT_EQ(rig.engines.loads.size(), 1) << "a second prepare shares the load in flight";
    EXPECT_EQ(rig.engines.loads[0].folder, rig.dir.path() + "/whisper");
    EXPECT_EQ(calls, 0);
    rig.engines.succeed(0);
    EXPECT_EQ(calls, 2) << "both callers return when it is ready";
    EXPECT_EQ(rig.whisper->state(), WState::ready("m"));
    EXPECT_EQ(rig.whisper->loaded(), "m");
    EXPECT_FALSE(rig.whisper->loadingModel("m"));

    rig.whisper->prepare("m", [&] { ++calls; });
    EXPECT_EQ(calls, 3) << "the loaded model returns at once";
    EXPECT_EQ(rig.engines.loads.size(), 1);
    EXPECT_EQ(rig.whisper->state(), WState::ready("m"));
    // Two lines for three calls of prepare(): joining a load in flight and asking for the loaded
    // model log nothing.
    EXPECT_EQ(rig.log, (QStringList{"whisper: loading m", "whisper: ready m"}));
}

// The state depends on two questions: is there a file in the model's folder, and do the engines
// say the model is installed. downloaded() answers the first one only, so a model installed with
// the system is "loading" and yet not downloaded.
TEST(WhisperManager, SaysDownloadingOnlyForAModelNotOnThisMachine)
{
    struct Case {
        const char* name;
        bool folder;
        bool file;
        bool installed;
        WState expected;
    };
    const Case cases[] = {
        {"nothing on disk", false, false, false, WState::downloading("m")},
        {"an empty folder", true, false, false, WState::downloading("m")},
        {"a folder with a file", true, true, false, WState::loading("m")},
        {"installed with the system", false, false, true, WState::loading("m")},
    };
    for (const Case& c : cases) {
        WhisperRig rig;
        if (c.folder)
            rig.putOnDisk("m", c.file);
        if (c.installed)
            rig.engines.installedIds.insert("m");
        rig.whisper->prepare("m");
        EXPECT_EQ(rig.whisper->state(), c.expected) << c.name;
        EXPECT_EQ(rig.whisper->downloaded("m"), c.file) << c.name;
    }
    WhisperRig rig;
    EXPECT_FALSE(rig.whisper->downloaded("not-in-the-table"));
    EXPECT_FALSE(rig.whisper->downloaded("../../etc")) << "an identifier never climbs out of the folder";
    EXPECT_FALSE(rig.whisper->downloaded(""));
}

// A failed load also costs the model that was there before: "a" was ready, and once "b" has failed
// neither is loaded. The failure belongs to load 1, since "a" took index 0.
TEST(WhisperManager, AFailedLoadLeavesNoModelAndTheNextPrepareTriesAgain)
{
    WhisperRig rig;
    rig.ready("a");
    rig.whisper->prepare("b");
    rig.engines.fail(1, "disk full");
    EXPECT_EQ(rig.whisper->state(), WState::failed("disk full"));
    EXPECT_FALSE(rig.whisper->hasModel()) << "after a failed load no model is loaded";
    EXPECT_EQ(rig.whisper->loaded(), "");
    EXPECT_EQ(rig.log.last(), "whisper: failed b: disk full");
    rig.whisper->prepare("b");
    EXPECT_EQ(rig.engines.loads.size(), 3) << "nothing is retried by itself, the next prepare loads again";
    // Nothing of "b" is on disk, so the new attempt is a download again and the failed state is
    // gone.
    EXPECT_EQ(rig.whisper->state(), WState::downloading("b"));
}

// While a replacement loads, state() speaks of the new model and loaded() of the old one, so
// neither can be worked out from the other. A transcription that names the old model is served by
// it at once and starts no load.
TEST(WhisperManager, TheOldModelServesUntilTheNewOneIsReady)
{
    WhisperRig rig;
    const auto a = rig.ready("a");
    a->script.push_back({{heard("from a", "en")}, {}});
    rig.whisper->prepare("b");
    EXPECT_EQ(rig.whisper->state(), WState::downloading("b"));
    EXPECT_EQ(rig.whisper->loaded(), "a");
    EXPECT_EQ(rig.transcribe(16000, "en", false, "a"), "from a") << "a still transcribes while b loads";
    rig.engines.succeed(1);
    EXPECT_EQ(rig.whisper->loaded(), "b");
    EXPECT_EQ(rig.whisper->state(), WState::ready("b"));
}

// The loads end in reverse order: index 1 is "b", asked for last, and index 0 is "a". The callback
// given to prepare() therefore means that the load has ended, not that its model is now in use. A
// caller who needs to know that must ask loaded() or state().
TEST(WhisperManager, TheModelAskedForLastDecidesWhenLoadsOverlap)
{
    WhisperRig rig;
    int aDone = 0;
    rig.whisper->prepare("a", [&] { ++aDone; });
    rig.whisper->prepare("b");
    rig.engines.succeed(1);
    rig.engines.succeed(0); // a's slow load ends last
    EXPECT_EQ(rig.whisper->loaded(), "b") << "a load that was overtaken never replaces the newer choice";
    EXPECT_EQ(rig.whisper->state(), WState::ready("b"));
    EXPECT_EQ(aDone, 1) << "its caller still returns";
    EXPECT_EQ(rig.log.last(), "whisper: dropped a, no longer asked for");
}

// Unloading covers both situations: a model that is ready is let go, and a load that is still
// running loses its claim. The load itself is not stopped, so its engine still arrives later, here
// as index 1, and must not bring the model back.
TEST(WhisperManager, UnloadingReleasesTheModelAndDropsALoadInFlight)
{
    WhisperRig rig;
    rig.putOnDisk("m");
    rig.ready("m");
    rig.whisper->unload();
    EXPECT_EQ(rig.whisper->state(), WState::none());
    EXPECT_FALSE(rig.whisper->hasModel());
    rig.whisper->prepare("m");
    EXPECT_EQ(rig.whisper->state(), WState::loading("m")) << "loaded again from the folder, not downloaded";
    rig.whisper->unload();
    rig.engines.succeed(1);
    EXPECT_EQ(rig.whisper->state(), WState::none()) << "a load that ends after the unload is dropped";
    EXPECT_FALSE(rig.whisper->hasModel());
}

// The setting is handed over when a load starts. "a" was already in flight without a choice and
// keeps std::nullopt, and only "b" gets the new value. Changing the setting starts no load by
// itself, as the count of two shows.
TEST(WhisperManager, ComputeUnitsAreReadAtEachLoad)
{
    WhisperRig rig;
    rig.whisper->prepare("a");
    rig.whisper->setCompute(WhisperCompute::gpu());
    rig.whisper->prepare("b");
    ASSERT_EQ(rig.engines.loads.size(), 2);
    EXPECT_EQ(rig.engines.loads[0].compute, std::nullopt);
    EXPECT_EQ(rig.engines.loads[1].compute, WhisperCompute::gpu());
}

// The manager over this machine's own engines.
struct LocalWhisperRig {
    QTemporaryDir dir;
    LocalWhisperEngines engines;
    QStringList log;
    std::unique_ptr<Whisper> made;
    // The recogniser is a plain pointer to an object the test owns, so it must be declared before
    // the rig to outlive it. Null stands for a machine without one.
    explicit LocalWhisperRig(platform::SpeechRecognizer* recognizer = nullptr) : engines(recognizer)
    {
        Whisper::Env env;
        env.engines = &engines;
        env.folder = dir.path();
        env.log = [this](const QString& line) { log.append(line); };
        made = std::make_unique<Whisper>(env);
    }
};

TEST(WhisperManager, AWhisperModelTheMachineCannotHaveSaysSo)
{
    LocalWhisperRig rig;
    Whisper& whisper = *rig.made;
    const QStringList& log = rig.log;
    bool done = false;
    whisper.prepare("openai_whisper-base", [&] { done = true; });
    // The failure arrives through the event loop, which the test has to turn by hand. The bound of
    // 50 rounds makes a load that never ends fail the assertion below instead of hanging the test.
    for (int i = 0; i < 50 && !done; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(done) << "the load ends, it never stays downloading";
    EXPECT_EQ(whisper.state().kind, WhisperState::Kind::failed);
    EXPECT_TRUE(whisper.state().text.contains("no Whisper engine is installed")) << whisper.state().text.toStdString();
    // The first line tells of the start and the second of the failure. The assertion guards the
    // access to log[1].
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith("whisper: failed openai_whisper-base: no Whisper engine")) << log[1].toStdString();
}

// A recogniser whose load waits until the test lets it finish.
class HeldRecognizer final : public platform::SpeechRecognizer {
public:
    // Starts at zero, so load() blocks until the test releases it. That works only because the
    // load runs on another thread, or the test could never reach its release(). One release lets
    // one load through, and a second load would wait for good.
    std::binary_semaphore go{0};
    // Atomic, because the counters are raised off the test's thread and read on it.
    std::atomic<int> loads{0};
    std::atomic<int> recognitions{0};
    // Read inside load() without a lock, so it must be set before prepare() and left alone
    // afterwards. Empty means that the load succeeds.
    QString failure;
    QString language() const override { return "en"; }
    bool available() const override { return true; }
    bool load(QString* error) override
    {
        go.acquire();
        ++loads;
        if (failure.isEmpty())
            return true;
        *error = failure;
        return false;
    }
    std::optional<platform::Recognition> recognise(const QVector<float>&, QString*) override
    {
        ++recognitions;
        return platform::Recognition{"hello", -0.1};
    }
};

// Both outcomes share the same path up to the release: as long as the recogniser holds its load,
// there is no callback and the state stays "loading". After that the two part, and only the
// successful one goes on to transcribe.
TEST(WhisperManager, TheSystemRecogniserIsReadyOnlyOnceItsModelIsLoaded)
{
    for (const QString& failure : {QString(), QStringLiteral("the model is broken")}) {
        HeldRecognizer recognizer;
        recognizer.failure = failure;
        LocalWhisperRig rig(&recognizer);
        Whisper& whisper = *rig.made;
        const QStringList& log = rig.log;
        bool done = false;
        whisper.prepare(WhisperModel::local(), [&] { done = true; });
        // These rounds give a callback that comes too early the chance to show itself. They cannot
        // make the test flaky, since the load cannot end before the release.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(done) << "the load waits for the model";
        EXPECT_EQ(whisper.state(), WhisperState::loading(WhisperModel::local()));
        EXPECT_EQ(log, QStringList{"whisper: loading pocketsphinx-en-us"});
        // The checks above are expectations and not assertions, so this line is reached even when
        // one fails. Leaving earlier would keep the loading thread waiting with nothing to wake
        // it.
        recognizer.go.release();
        // Ten seconds is a limit, not a delay: the wait turns the event loop and returns as soon
        // as the callback has run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        EXPECT_EQ(recognizer.loads, 1);
        if (!failure.isEmpty()) {
            EXPECT_EQ(whisper.state(), WhisperState::failed(failure));
            EXPECT_EQ(log.last(), "whisper: failed pocketsphinx-en-us: the model is broken");
            continue;
        }
        EXPECT_EQ(whisper.state(), WhisperState::ready(WhisperModel::local()));
        EXPECT_EQ(log.last(), "whisper: ready pocketsphinx-en-us");
        std::optional<QString> heardText;
        whisper.transcribe(QVector<float>(8000, 0.1F), WhisperModel::local(), std::nullopt, false,
                           [&](const QString& t) { heardText = t; });
        // Unlike the scripted engine, this one answers later and through the event loop, so the
        // text has to be waited for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return heardText.has_value(); }, 10000));
        EXPECT_EQ(*heardText, "hello");
        EXPECT_EQ(recognizer.loads, 1) << "the question does not load it again";
        EXPECT_EQ(recognizer.recognitions, 1) << "one language: one pass";
    }
}

// ---------------------------------------------------------------------------------------------
// Transcription

TEST(WhisperTranscribe, QuickModeBoundsDecodingByTheClipsLength)
{
    struct Case {
        double seconds;
        bool quick;
        int sampleLength;
        int fallbacks;
        bool withoutTimestamps;
    };
    const Case cases[] = {
        {0.5, true, 22, 1, true},    {1.0, true, 28, 1, true},    {17.5, true, 224, 1, true},
        {17.0, true, 220, 1, true},  {20.0, true, 224, 1, true},  {30.0, true, 224, 1, true},
        {40.0, true, 224, 1, false}, {0.5, false, 224, 5, false}, {40.0, false, 224, 5, false},
    };
    for (const Case& c : cases) {
        // Lengths are counted in samples at 16 kHz, so 17.5 s is 280000 samples.
        const auto count = qsizetype(c.seconds * 16000);
        const WhisperOptions o = Whisper::optionsFor(count, std::nullopt, c.quick);
        EXPECT_EQ(o.sampleLength, c.sampleLength) << c.seconds << " s quick " << c.quick;
        EXPECT_EQ(o.temperatureFallbackCount, c.fallbacks) << c.seconds;
        EXPECT_EQ(o.withoutTimestamps, c.withoutTimestamps) << c.seconds;
        EXPECT_TRUE(o.detectLanguage);
        EXPECT_EQ(o.temperature, 0);
    }
    // Made from the defaults with only the detection switched on, and then compared as a whole, so
    // full decoding may not change another of the compared fields unnoticed.
    WhisperOptions fixed;
    fixed.detectLanguage = true;
    EXPECT_EQ(Whisper::optionsFor(16000, std::nullopt, false), fixed) << "full decoding keeps every default";
    const WhisperOptions forced = Whisper::optionsFor(16000, "de", false);
    EXPECT_FALSE(forced.detectLanguage);
    EXPECT_EQ(forced.language, "de");
}

// The answer is the language to decode again in, and none keeps the first pass. A language given
// by the caller settles it. A detected language the user does not speak leads to the user's first
// one, whatever the text looks like. One the user speaks, but not first, leads there only when the
// text is in Latin letters: "ni hao" is decoded again, 你好世界 is kept.
TEST(WhisperTranscribe, TheSecondPassDecision)
{
    struct Case {
        QStringList spoken;
        std::optional<QString> language; // given by the caller
        QString detected;
        QString text;
        std::optional<QString> again;
    };
    const Case cases[] = {
        {{"zh", "en"}, std::nullopt, "en", "hello there", "zh"},
        {{"zh", "en"}, std::nullopt, "en", "你好世界 ok", std::nullopt}, // CJK text: kept
        {{"en", "zh"}, std::nullopt, "ja", "こんにちは", "en"},          // not the user's: again in the first
        {{"en", "zh"}, std::nullopt, "zh", "你好世界", std::nullopt},
        {{"en", "zh"}, std::nullopt, "zh", "ni hao", "en"}, // the user's second language in Latin letters
        {{"en"}, std::nullopt, "en", "hello", std::nullopt},
        {{"en"}, std::nullopt, "fr", "bonjour", "en"},
        {{"en"}, QString("fr"), "fr", "bonjour", std::nullopt}, // a language given: never again
    };
    for (const Case& c : cases) {
        const QList<WhisperResult> results{heard(c.text, c.detected)};
        EXPECT_EQ(Whisper::secondPass(c.language, results, c.spoken), c.again)
            << c.spoken.join(",").toStdString() << " " << c.detected.toStdString() << " " << c.text.toStdString();
    }
    // The decision rests on a detected language and a text, so an empty list has to be handled
    // before either is read.
    EXPECT_EQ(Whisper::secondPass(std::nullopt, {}, {"zh", "en"}), std::nullopt) << "no results, no second pass";
}

TEST(WhisperTranscribe, TheSecondPassDecodesAgainAndItsTextWins)
{
    WhisperRig rig({"zh", "en"});
    const auto engine = rig.ready("m");
    // Each entry of the script serves one pass, in order: its results and then an optional error.
    // English text heard from a user whose first language is "zh" is what calls for the second
    // entry.
    engine->script.push_back({{heard("hello there", "en", {-0.2F})}, {}});
    engine->script.push_back({{heard("哈喽", "zh", {-0.4F, -0.6F})}, {}});
    EXPECT_EQ(rig.transcribe(8000, std::nullopt, true), "哈喽");
    ASSERT_EQ(engine->seen.size(), 2);
    EXPECT_TRUE(engine->seen[0].detectLanguage);
    EXPECT_EQ(engine->seen[0].language, std::nullopt);
    EXPECT_FALSE(engine->seen[1].detectLanguage);
    EXPECT_EQ(engine->seen[1].language, "zh");
    EXPECT_EQ(engine->seen[1].sampleLength, engine->seen[0].sampleLength) << "quick mode's values are kept";
    // 8000 samples are half a second, so the quick length is 16 + 6 = 22.
    EXPECT_EQ(engine->seen[1].sampleLength, 22);
    EXPECT_EQ(rig.whisper->lastLanguage(), "zh");
    // The mean of -0.4 and -0.6. With the first pass's -0.2 counted in, it would be -0.4.
    EXPECT_FLOAT_EQ(rig.whisper->lastConfidence(), -0.5F) << "the second pass's segments only";
}

TEST(WhisperTranscribe, AnEngineOfOneLanguageDecodesOnce)
{
    // The user speaks German first; the English-only engine would hear the same words again.
    WhisperRig rig({"de", "en"});
    const auto engine = rig.ready("m");
    // The list of what the engine can decode overrides the decision. By the user's languages
    // alone, an English result would be decoded again in "de", which this engine does not have.
    engine->decodes = {"en"};
    engine->script.push_back({{heard("hello there", "en")}, {}});
    EXPECT_EQ(rig.transcribe(8000, std::nullopt, true), "hello there");
    EXPECT_EQ(engine->seen.size(), 1);
    EXPECT_EQ(rig.whisper->lastLanguage(), "en");

    engine->decodes = {"en", "de"};
    // Cleared so that the count below covers this transcription only.
    engine->seen.clear();
    engine->script.push_back({{heard("hello there", "en")}, {}});
    engine->script.push_back({{heard("hallo", "de")}, {}});
    EXPECT_EQ(rig.transcribe(8000, std::nullopt, true), "hallo") << "an engine of two languages decodes again";
    EXPECT_EQ(engine->seen.size(), 2);
}

// Without the given "en" this would be decoded again in "zh", the user's first language. The
// single entry in the script is enough because there is no second pass.
TEST(WhisperTranscribe, ALanguageGivenMeansOnePassWithoutDetection)
{
    WhisperRig rig({"zh", "en"});
    const auto engine = rig.ready("m");
    engine->script.push_back({{heard("hello there", "en")}, {}});
    EXPECT_EQ(rig.transcribe(16000, "en", false), "hello there");
    ASSERT_EQ(engine->seen.size(), 1);
    EXPECT_FALSE(engine->seen[0].detectLanguage);
}

TEST(WhisperTranscribe, JoinsTrimsAndKeepsTheFigures)
{
    WhisperRig rig;
    const auto engine = rig.ready("m");
    // The pieces are joined with one blank and the outer blanks and line breaks go. The second
    // result's "de" asks for no second pass: the first result's "en" counts, and it is the user's
    // language.
    engine->script.push_back({{heard("  Hello", "en", {-0.2F, -0.4F}), heard("world. \n", "de", {-0.9F})}, {}});
    rig.now = 1000;
    std::optional<QString> got;
    // 54400 samples at 16 kHz are the 3.4 s in the log line. The clock does not move in between,
    // hence 0 ms.
    rig.whisper->transcribe(QVector<float>(54400, 0), "m", std::nullopt, false, [&](const QString& t) { got = t; });
    EXPECT_EQ(got, "Hello world.");
    EXPECT_EQ(rig.whisper->lastLanguage(), "en") << "the first result's language";
    // The mean is taken over the segments, not over the results: -1.5 / 3 = -0.5. Averaging each
    // result first would give (-0.3 - 0.9) / 2 = -0.6.
    EXPECT_FLOAT_EQ(rig.whisper->lastConfidence(), (-0.2F - 0.4F - 0.9F) / 3);
    EXPECT_EQ(rig.log.last(), "whisper: 2 words, en, 3.4 s of audio in 0 ms");
}

// Text in other scripts is measured in characters because it may have no blanks between words.
// Blanks are not counted, so "ok 한국어" is 2 + 3 = 5. In Latin text a run of blanks separates only
// once, and empty text counts as words.
TEST(WhisperTranscribe, TheLogLineCountsWordsOrCharacters)
{
    const std::pair<QString, QString> cases[] = {
        {"", "0 words"},
        {"one  two three", "3 words"},
        {"你好 世界", "4 characters"},
        {"ok 한국어", "5 characters"},
        {"カナ", "2 characters"},
    };
    for (const auto& [text, size] : cases)
        EXPECT_EQ(Whisper::sizeOf(text), size) << text.toStdString();
    // Three Latin letters are enough and two are not. Beside five Latin letters two Chinese
    // characters are tolerated and three are not, so the limit lies between 5 of 8 and 5 of 7.
    EXPECT_TRUE(Whisper::mostlyLatin("abc"));
    EXPECT_FALSE(Whisper::mostlyLatin("ab"));
    EXPECT_FALSE(Whisper::mostlyLatin("hello 你好世"));
    EXPECT_TRUE(Whisper::mostlyLatin("hello 你好"));
}

TEST(WhisperTranscribe, NothingHeardAndFailuresGiveTheEmptyText)
{
    WhisperRig rig;
    const auto engine = rig.ready("m");
    engine->script.push_back({{heard("first", "fr", {-0.3F})}, {}});
    engine->script.push_back({{heard("first", "en", {-0.3F})}, {}}); // second pass (fr is not the user's)
    ASSERT_EQ(rig.transcribe(16000, std::nullopt, false), "first");
    ASSERT_EQ(rig.whisper->lastLanguage(), "en");

    // No results and no error: the engine ran and heard nothing. This sets the confidence to 0 but
    // leaves the language, while a failure, tested next, leaves both.
    engine->script.push_back({{}, {}});
    EXPECT_EQ(rig.transcribe(16000, std::nullopt, false), "") << "no results";
    EXPECT_EQ(rig.whisper->lastLanguage(), "en") << "kept when there is no result";
    EXPECT_EQ(rig.whisper->lastConfidence(), 0);

    // Puts the confidence back to a value other than 0. After the empty result above it was 0, and
    // a failure that wrongly reset it could not be told apart.
    engine->script.push_back({{heard("first", "en", {-0.3F})}, {}});
    ASSERT_EQ(rig.transcribe(16000, std::nullopt, false), "first");
    engine->script.push_back({{}, QString("decoder crashed")});
    EXPECT_EQ(rig.transcribe(16000, std::nullopt, false), "");
    EXPECT_EQ(rig.log.last(), "whisper: transcribe failed: decoder crashed");
    EXPECT_FLOAT_EQ(rig.whisper->lastConfidence(), -0.3F) << "a failure leaves the figures";

    // The first pass succeeds in "fr" and only the second one fails. The language stays "en"
    // afterwards, so the figures of a first pass must not be stored while a second is still to
    // come.
    engine->script.push_back({{heard("bonjour", "fr")}, {}});
    engine->script.push_back({{}, QString("second pass died")});
    EXPECT_EQ(rig.transcribe(16000, std::nullopt, false), "") << "the first pass's text is not used";
    EXPECT_EQ(rig.log.last(), "whisper: transcribe failed: second pass died");
    EXPECT_EQ(rig.whisper->lastLanguage(), "en");
}

TEST(WhisperTranscribe, LoadsTheModelOnDemandAndGivesNothingWhenItFails)
{
    WhisperRig rig;
    std::optional<QString> got;
    // Called directly, because the callback runs only when succeed() ends the load, and `got` has
    // to be alive at that moment.
    rig.whisper->transcribe(QVector<float>(16000, 0), "m", "en", false, [&](const QString& t) { got = t; });
    ASSERT_EQ(rig.engines.loads.size(), 1) << "the model is loaded first";
    EXPECT_FALSE(got) << "waits for the load";
    const auto engine = rig.engines.succeed(0);
    EXPECT_EQ(got, "") << "an engine with an empty script heard nothing";
    ASSERT_EQ(engine->seen.size(), 1);

    // `got` already holds the empty text, so the added "!" is what proves that this callback ran,
    // and that it was given nothing.
    rig.whisper->transcribe(QVector<float>(16000, 0), "other", "en", false, [&](const QString& t) { got = t + "!"; });
    rig.engines.fail(1, "no such model");
    EXPECT_EQ(got, "!") << "the empty text when the model does not load";
    EXPECT_EQ(rig.log.last(), "whisper: failed other: no such model") << "only the load's line";
}

TEST(WhisperTranscribe, TheUsersLanguages)
{
    // Each locale is cut to its language in lower case, the order is kept and repeats are dropped,
    // so both Chinese entries become one "zh". English is added at the end when it is absent,
    // which also keeps the list from being empty. The order matters, since secondPass() goes back
    // to the first entry.
    EXPECT_EQ(Whisper::spokenFrom({"zh-Hans-CN", "en-CN", "zh-Hant-TW"}), (QStringList{"zh", "en"}));
    EXPECT_EQ(Whisper::spokenFrom({"de-DE", "fr"}), (QStringList{"de", "fr", "en"}));
    EXPECT_EQ(Whisper::spokenFrom({}), (QStringList{"en"}));
    EXPECT_EQ(Whisper::spokenFrom({"EN-us"}), (QStringList{"en"}));
}

// ---------------------------------------------------------------------------------------------
// Sound files

QByteArray wav(int rate, int channels, int bits, int format, const QByteArray& data)
{
    QByteArray b("RIFF");
    // WAV fields are little-endian, so the value is converted before its bytes are copied. The
    // order of the calls below is the layout of the header.
    auto u32 = [&b](quint32 v) {
        v = qToLittleEndian(v);
        b.append(reinterpret_cast<const char*>(&v), 4);
    };
    auto u16 = [&b](quint16 v) {
        v = qToLittleEndian(v);
        b.append(reinterpret_cast<const char*>(&v), 2);
    };
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    u32(quint32(36 + data.size()));
    b.append("WAVEfmt ");
    u32(16);
    u16(quint16(format));
    u16(quint16(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * bits / 8));
    u16(quint16(channels * bits / 8));
    u16(quint16(bits));
    b.append("data");
    u32(quint32(data.size()));
    return b + data;
}

TEST(WhisperSamples, AHeaderOutOfBoundsIsRefusedBeforeResampling)
{
    // A 1 Hz claim over a few bytes would become sixteen thousand samples for each frame.
    const QByteArray frames(200, '\1');
    QTemporaryDir dir;
    const struct {
        QByteArray bytes;
        QString why;
    } cases[] = {
        {wav(1, 1, 16, 1, frames), "a sample rate of 1 Hz, not between 4000 and 384000"},
        {wav(16000, 40000, 16, 1, QByteArray(80000 * 2, '\1')), "40000 channels, not between 1 and 32"},
        {wav(16000, 1, 12, 1, frames), "12-bit samples, not whole bytes"},
        {wav(16000, 1, 16, 2, frames), "encoding 2, not PCM"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // samplesOf() refuses with an empty result and tells the reason through the pointer, so
        // both are checked.
        QString why;
        EXPECT_TRUE(Whisper::samplesOf(c.bytes, &why).isEmpty()) << c.why.toStdString();
        EXPECT_EQ(why, c.why);
        const QString path = dir.filePath(QString::number(++n) + ".wav");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // Cleared so that reading from the file has to give the reason itself, and the one left
        // from the bytes cannot pass for it.
        why.clear();
        EXPECT_TRUE(Whisper::samples(path, &why).isEmpty()) << c.why.toStdString();
        EXPECT_EQ(why, c.why) << "the same from a file";
    }
    // A header that announces more than a reader takes is refused from the header alone.
    QByteArray huge = wav(16000, 1, 16, 1, QByteArray(64, '\1'));
    // The size of the data stands at byte 40, right after the "data" mark. 16000 samples of 2
    // bytes make 32000 bytes a second, so forty minutes are 76800000 bytes, while only 64 really
    // follow.
    qToLittleEndian<quint32>(quint32(32000) * 60 * 40, huge.data() + 40);
    const QString hugePath = dir.filePath("huge.wav");
    QFile f(hugePath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(huge);
    // The length is the announced data plus the 44 bytes of the header, so the file does hold as
    // much as its header says and is refused for its duration, not for being cut short.
    f.resize(qint64(32000) * 60 * 40 + 44); // sparse: forty minutes that read as silence
    f.close();
    QString why;
    EXPECT_TRUE(Whisper::samples(hugePath, &why).isEmpty());
    EXPECT_EQ(why, "40 minutes of sound, more than 30");
}

TEST(WhisperSamples, FilesBecomeSixteenKilohertzMono)
{
    // 1 s of 44.1 kHz stereo: left 0.5, right 0.25.
    QByteArray stereo;
    for (int i = 0; i < 44100; ++i) {
        // Full scale is 32768, so these are 0.5 and 0.25, and their mean is the 0.375 expected
        // below.
        const qint16 l = qToLittleEndian<qint16>(16384), r = qToLittleEndian<qint16>(8192);
        stereo.append(reinterpret_cast<const char*>(&l), 2).append(reinterpret_cast<const char*>(&r), 2);
    }
    const QVector<float> s = Whisper::samplesOf(wav(44100, 2, 16, 1, stereo));
    // One second stays one second: 44100 frames become 16000 samples.
    EXPECT_EQ(s.size(), 16000);
    ASSERT_FALSE(s.isEmpty());
    EXPECT_NEAR(s[0], 0.375, 1e-4) << "the channels mixed down";
    EXPECT_NEAR(s[15999], 0.375, 1e-4);

    QByteArray floats;
    for (const float f : {0.25F, -0.5F}) {
        floats.append(reinterpret_cast<const char*>(&f), 4);
    }
    // Already 16 kHz and mono, so nothing is mixed or resampled and the values can be compared
    // exactly.
    EXPECT_EQ(Whisper::samplesOf(wav(16000, 1, 32, 3, floats)), (QVector<float>{0.25F, -0.5F}));

    QTemporaryDir dir;
    // The reason is optional. These calls leave it out, and the same two files are read again
    // below with it.
    EXPECT_TRUE(Whisper::samples(dir.path() + "/missing.wav").isEmpty());
    QFile text(dir.path() + "/notes.wav");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not audio at all, only words");
    text.close();
    EXPECT_TRUE(Whisper::samples(text.fileName()).isEmpty());
    EXPECT_TRUE(Whisper::samplesOf(wav(16000, 1, 12, 1, QByteArray(30, '\1'))).isEmpty()) << "an odd width";
    EXPECT_TRUE(Whisper::samplesOf(wav(0, 1, 16, 1, QByteArray(30, '\1'))).isEmpty()) << "no sample rate";

    QString why;
    EXPECT_TRUE(Whisper::samples(dir.path() + "/missing.wav", &why).isEmpty());
    EXPECT_EQ(why, "no such file");
    EXPECT_TRUE(Whisper::samples(text.fileName(), &why).isEmpty());
    EXPECT_EQ(why, "not a WAV file");

    const QString written = dir.path() + "/tone.wav";
    QFile out(written);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // One second at 8 kHz, constant at -16384 / 32768 = -0.5. Resampling doubles the number of
    // samples, and values filled in between equal ones stay the same, so a sample well inside can
    // be checked closely.
    out.write(platform::Wav::mono16(8000, QVector<qint16>(8000, -16384)));
    out.close();
    const QVector<float> up = Whisper::samples(written);
    EXPECT_EQ(up.size(), 16000) << "8 kHz resampled up";
    EXPECT_NEAR(up[100], -0.5, 1e-4);
}

} // namespace
