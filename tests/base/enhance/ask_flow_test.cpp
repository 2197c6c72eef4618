// The quick ask about a capture against the real engine and the scripted fake claude: a typed
// question goes with the picture to the chat agent and its answer comes back cleaned; a failed
// run, one that ends without an answer, an engine that cannot start and a home without agents
// each say so; a blank question sends nothing; a closed ask ignores its late answer; the run is
// looked up under its own agent. A spoken question is said by flite into a WAV-file microphone,
// heard by the system's recogniser, sent after the pause and its answer read aloud.
#include "base/enhance/ask_flow.h"

#include "../agents/agent_test_support.h"
#include "../speech/heard_synth.h"
#include "../speech/helper_rig.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/agents/engine_launcher.h"
#include "base/enhance/ask_rules.h"
#include "base/speech/desktop_voice.h"
#include "base/speech/dictation.h"
#include "base/speech/local_whisper_engines.h"
#include "base/speech/synthesizer.h"
#include "base/speech/whisper.h"
#include "platform/defaults.h"
#include "platform/sim/file_microphone.h"
#include "platform/speech_output.h"
#include "platform/speech_synth.h"
#include "support/pictures.h"

#include <QMutex>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The longest a wait may last, not a fixed delay: the waits return as soon as their condition
// holds.
constexpr int askWaitMs = 30000;

// One ask over a data home of its own: the real engine, its launcher and the agent store, the
// fake claude on the PATH, and a window that only counts what it is asked to do.
struct AskRig {
    // Declared first because the paths below are built from it, in declaration order. It is also
    // destroyed last, so the folder outlives the launcher, the store and the engine that work in
    // it.
    QTemporaryDir dir;
    QString user = dir.filePath("user");
    QString data = user + "/.zephle";
    QString private_ = dir.filePath("private");
    QString script = dir.filePath("script");
    QString claudeArgs = dir.filePath("claude-args");
    std::optional<QString> root = support::engineRoot();
    QStringList logs;
    agenttest::Rig storeRig;
    // The store keeps a plain pointer to the launcher and the engine a reference to the store.
    // Members go in reverse order, so each user is gone before what it uses; keep these three in
    // this order.
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentEngine> engine;
    foundation::ManualClock clock{QDateTime::currentMSecsSinceEpoch()};
    // Drives the ask's polling when the test passes no scheduler of its own. Its time moves only
    // in advance(), so a test that neither advances it nor calls until() sees no poll.
    foundation::ManualScheduler manual{clock};
    std::unique_ptr<AskFlow> flow;
    int opened = 0, fits = 0, closed = 0;
    QList<QByteArray> pasted;
    QStringList copied;
    int chats = 0;

    // Builds the data home, then the launcher, store, engine and flow, each from the one before.
    // The callbacks capture this and read the members when called, so the rig must stay where it
    // was built.
    explicit AskRig(const QByteArray& scriptText, Voice* voice = nullptr, foundation::Scheduler* scheduler = nullptr,
                    std::optional<QString> engineRoot = support::engineRoot())
        : root(std::move(engineRoot))
    {
        QDir().mkpath(user + "/.local/bin");
        QDir().mkpath(data + "/agents");
        QDir().mkpath(private_);
        QFile::setPermissions(private_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::copy(support::fixture("/fake_claude/fake_claude"), user + "/.local/bin/claude");
        // Sets the execute bit whatever mode the copy arrived with; without it the fake could not
        // be run as a program.
        QFile::setPermissions(user + "/.local/bin/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        agenttest::write(script, scriptText);

        EngineLauncher::Deps l;
        l.root = root;
        l.environment = [this] {
            QProcessEnvironment e = agenttest::engineEnvironment(user, script, data);
            // Replaces the inherited search path: the rig's own bin folder comes first, so a
            // claude installed on the machine in a system folder is not picked instead of the
            // fake.
            e.insert("PATH", user + "/.local/bin:/usr/bin:/bin");
            e.insert("FAKE_CLAUDE_ARGS", claudeArgs);
            return e;
        };
        l.claudePath = [] { return std::optional<QString>(); };
        l.tempFolder = [this] { return std::optional<QString>(private_); };
        l.log = [this](const QString& line) { logs << line; };
        // The store is made after the launcher, but this looks it up only when a run ends, by
        // which time it exists. The refresh lets the flow find the finished run at its next poll.
        l.ended = [this] { store->refresh(); };
        launcher = std::make_unique<EngineLauncher>(std::move(l));

        // Starts from the shared store rig's deps and replaces what must be real here: the home
        // that the engine writes to, the engine root, the launcher and the process probe.
        AgentStore::Deps sd = storeRig.deps();
        sd.home = data + "/agents";
        sd.engineRoot = [this] { return root; };
        sd.launcher = launcher.get();
        // The engine's processes are real: the store asks /proc whether they live.
        sd.probe = {};
        store = std::make_unique<AgentStore>(sd);
        AgentEngine::Deps ed;
        ed.tempFolder = [this] { return std::optional<QString>(private_); };
        engine = std::make_unique<AgentEngine>(*store, ed);

        AskFlow::Deps d;
        d.voice = voice;
        d.scheduler = scheduler ? scheduler : &manual;
        d.ask = [this](const QByteArray& png, const QString& question, AskFlow::Started started) {
            // Read before asking and captured by value, so the run id is paired with the agent
            // chosen at that moment. With either the agent or the id missing, the flow gets
            // nullopt and reports that the ask did not start.
            const std::optional<QString> agent = engine->screenshotAgent();
            engine->ask(png, question, [agent, started](std::optional<QString> id) {
                started(id && agent ? std::optional(AskFlow::AskRun{*agent, *id}) : std::nullopt);
            });
        };
        // Shows the runs as of the store's last refresh; an unknown agent gives an empty list
        // rather than an error.
        d.runsOf = [this](const QString& agent) { return store->runs().value(agent); };
        d.markSeen = [this](const Run& run) { store->markSeen({run}); };
        d.paste = [this](const QByteArray& png) { pasted << png; };
        d.copy = [this](const QString& text) { copied << text; };
        d.openChat = [this] { ++chats; };
        d.appName = [] { return QStringLiteral("Zephle"); };
        d.log = [this](const QString& line) { logs << line; };
        flow = std::make_unique<AskFlow>(std::move(d));
        // These connections have no context object, so they last as long as the flow that sends
        // the signals. The counters are members of the rig, which outlives the flow.
        QObject::connect(flow.get(), &AskFlow::windowOpenRequested, [this](AskState*, platform::NsPoint) { ++opened; });
        QObject::connect(flow.get(), &AskFlow::windowFitRequested, [this] { ++fits; });
        QObject::connect(flow.get(), &AskFlow::windowCloseRequested, [this] { ++closed; });
    }
    ~AskRig()
    {
        // The flow goes first, so it no longer polls while the processes are being killed. Both
        // steps run before the members are destroyed, so no engine process is still writing when
        // the temporary folder is removed.
        flow.reset();
        agenttest::killProcessesOf(data);
    }

    // Turns the event loop, the ask's clock and the store's reads along until `done`.
    bool until(const std::function<bool()>& done, int ms = askWaitMs)
    {
        return QTest::qWaitFor(
            [&] {
                // Each turn moves the manual clock 100 ms, however little real time has passed,
                // and then refreshes the store. A poll fired by the advance therefore sees the
                // store as it was before this turn's refresh, while done() sees it fresh. Under a
                // real-time scheduler the advance does not move the ask, and the event loop inside
                // qWaitFor does.
                manual.advance(100);
                store->refresh();
                return done();
            },
            ms);
    }
    // Needs an open ask: state() is null once the ask is closed, so tests that close it wait on
    // the store or the run folders instead.
    AskState::Phase phase() const { return flow->state()->phase(); }
    // Reads the folders on disk rather than the store, so a run shows up without a refresh. An
    // agent without a runs folder gives an empty list.
    QStringList runs(const QString& agent = "chat") const
    {
        return QDir(data + "/agents/" + agent + "/runs").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    // A file that is missing or cannot be opened reads as an empty string, so compare with real
    // text to prove that it exists.
    QString runFile(const QString& id, const QString& name) const
    {
        QFile f(data + "/agents/chat/runs/" + id + "/" + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    bool ended() const { return phase() == AskState::Phase::answered || phase() == AskState::Phase::failed; }
};

const QByteArray capture = support::colourPng(40, 30, QColor(200, 40, 40));

} // namespace

TEST(AskRules, TheAnchorUnderTheCaptureAndAgainstTheEdges)
{
    // A 1440 × 900 screen whose free area leaves 25 points at the top for a panel bar.
    const platform::NsRect vis{0, 0, 1440, 875};
    // Heights grow upwards, so a capture at y 400 is anchored at 400 - 10 = 390. At y 150 with
    // height 100 its top is 250, giving 250 + 150 = 400. At y 100 with height 700 the sum would be
    // 950, which is held to 875 - 8 = 867. Sideways, 1300 is pulled back to 1012 and 2 is pushed
    // out to 8.
    struct Case {
        const char* name;
        platform::NsRect under;
        platform::NsPoint anchor;
    } cases[] = {
        {"room below: 10 points under the capture", {300, 400, 200, 100}, {300, 390}},
        {"150 points or less below: 150 above its top", {300, 150, 200, 100}, {300, 400}},
        {"and never above 8 points under the free area's top", {300, 100, 200, 700}, {300, 867}},
        {"near the right edge", {1300, 400, 100, 100}, {1440 - 428, 390}},
        {"near the left edge", {2, 400, 100, 100}, {8, 390}},
    };
    for (const Case& c : cases) {
        const platform::NsPoint got = AskRules::anchor(c.under, vis);
        EXPECT_EQ(got.x, c.anchor.x) << c.name;
        EXPECT_EQ(got.y, c.anchor.y) << c.name;
    }
}

TEST(AskRules, WordsAreCountedAtSpacesAlone)
{
    // A run of spaces parts two words just once, so the uneven gaps still give 3. A line break
    // parts nothing, which makes "two\nwords" a single word.
    const std::pair<QString, int> cases[]
        = {{"what is this", 3}, {"what   is    this", 3}, {"two\nwords", 1}, {"one", 1}, {"", 0}};
    for (const auto& [text, n] : cases)
        EXPECT_EQ(AskRules::words(text), n) << text.toStdString();
    EXPECT_EQ(AskRules::placeholder(true), QString::fromUtf8("Listening\u2026 (or type)"));
    EXPECT_EQ(AskRules::placeholder(false), QString::fromUtf8("Ask about this\u2026"));
    EXPECT_EQ(AskRules::hint("Pim"), QString::fromUtf8("Enter asks Pim \u00B7 Esc sends the capture instead"));
}

TEST(AskFlow, ATypedQuestionIsAnsweredByTheChatAgentAboutTheCapture)
{
    // The script plays the agent's reply: text pieces, line breaks and then the end of the run.
    // The end mark and the surplus line break are there to be cleaned away.
    AskRig rig("text Two **red** squares.[[END_CALL]]\nnl\nnl\nnl\nnl\ntext That is all.\nresult\n");
    rig.flow->show(capture, {100, 500}, false);
    ASSERT_TRUE(rig.flow->state());
    EXPECT_EQ(rig.opened, 1);
    EXPECT_EQ(rig.logs.last(), "ask box open");
    EXPECT_EQ(rig.flow->anchor().y, 500);

    rig.flow->state()->setQuestion("  what   is in   the picture \n");
    // Taken after the show and the edit, since either may already have asked for a fit; the check
    // below is then about send() alone.
    const int fitsBefore = rig.fits;
    rig.flow->send();
    EXPECT_EQ(rig.phase(), AskState::Phase::thinking);
    EXPECT_GT(rig.fits, fitsBefore) << "fitted to the waiting line";
    // Five, because the question is trimmed before it is counted. With only spaces parting words,
    // the line break after the last space would otherwise make a sixth.
    EXPECT_TRUE(rig.logs.contains("ask: 5 words")) << rig.logs.join('\n').toStdString();
    EXPECT_EQ(rig.flow->state()->question(), "  what   is in   the picture \n") << "kept as typed";

    ASSERT_TRUE(rig.until([&] { return rig.ended(); })) << rig.logs.join('\n').toStdString();
    EXPECT_EQ(rig.phase(), AskState::Phase::answered);
    EXPECT_EQ(rig.flow->state()->answer(), "Two **red** squares.\n\n\nThat is all.")
        << "the call's end mark gone, four line breaks made three";
    EXPECT_EQ(rig.flow->state()->runAgent(), "chat");
    const QStringList ids = rig.runs();
    // Asserted rather than expected, because first() on an empty list is not allowed.
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(rig.flow->state()->runID(), ids.first());
    EXPECT_EQ(rig.runFile(ids.first(), "input.md"), "what   is in   the picture") << "the trimmed question";
    EXPECT_TRUE(QFile::exists(rig.data + "/agents/chat/runs/" + ids.first() + "/seen")) << "marked seen";
    EXPECT_TRUE(QDir(rig.private_).isEmpty()) << "the capture's file went after the launch";

    // The actions: the answer copied, the chat opened (which closes), the capture sent instead.
    rig.flow->copyAnswer();
    // Compared while the ask is still open: sendCapture() below closes it, and the answer is read
    // from its state.
    EXPECT_EQ(rig.copied, QStringList{rig.flow->state()->answer()});
    rig.flow->sendCapture();
    EXPECT_FALSE(rig.flow->state());
    EXPECT_EQ(rig.closed, 1);
    EXPECT_EQ(rig.pasted, QList<QByteArray>{capture});
    rig.flow->sendCapture();
    EXPECT_EQ(rig.pasted.size(), 1) << "nothing open, nothing sent";
}

TEST(AskFlow, WhatTheAskSaysWhenNoAnswerComes)
{
    const QString notStarted
        = QString::fromUtf8("Zephle couldn't start Chat. See the log in Settings \u2192 Troubleshooting.");
    // A row with an empty answer expects a run that started and failed; a row with an answer
    // expects no run at all. The two flags choose which engine root the rig is given.
    struct Case {
        const char* name;
        QByteArray script;
        bool engine = true;
        bool agents = true;
        QString answer{}; // empty: the run's own error text
    } cases[] = {
        {"the run fails with its error output", "stderr the model is gone\nerror rate_limit Too many asks\n"},
        {"the engine cannot start", "result\n", false, true, notStarted},
        {"no agent at all", "result\n", true, false, notStarted},
    };
    for (const Case& c : cases) {
        // Declared before the rig so that the folder serving as the engine root stays until the
        // rig's destructor has run.
        QTemporaryDir empty;
        std::optional<QString> root = support::engineRoot();
        if (!c.engine)
            root = empty.path() + "/nowhere";
        // An engine root without agents of its own, over a data home without any.
        if (!c.agents) {
            QDir().mkpath(empty.path() + "/bare/bin");
            root = empty.path() + "/bare";
        }
        AskRig rig(c.script, nullptr, nullptr, root);
        rig.flow->show(capture, {0, 0}, false);
        rig.flow->state()->setQuestion("why");
        rig.flow->send();
        ASSERT_TRUE(rig.until([&] { return rig.ended(); })) << c.name;
        EXPECT_EQ(rig.phase(), AskState::Phase::failed) << c.name;
        if (c.answer.isEmpty()) {
            // Inside a TEST body plain Run would find the member function of testing::Test, so the
            // type has to be named from the global scope.
            const QList<::Run> runs = rig.store->runs().value("chat");
            ASSERT_EQ(runs.size(), 1) << c.name;
            ASSERT_TRUE(runs.first().errorText()) << c.name;
            EXPECT_EQ(rig.flow->state()->answer(), *runs.first().errorText()) << c.name;
            // A failed run stays unseen, unlike an answered one, even though its error was shown
            // in the ask.
            EXPECT_FALSE(QFile::exists(runs.first().dir + "/seen")) << c.name;
        } else {
            EXPECT_EQ(rig.flow->state()->answer(), c.answer) << c.name;
            EXPECT_TRUE(rig.runs().isEmpty()) << c.name;
        }
    }
}

TEST(AskFlow, ABlankQuestionSendsNothingAndAClosedAskIgnoresItsAnswer)
{
    // The sleep leaves time to close the ask after the run has started and before its answer
    // arrives.
    AskRig rig("sleep 1\ntext late\nresult\n");
    rig.flow->show(capture, {0, 0}, false);
    rig.flow->state()->setQuestion(" \n ");
    rig.flow->send();
    EXPECT_EQ(rig.phase(), AskState::Phase::asking);
    // Looks for the colon and space, because "ask box open" has been logged already and would
    // match a bare "ask".
    EXPECT_FALSE(rig.logs.join('\n').contains("ask: ")) << "nothing asked";

    rig.flow->state()->setQuestion("is this late");
    rig.flow->send();
    ASSERT_TRUE(rig.until([&] { return !rig.runs().isEmpty(); }));
    rig.flow->close();
    EXPECT_FALSE(rig.flow->state());
    EXPECT_EQ(rig.closed, 1);
    const QString id = rig.runs().first();
    // Waits on the store because the closed ask has no phase to read. Once the run is done, any
    // answer that could reach the ask exists.
    ASSERT_TRUE(rig.until([&] {
        const QList<::Run> runs = rig.store->runs().value("chat");
        return !runs.isEmpty() && runs.first().status == "done";
    }));
    // Gives a poll left running after the close five chances to find the finished run and mark it
    // seen.
    for (int i = 0; i < 5; ++i)
        rig.manual.advance(AskFlow::pollMs);
    EXPECT_FALSE(QFile::exists(rig.data + "/agents/chat/runs/" + id + "/seen")) << "the run is not marked seen";
    EXPECT_EQ(rig.runFile(id, "result.md").trimmed(), "late") << "the run went on";

    // A new ask while one is open closes the old one first.
    rig.flow->show(capture, {0, 0}, false);
    rig.flow->state()->setQuestion("first");
    rig.flow->show(capture, {5, 5}, false);
    ASSERT_TRUE(rig.flow->state());
    EXPECT_EQ(rig.flow->state()->question(), "") << "a fresh ask";
    EXPECT_EQ(rig.closed, 2) << "the old one closed first";
    // One for the show at the start of the test and two for the shows just above.
    EXPECT_EQ(rig.opened, 3);
}

TEST(AskFlow, TheRunIsLookedUpUnderItsOwnAgent)
{
    // Two agents' runs with the same id: the other agent's finished one is not the answer.
    agenttest::Rig r;
    // This test uses the store rig alone, without an engine, so it decides itself when a run's
    // files change and when the store rereads them.
    r.agent("chat");
    r.agent("scout");
    const QString id = "20261216-190000";
    r.run("scout", id, {{"input.md", "pull"}, {"status", "done"}, {"result.md", "theirs"}});
    const QString mine = r.run("chat", id, {{"input.md", "what"}, {"status", "working"}});
    std::unique_ptr<AgentStore> store = r.make();
    QList<QString> seen;
    AskFlow::Deps d;
    d.scheduler = &r.scheduler;
    // Reports the run before ask() has returned, so the flow also has to cope with an immediate
    // start, not just a later one.
    d.ask = [&](const QByteArray&, const QString&, AskFlow::Started started) { started(AskFlow::AskRun{"chat", id}); };
    d.runsOf = [&](const QString& agent) { return store->runs().value(agent); };
    d.markSeen = [&](const ::Run& run) { seen << run.dir; };
    AskFlow flow(std::move(d));
    flow.show(capture, {0, 0}, false);
    flow.state()->setQuestion("what");
    flow.send();
    // Three polls pass while the chat run is still working. A lookup by id alone could already
    // have taken scout's "theirs" as the answer.
    r.scheduler.advance(AskFlow::pollMs * 3);
    EXPECT_EQ(flow.state()->phase(), AskState::Phase::thinking) << "still working under its own agent";
    agenttest::write(mine + "/result.md", "mine");
    agenttest::write(mine + "/status", "done");
    // The flow reads runs through the store, so the new files count only after this refresh, and
    // the phase changes at the next poll.
    store->refresh();
    r.scheduler.advance(AskFlow::pollMs);
    EXPECT_EQ(flow.state()->phase(), AskState::Phase::answered);
    EXPECT_EQ(flow.state()->answer(), "mine");
    // The whole list is compared, so this also shows that the run was marked just once and scout's
    // run not at all.
    EXPECT_EQ(seen, QList<QString>{mine});
}

namespace {

// Nine plain lower-case words without punctuation, because the tests compare the recognised text
// with this exactly.
const QString spoken = "the quick brown fox jumps over the lazy dog";

// The app's voice over a WAV-file microphone playing the words at the pace they were said,
// followed by quiet, with the system's recogniser.
struct AskVoiceRig : speechtest::HelperRig {
    platform::Defaults defaults{"test", dir.filePath("defaults.json")};
    speechtest::HeardSynth synthEngine;
    Synthesizer synth{{&synthEngine, &audio, [this] { return std::optional<QString>(temp); }, {}}};
    LocalWhisperEngines engines;
    std::unique_ptr<Whisper> whisper;
    QVector<float> words = platform::sim::FileMicrophone::said(spoken, "flite:cmu_us_slt", 300);
    platform::sim::FileMicrophone mic{words, 128};
    std::unique_ptr<Dictation> dictation;
    std::unique_ptr<DesktopVoice> voice;
    QStringList log;
    QStringList speakingIDs;

    AskVoiceRig()
    {
        auto note = [this](const QString& line) { log << line; };
        Whisper::Env env;
        env.engines = &engines;
        env.folder = dir.filePath("whisper");
        env.spoken = QStringList{"en"};
        env.log = note;
        whisper = std::make_unique<Whisper>(env);
        Dictation::Deps dd;
        dd.mic = &mic;
        dd.whisper = whisper.get();
        dd.log = note;
        // The recogniser the app starts with: the system's own (pocketsphinx) over the recording.
        dd.loadChoice = [] { return std::optional<QString>(Dictation::defaultChoice()); };
        dd.storeChoice = [](const QString&) {};
        dictation = std::make_unique<Dictation>(dd);
        voice = std::make_unique<DesktopVoice>(DesktopVoice::Deps{
            &synth, kokoro.get(), &defaults, [this] { return dir.filePath("data"); }, note, dictation.get()});
        // Notes each change of what is being read, with "none" when the reading stops, so a test
        // can check the order afterwards.
        QObject::connect(voice.get(), &Voice::speakingChanged, voice.get(),
                         [this] { speakingIDs << voice->speakingID().value_or("none"); });
    }
};

} // namespace

TEST(AskFlow, ASpokenQuestionIsSentAfterThePauseAndItsAnswerReadAloud)
{
    // The voice and the scheduler are declared before the ask rig because the flow holds pointers
    // to both; the rig's destructor drops the flow while they still exist.
    AskVoiceRig v;
    // The recording plays at the pace of speech, so the pause after it must be measured in real
    // time. The manual clock leaps 100 ms a turn and could call a pause between two words.
    foundation::QtScheduler realTime;
    AskRig rig("text A red square.\nresult\n", v.voice.get(), &realTime);
    rig.flow->show(capture, {0, 0}, true);
    EXPECT_EQ(rig.logs.first(), "ask box open, listening");
    EXPECT_TRUE(v.voice->listening());
    EXPECT_EQ(rig.phase(), AskState::Phase::asking);

    ASSERT_TRUE(rig.until([&] { return rig.phase() != AskState::Phase::asking; })) << v.log.join('\n').toStdString();
    // Proves that the question was not sent in a gap between words: the microphone had played the
    // whole recording by then.
    EXPECT_GE(v.mic.position(), v.words.size()) << "listened to the end of the words";
    EXPECT_EQ(rig.flow->state()->question(), spoken);
    EXPECT_FALSE(v.voice->listening());
    ASSERT_TRUE(rig.until([&] { return rig.ended(); })) << rig.logs.join('\n').toStdString();
    ASSERT_EQ(rig.phase(), AskState::Phase::answered);
    const QString id = *rig.flow->state()->runID();
    EXPECT_EQ(rig.runFile(id, "input.md"), spoken) << "the engine got the words as heard";
    EXPECT_TRUE(rig.logs.contains("ask: 9 words"));

    // Read aloud under the run's id; closing stops that reading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.voice->speakingID() == id; }, askWaitMs));
    EXPECT_TRUE(rig.flow->readingAnswer());
    // A second wait, because the run's id may be announced as being read before the synthesizer
    // has been given the text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !v.synthEngine.said().isEmpty(); }, askWaitMs));
    EXPECT_EQ(v.synthEngine.said(), QStringList{"A red square."});
    rig.flow->close();
    EXPECT_EQ(v.voice->speakingID(), std::nullopt);
    // The first thing the voice read was this answer, so nothing was spoken while the question was
    // being heard.
    EXPECT_EQ(v.speakingIDs.first(), id);
}

TEST(AskFlow, DictationEndsWithTheAskAndQuietAloneNeverSends)
{
    AskVoiceRig v;
    // Replaces the spoken words with 48,000 zero samples, three seconds at 16,000 a second.
    v.mic.setSamples(QVector<float>(16000 * 3, 0.0F));
    foundation::QtScheduler realTime;
    AskRig rig("result\n", v.voice.get(), &realTime);
    rig.flow->show(capture, {0, 0}, true);
    // Three seconds of a quiet room: nothing was said, so the panel keeps listening.
    ASSERT_TRUE(rig.until([&] { return v.mic.position() >= 16000 * 3; }));
    // Waits in real time for longer than the pause that sends a spoken question. If quiet alone
    // could start that pause, the ask would have left the asking phase by now.
    QTest::qWait(int(AskFlow::silenceMs) + 300);
    EXPECT_TRUE(v.voice->listening());
    EXPECT_EQ(rig.phase(), AskState::Phase::asking);

    // A typed question sends, and the dictation ends with its text discarded.
    rig.flow->state()->setQuestion("typed instead");
    rig.flow->send();
    EXPECT_EQ(rig.phase(), AskState::Phase::thinking);
    EXPECT_FALSE(v.mic.running());
    // The microphone stops at once, but the dictation may still be finishing, so its end is waited
    // for. Checking the question after that shows that late recognised text did not replace the
    // typed one.
    ASSERT_TRUE(rig.until([&] { return !v.voice->listening(); }));
    EXPECT_EQ(rig.flow->state()->question(), "typed instead");
}
