// A live session against the real engine and the fake agent, and against scripted engines for
// the protocol's corners: turns, streamed pieces, errors, ends and the engine's death.
#include "base/live/live_session.h"
#include "support/test_paths.h"

#include "../agents/agent_test_support.h"
#include "base/agents/agent_store.h"
#include "base/conversation/turn_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString engineRoot = support::engineRoot();
// Each rig copies this program into its own home under the name claude, where the rig's PATH finds
// it.
const QString fakeClaude = support::fixture("/fake_claude/fake_claude");

// One call of finished() as a value, so a test can compare a whole list of them at once. A session
// of nullopt means none was reported, which is not the same as an empty id.
struct Finished {
    QString turn;
    std::optional<QString> session;
    bool ok;
    bool operator==(const Finished&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Finished. Without it a failed comparison would print raw bytes.
void PrintTo(const Finished& f, std::ostream* os)
{
    *os << "(" << f.turn.toStdString() << ", " << f.session.value_or("<none>").toStdString() << ", "
        << (f.ok ? "ok" : "failed") << ")";
}

// The owner: records what the session hands it, in order.
struct Owner final : QObject, LiveSessionDelegate {
    QList<std::pair<QString, QString>> spoken; // (piece, turn)
    QList<Finished> ended;
    // Two separate lists can't show how pieces and ends interleave; this one keeps both kinds of
    // call in the order they came.
    QStringList order; // "spoke <turn>" and "finished <turn>"
    void spoke(const QString& sentence, const QString& turn) override
    {
        spoken.append({sentence, turn});
        order << "spoke " + turn;
    }
    void finished(const QString& turn, const std::optional<QString>& sessionID, bool ok) override
    {
        ended.append({turn, sessionID, ok});
        order << "finished " + turn;
    }
    // Filters by turn and keeps the order of arrival, so a piece reported under the wrong turn
    // shows up as missing here.
    QStringList piecesOf(const QString& turn) const
    {
        QStringList out;
        for (const auto& [piece, t] : spoken)
            if (t == turn)
                out << piece;
        return out;
    }
};

// A user home with the fake claude and a data home; the session's engine is the real one
// unless a test writes a scripted engine.
struct LiveSessionRig {
    // Declared first and so destroyed last: the folder is still there while the destructor ends
    // the processes that work in it.
    QTemporaryDir dir;
    QProcessEnvironment env;
    // nullopt plays an installation without an engine. The session asks for this through deps(),
    // so a change must come before start().
    std::optional<QString> root = engineRoot;
    QStringList logs;

    QString home() const { return dir.path() + "/home"; }
    QString dataHome() const { return home() + "/.zephle"; }
    QString temp() const { return dir.path() + "/tmp"; }
    // The id of a turn is also the name of its run's folder, which lets a test go from a reported
    // turn to the files on disk.
    QString runDir(const QString& id) const { return dataHome() + "/agents/chat/runs/" + id; }

    LiveSessionRig()
    {
        QDir().mkpath(home() + "/.local/bin");
        QDir().mkpath(dataHome() + "/agents");
        QDir().mkpath(temp());
        QFile::setPermissions(temp(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::copy(fakeClaude, home() + "/.local/bin/claude");
        // The copy must be executable by its owner, or the search along PATH would pass it over.
        QFile::setPermissions(home() + "/.local/bin/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = agenttest::engineEnvironment(home(), dir.path() + "/script", dataHome());
        // The rig's own folder stands first, so the fake is found before a claude that may be
        // installed in /usr/bin.
        env.insert("PATH", home() + "/.local/bin:/usr/bin:/bin");
        env.insert("FAKE_CLAUDE_ARGS", dir.path() + "/claude-args");
    }
    // Runs even when a failed ASSERT leaves a test early, before the session was closed, so no
    // engine or agent is left behind.
    ~LiveSessionRig() { agenttest::killProcessesOf(dataHome()); }

    // The path is the one the constructor put into the environment, so the fake agent plays what
    // is written here.
    void script(const QByteArray& text) { agenttest::write(dir.path() + "/script", text); }
    // An engine of our own at a root of its own: a shell script standing for the program.
    void engine(const QByteArray& body)
    {
        const QString program = dir.path() + "/engine/bin/zephle";
        // The first command of the script writes each argument on a line of its own, since printf
        // repeats its format for each one. It comes before the body, so the arguments are on disk
        // even if the body blocks or exits.
        agenttest::write(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$ENGINE_ARGS\"\n" + body);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The session looks for bin/zephle below the root, so pointing the root here swaps the
        // engine. Call this before start().
        root = dir.path() + "/engine";
        env.insert("ENGINE_ARGS", dir.path() + "/engine-args");
    }
    // Gives an empty list when no scripted engine has run yet. Empty arguments are dropped, so
    // positions count only the others.
    QStringList engineArgs() const
    {
        QFile f(dir.path() + "/engine-args");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }

    // The functions capture the rig and read root and env when they are called, not now. The rig
    // must therefore outlive each session started from it, which is why tests close their session
    // and wait for its end.
    LiveSession::Deps deps()
    {
        LiveSession::Deps d;
        d.root = [this] { return root; };
        d.environment = [this] { return env; };
        d.tempFolder = [this] { return std::optional<QString>(temp()); };
        d.log = [this](const QString& line) { logs << line; };
        return d;
    }
    std::shared_ptr<LiveSession> start(Owner& owner, LiveSession::Options o = {})
    {
        // An empty kind or prompt means the test doesn't care; a fixed value goes in so that the
        // session gets usable options.
        if (o.kind.isEmpty())
            o.kind = "voice";
        if (o.prompt.isEmpty())
            o.prompt = "Talk by voice.";
        // The owner goes in twice, as the delegate that is called and as the QObject whose
        // destruction silences those calls.
        return LiveSession::start(o, &owner, &owner, deps());
    }
};

// Runs the event loop while it waits, which a plain sleep would not: process output and ends
// arrive through that loop. Gives false once the time is up, so the result has to be checked.
bool waitFor(const std::function<bool()>& done, int ms = 20000) { return QTest::qWaitFor(done, ms); }

// Closes a session and waits for its process to end, so nothing of it outlives the test.
void closeAndWait(const std::shared_ptr<LiveSession>& session)
{
    // close() only asks for the end; the session counts as alive until its process is gone.
    // Returning earlier would let a late log line reach a rig that no longer exists.
    session->close();
    EXPECT_TRUE(waitFor([&] { return !session->alive(); }));
}

// A missing file reads as empty, so a test can poll for content before the file has been created.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The statuses of the data home's "chat" runs.
QStringList statuses(const LiveSessionRig& rig)
{
    QStringList out;
    const QDir runs(rig.dataHome() + "/agents/chat/runs");
    // A run without a status file adds an empty entry instead of being skipped. Comparing with a
    // list of one status thus also proves that there is exactly one run.
    for (const QString& id : runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        out << QString::fromUtf8(readFile(runs.filePath(id) + "/status"));
    return out;
}

// The runs of "chat" as a store over the rig's data home lists them.
QList<::Run> storedChatRuns(const LiveSessionRig& rig)
{
    agenttest::Rig store;
    auto deps = store.deps();
    // The agenttest rig only lends its other dependencies; the home is replaced so that the store
    // reads the runs this rig's engine wrote.
    deps.home = rig.dataHome() + "/agents";
    deps.engineRoot = [] { return std::optional<QString>(engineRoot); };
    AgentStore s(deps);
    s.refresh();
    return s.runs().value("chat");
}

// The first text ends in a blank, so its sentence can be spoken as soon as it arrives. "How are
// you?" has nothing after its mark and waits for the end of the turn.
const QByteArray kAnswer = "session sess-live\ntext Hello there. \ntext How are you?\nresult\n";

TEST(LiveSession, Arguments)
{
    using O = LiveSession::Options;
    // The options stand in the order kind, prompt, model, effort, resume, fillers. The prompt and
    // the fillers flag leave no trace in the expected arguments; what the engine is given instead
    // is the path of the context file.
    struct Case {
        const char* name;
        O options;
        QStringList tail;
    } cases[] = {
        {"nothing chosen", O{"voice", "", std::nullopt, std::nullopt, std::nullopt, true}, {}},
        {"model, effort, resume",
         O{"phone", "", "opus", "high", "sess-1", false},
         {"--model", "opus", "--effort", "high", "--resume", "sess-1"}},
        {"haiku thinks at one speed",
         O{"voice", "", "claude-haiku-4-5", "high", std::nullopt, true},
         {"--model", "claude-haiku-4-5"}},
        {"an effort without a model", O{"telegram", "", std::nullopt, "low", std::nullopt, false}, {"--effort", "low"}},
    };
    // The head is the same for each row apart from the kind; the tail holds only what was chosen,
    // in the order model, effort, resume. For the haiku model the chosen "high" is left out.
    for (const Case& c : cases)
        EXPECT_EQ(LiveSession::arguments(c.options, "/run/ctx.md"),
                  QStringList({"live", "chat", "--context", "/run/ctx.md", "--kind", c.options.kind}) + c.tail)
            << c.name;
}

// Follows one process through two turns and its end, then starts another session from the reported
// id. The same question is checked from three sides: what the owner was told, what the store lists
// and what stays on disk.
TEST(LiveSession, SeveralTurnsOverTheRealEngineEachARunInTheStore)
{
    LiveSessionRig rig;
    rig.script(kAnswer);
    Owner owner;
    LiveSession::Options o{"voice", "You're talking by voice.", "sonnet", "low", std::nullopt, true};
    auto session = rig.start(owner, o);
    ASSERT_TRUE(session->alive());
    EXPECT_EQ(rig.logs, QStringList{"voice session started (sonnet)"});
    const QString context = session->contextFile();
    EXPECT_TRUE(context.startsWith(rig.temp() + "/zephle-voice-")) << context.toStdString();
    EXPECT_TRUE(context.endsWith(".md"));
    // Neither the group nor others may read the context file.
    EXPECT_EQ(QFileInfo(context).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    session->send("What's the weather?", "en", "Apple");
    ASSERT_TRUE(waitFor([&] { return owner.ended.size() == 1; }));
    const QString first = owner.ended.at(0).turn;
    // The engine picks the turn's id, so it is taken from the report itself and only the other two
    // values are really compared.
    EXPECT_EQ(owner.ended.at(0), (Finished{first, QString("sess-live"), true}));
    EXPECT_EQ(owner.piecesOf(first), (QStringList{"Hello there.", "How are you?"}));

    session->send("And tomorrow?", "en", "Apple", QString("Short, please."));
    ASSERT_TRUE(waitFor([&] { return owner.ended.size() == 2; }));
    const QString second = owner.ended.at(1).turn;
    // The process is the same for both turns, but each needs an id of its own, as the id names the
    // run.
    EXPECT_NE(second, first);
    EXPECT_TRUE(owner.ended.at(1).ok);

    // Each turn is a finished run of "chat" that the store lists and the channel panes show.
    const QList<::Run> runs = storedChatRuns(rig);
    QStringList listed;
    for (const ::Run& r : runs)
        listed << r.id;
    // Looks for both ids without relying on the order in which the store lists its runs.
    EXPECT_TRUE(listed.contains(first) && listed.contains(second)) << listed.join(' ').toStdString();
    for (const ::Run& r : runs) {
        if (r.id != first)
            continue;
        EXPECT_EQ(r.status, "done");
        EXPECT_EQ(TurnText::read(r).meta, "What's the weather? · voice mode");
    }

    session->close();
    ASSERT_TRUE(waitFor([&] { return !session->alive(); }));
    // Two ends for two turns: the close found no turn open, so there was nothing to fail.
    EXPECT_EQ(owner.ended.size(), 2) << "a close between turns reports nothing";
    EXPECT_EQ(rig.logs.last(), "voice session ended");
    // The context file goes with the session; this can only be checked once the process has ended.
    EXPECT_FALSE(QFileInfo::exists(context));
    // A new session resumes the conversation the engine reported.
    Owner next;
    // Passes on the id from the last report. No turn is sent to the second session: the log line
    // alone shows that the id was taken up.
    o.resume = owner.ended.last().session;
    auto resumed = rig.start(next, o);
    EXPECT_EQ(rig.logs.last(), "voice session started (sonnet, resumed)");
    closeAndWait(resumed);
}

TEST(LiveSession, ATurnSentDuringAnAnswerIsAnsweredAfterItUnderItsOwnTurn)
{
    LiveSessionRig rig;
    // The pause keeps the first answer open for half a second after its first piece, which is the
    // window in which the second turn is sent.
    rig.script("text One. \nsleep 0.5\ntext Two. \nresult\n");
    Owner owner;
    auto session = rig.start(owner);
    session->send("first", "en", "Apple");
    // Hearing a piece proves that the first answer has begun; sending earlier would only test two
    // turns queued in a row.
    ASSERT_TRUE(waitFor([&] { return !owner.spoken.isEmpty(); }));
    session->send("second", "en", "Apple");
    ASSERT_TRUE(waitFor([&] { return owner.ended.size() == 2; }));
    const QString a = owner.ended.at(0).turn, b = owner.ended.at(1).turn;
    EXPECT_NE(a, b);
    // All of the first turn, its end included, has to come before the first piece of the second.
    // The fake plays its script once per turn, so both give the same two pieces.
    EXPECT_EQ(owner.order,
              (QStringList{"spoke " + a, "spoke " + a, "finished " + a, "spoke " + b, "spoke " + b, "finished " + b}));
    EXPECT_EQ(owner.piecesOf(b), (QStringList{"One.", "Two."}));
    closeAndWait(session);
}

TEST(LiveSession, AnErrorResultFailsTheTurnOnceAndTheEndAddsNothing)
{
    LiveSessionRig rig;
    // The session is named before the error, so the failed turn still reports an id from which the
    // conversation can go on.
    rig.script("session sess-err\ntext Almost \nerror rate_limit You have hit your rate limit.\n");
    Owner owner;
    auto session = rig.start(owner);
    session->send("hello", "en", "Apple");
    ASSERT_TRUE(waitFor([&] { return owner.ended.size() == 1; }));
    EXPECT_FALSE(owner.ended.at(0).ok);
    EXPECT_EQ(owner.ended.at(0).session, "sess-err");
    EXPECT_FALSE(owner.ended.at(0).turn.isEmpty());
    session->close();
    ASSERT_TRUE(waitFor([&] { return !session->alive(); }));
    // Gives the event loop a little longer after the end, so that a second report, if there were
    // one, would arrive before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(owner.ended.size(), 1) << "one failure, reported once";
    EXPECT_FALSE(rig.logs.contains("voice session ended mid-turn: turn failed"));
}

TEST(LiveSession, EndOfInputMidTurnFailsThatTurn)
{
    LiveSessionRig rig;
    // The finished sentence gives the test a piece, and with it the turn's id; then the script
    // hangs, so the turn can't end by itself.
    rig.script("text Thinking hard. \nhang\n");
    Owner owner;
    auto session = rig.start(owner);
    session->send("a long one", "en", "Apple");
    ASSERT_TRUE(waitFor([&] { return !owner.spoken.isEmpty(); }));
    const QString turn = owner.spoken.first().second;
    session->close();
    ASSERT_TRUE(waitFor([&] { return !session->alive(); }));
    ASSERT_EQ(owner.ended.size(), 1);
    // No result came before the close, so there is no session id to report, unlike after an error
    // result.
    EXPECT_EQ(owner.ended.at(0), (Finished{turn, std::nullopt, false}));
    // The first line, about the start, is skipped. The end of the process is logged before the
    // turn it cut short.
    EXPECT_EQ(rig.logs.mid(1), (QStringList{"voice session ended", "voice session ended mid-turn: turn failed"}));
    // The engine was alive to see its input end and could mark the run itself. Compare the killed
    // engine, whose run the store reads as "died".
    EXPECT_EQ(readFile(rig.runDir(turn) + "/status"), "interrupted");
}

TEST(LiveSession, AnEngineThatDiesNeverTakesTheAppWithIt)
{
    LiveSessionRig rig;
    rig.script("text Thinking hard. \nhang\n");
    Owner owner;
    auto session = rig.start(owner);
    session->send("first", "en", "Apple");
    ASSERT_TRUE(waitFor([&] { return !owner.spoken.isEmpty(); }));
    // Taken now, because after the kill no further turn gets an id and both reports below are
    // expected under this one.
    const QString turn = owner.spoken.first().second;
    ::kill(pid_t(session->processId()), SIGKILL);
    ::usleep(100'000);
    // Written before the end is seen: the pipe refuses it, no SIGPIPE ends this process.
    session->send("second", "en", "Apple");
    session->send("third", "en", "Apple");
    // The sleep ran no event loop; this wait does, and in it the session learns that its engine is
    // gone.
    ASSERT_TRUE(waitFor([&] { return !session->alive(); }));
    // Three turns were sent but only one failure is reported: the two written to the dead engine
    // never began, and the end covers them together with the open turn.
    ASSERT_EQ(owner.ended.size(), 1);
    EXPECT_EQ(owner.ended.at(0), (Finished{turn, std::nullopt, false}));

    // Once the end is known, a turn fails at once, but never from inside send().
    session->send("fourth", "en", "Apple");
    // No event loop has run since send(), so a report counted here would have come from inside
    // that call and could surprise a caller in the middle of its own work.
    EXPECT_EQ(owner.ended.size(), 1);
    ASSERT_TRUE(waitFor([&] { return owner.ended.size() == 2; }));
    // The fourth turn never reached an engine and has no id of its own; the report carries the
    // last one known.
    EXPECT_EQ(owner.ended.at(1), (Finished{turn, std::nullopt, false}));
    EXPECT_EQ(rig.logs.last(), "live session not running: turn failed");

    // Its agent went with it, and the store reads the turn its dead process left as failed.
    EXPECT_TRUE(waitFor([&] { return agenttest::processesOf(rig.dataHome(), "/.local/bin/claude").isEmpty(); }))
        << "the agent outlived its engine";
    const QList<::Run> runs = storedChatRuns(rig);
    // Only the first turn left a run, which shows that none of the later ones was started.
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().status, "died");
}

TEST(LiveSession, ItsEngineEndsWithAKilledAppAndMarksTheTurnInterrupted)
{
    // Run again as a child of this test, the child plays the app: a session with a turn under
    // way, until it is killed with kill -9, which no code of it can answer.
    constexpr char role[] = "ZEPHLE_TEST_SESSION_OWNER";
    // The variable does two jobs: being set makes this process the child, and its value is the
    // folder of the parent's rig. The child builds no rig of its own, as it has to work in the
    // parent's folder.
    if (const QString dir = qEnvironmentVariable(role); !dir.isEmpty()) {
        LiveSession::Deps d;
        d.root = [] { return std::optional<QString>(engineRoot); };
        // The parent already put the rig's whole environment on this process, so the system
        // environment is the right one to hand on.
        d.environment = [] { return QProcessEnvironment::systemEnvironment(); };
        d.tempFolder = [dir] { return std::optional<QString>(dir + "/tmp"); };
        d.log = [](const QString&) {};
        Owner owner;
        auto session = LiveSession::start({"voice", "Talk by voice."}, &owner, &owner, d);
        session->send("Tell me a long story", "en", "Apple");
        // Left on disk for the parent, which has no other way to learn the id of a grandchild
        // process.
        agenttest::write(dir + "/engine.pid", QByteArray::number(session->processId()));
        // Keeps the event loop going so the turn can proceed until the parent kills this process.
        // The limit of two minutes ends a child whose parent failed first.
        QTest::qWait(120000);
        return;
    }
    LiveSessionRig rig;
    rig.script("text Once upon a time\nhang\n");
    QProcess app;
    QProcessEnvironment env = rig.env;
    env.insert(QString::fromLatin1(role), rig.dir.path());
    app.setProcessEnvironment(env);
    // Starts this same test program with only this test selected. The filter repeats the test's
    // name, so renaming the test means changing it here too.
    app.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=LiveSession.ItsEngineEndsWithAKilledAppAndMarksTheTurnInterrupted"});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return statuses(rig) == QStringList{"working"}; }));
    const qint64 engine = readFile(rig.dir.path() + "/engine.pid").toLongLong();
    // A missing or empty file converts to 0, which fails here.
    ASSERT_GT(engine, 0);
    const QString id = QDir(rig.dataHome() + "/agents/chat/runs").entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    // A status of "working" comes before the agent has said anything; waiting for its text makes
    // sure that engine and agent are both in the middle of the turn.
    ASSERT_TRUE(waitFor([&] { return readFile(rig.runDir(id) + "/events.jsonl").contains("Once upon a time"); }));

    ::kill(pid_t(app.processId()), SIGKILL);
    // Also collects the killed child, so it doesn't linger as a zombie.
    ASSERT_TRUE(app.waitForFinished(10000));
    // The engine hears of it (its input ends, and the system sends it SIGTERM): it marks its
    // turn and ends its agent.
    EXPECT_TRUE(waitFor([&] { return agenttest::processesOf(rig.dataHome()).isEmpty(); }))
        << "still running after the app was killed";
    // Exactly one run, marked by the engine after its app had gone.
    EXPECT_EQ(statuses(rig), QStringList{"interrupted"});
}

TEST(LiveSession, FillersWhileAToolRunsInTheHeardLanguage)
{
    for (const bool fillers : {true, false}) {
        LiveSessionRig rig;
        // "Moment mal, " has no sentence mark, so without a tool it would wait for more text. Two
        // tools follow: the first gets the phrase for weather, the second only the general one for
        // a second filler, although it is a web search.
        rig.script("text Moment mal, \ntool mcp__zephle__weather {\"city\":\"Oslo\"}\ntool-result Rain.\n"
                   "tool WebSearch {\"query\":\"rain\"}\ntext Es regnet.\nresult\n");
        Owner owner;
        LiveSession::Options o{"voice", "Talk.", std::nullopt, std::nullopt, std::nullopt, fillers};
        auto session = rig.start(owner, o);
        session->send("Wie ist das Wetter?", "de", "Apple");
        ASSERT_TRUE(waitFor([&] { return owner.ended.size() == 1; }));
        const QString turn = owner.ended.at(0).turn;
        QStringList want{"Moment mal,"}; // the pending text goes out before the tool's silence
        if (fillers)
            want << "Ich schaue aufs Wetter."
                 << "Bin noch dran.";
        want << "Es regnet.";
        // With the fillers off the answer's own text has to come out the same, the early "Moment
        // mal," included.
        EXPECT_EQ(owner.piecesOf(turn), want) << fillers;
        EXPECT_EQ(session->heardLanguage(), "de");
        closeAndWait(session);
    }
}

// start() gives a session even when no engine could be run, so callers deal with one kind of
// failure: a session that isn't alive and fails its turns.
TEST(LiveSession, ASessionThatCannotStart)
{
    struct Case {
        const char* name;
        std::optional<QString> root;
        const char* log;
    } cases[] = {
        {"no engine root", std::nullopt, "voice session failed to start: no engine root"},
        {"no program at the root", QString("/nonexistent/zephle-root"), "voice session failed to start: "},
    };
    for (const Case& c : cases) {
        LiveSessionRig rig;
        rig.root = c.root;
        Owner owner;
        auto session = rig.start(owner);
        EXPECT_FALSE(session->alive()) << c.name;
        ASSERT_EQ(rig.logs.size(), 1) << c.name;
        // Only the beginning is compared, since the second row leaves open which reason follows
        // the colon.
        EXPECT_TRUE(rig.logs.at(0).startsWith(c.log)) << rig.logs.at(0).toStdString();
        EXPECT_FALSE(QFileInfo::exists(session->contextFile())) << c.name;
        session->close(); // nothing to close
        session->send("hello", "fr", "Apple");
        EXPECT_TRUE(owner.ended.isEmpty()) << "never from inside send()";
        ASSERT_TRUE(waitFor([&] { return owner.ended.size() == 1; })) << c.name;
        // No turn ever began, so the id is empty, and the failure comes later through the event
        // loop.
        EXPECT_EQ(owner.ended.at(0), (Finished{"", std::nullopt, false}));
        // The language is remembered from send() even though the turn itself failed.
        EXPECT_EQ(session->heardLanguage(), "fr");
    }
}

TEST(LiveSession, ProtocolCornersFromAScriptedEngine)
{
    // The %s is a place for say() to fill, not a directive for printf: it is replaced before the
    // shell sees the text.
    const QByteArray delta
        = R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"%s"}}})";
    // The text ends up inside a single-quoted printf format in a shell script, so it must hold no
    // single quote, percent sign or backslash, nor a double quote that would end the JSON string.
    auto say = [&](const QByteArray& text) { return "printf '" + QByteArray(delta).replace("%s", text) + "\\n'\n"; };
    // Turns count from the event that names them, so "Early " and "Stray. " are dropped. An error
    // result reports a failure at once and the later done reports again, hence two ends for one
    // turn. In the last row the octal bytes 344 275 and, after a pause, 240 make up one character,
    // so decoding each read by itself would spoil it; the emoji is split the same way, 360 237 and
    // 230 200.
    struct Case {
        const char* name;
        QByteArray engine; // after the first turn line has been read
        QList<Finished> ended;
        QList<std::pair<QString, QString>> spoken;
    } cases[] = {
        {"turn and done in one event",
         say("Early ") + "printf '{\"type\":\"zephle\",\"turn\":\"t1\",\"done\":\"t1\"}\\n'\n",
         {{"t1", std::nullopt, true}},
         {}},
        {"a result without a session clears it",
         "printf '{\"type\":\"zephle\",\"turn\":\"t1\"}\\n{\"type\":\"result\",\"session_id\":\"S\"}\\n'\n"
         "printf '{\"type\":\"zephle\",\"done\":\"t1\"}\\n{\"type\":\"zephle\",\"turn\":\"t2\"}\\n'\n"
         "printf '{\"type\":\"result\",\"is_error\":false}\\n{\"type\":\"zephle\",\"done\":\"t2\"}\\n'\n",
         {{"t1", QString("S"), true}, {"t2", std::nullopt, true}},
         {}},
        {"an error result and a late done both count",
         "printf "
         "'{\"type\":\"zephle\",\"turn\":\"t1\"}\\n{\"type\":\"result\",\"session_id\":\"S\",\"is_error\":true}\\n'\n"
         "printf '{\"type\":\"zephle\",\"done\":\"t1\"}\\n'\n",
         {{"t1", QString("S"), false}, {"t1", QString("S"), true}},
         {}},
        {"lines that are no events are passed over",
         "printf 'not json\\n[1,2]\\n{\"type\":7}\\n\\n{\"type\":\"zephle\",\"turn\":\"t1\"}\\n'\n" + say("Yes. ")
             + "printf "
               "'{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_start\",\"content_block\":{\"type\":"
               "\"text\"}}}\\n{\"type\":\"stream_event\",\"event\":\"x\"}\\n{\"type\":\"zephle\",\"done\":\"t1\"}\\n'"
               "\n",
         {{"t1", std::nullopt, true}},
         {{"Yes.", "t1"}}},
        {"text and tools before any turn are dropped",
         say("Stray. ")
             + "printf '{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_start\",\"content_block\":{"
               "\"type\":\"tool_use\",\"name\":\"weather\"}}}\\n'\n"
             + "printf '{\"type\":\"zephle\",\"turn\":\"t1\"}\\n'\n" + say("Real.")
             + "printf '{\"type\":\"zephle\",\"done\":\"t1\"}\\n'\n",
         {{"t1", std::nullopt, true}},
         {{"Real.", "t1"}}},
        // Bytes of one character, and of one line, split between two reads lose nothing.
        {"a character split between reads",
         "printf '{\"type\":\"zephle\",\"turn\":\"t1\"}\\n'\n"
         "printf "
         "'{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"text\":\"\\344\\275'\n"
         "sleep 0.3\n"
         "printf '\\240\\345\\245\\275\\343\\200\\202\\360\\237'\nsleep 0.3\n"
         "printf '\\230\\200\"}}}\\n{\"type\":\"zephle\",\"done\":\"t1\"}\\n'\n",
         {{"t1", std::nullopt, true}},
         {{QString::fromUtf8("你好。😀"), "t1"}}},
    };
    for (const Case& c : cases) {
        LiveSessionRig rig;
        // The first read holds the engine back until a turn is sent. The last one keeps it alive
        // after its events until close() ends its input, so that its exit doesn't mix with the
        // protocol under test.
        rig.engine("read line\n" + c.engine + "read line\n");
        Owner owner;
        auto session = rig.start(owner);
        ASSERT_TRUE(session->alive()) << c.name;
        session->send("go", "en", "Apple");
        // Waits for at least the expected number, so that one report too many fails the comparison
        // below instead of running into the time limit.
        ASSERT_TRUE(waitFor([&] { return owner.ended.size() >= c.ended.size(); })) << c.name;
        QTest::qWait(100);
        EXPECT_EQ(owner.ended, c.ended) << c.name;
        EXPECT_EQ(owner.spoken, c.spoken) << c.name;
        session->close();
        ASSERT_TRUE(waitFor([&] { return !session->alive(); })) << c.name;
        // Each row's turns were all finished before the close, so the end of the process must not
        // fail one again.
        EXPECT_EQ(owner.ended, c.ended) << c.name << ": nothing more at the end";
    }
}

TEST(LiveSession, TheFirstPhraseComesEarlyWhenAsked)
{
    LiveSessionRig rig;
    // The whole text arrives in one event, so the cuts come from the rules and not from the
    // timing: the phrase up to the second comma, then the sentence "then.", and "Done" only when
    // the turn ends.
    rig.engine("read line\n"
               "printf '{\"type\":\"zephle\",\"turn\":\"t1\"}\\n'\n"
               "printf '{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"text\":"
               "\"Well, let me think about that, then. Done\"}}}\\n'\n"
               "printf '{\"type\":\"zephle\",\"done\":\"t1\"}\\n'\n"
               "read line\n");
    Owner owner;
    auto session = rig.start(owner);
    // Set before the turn is sent, so that it already holds when the first text arrives.
    session->setFirstPhrase(true);
    session->send("go", "en", "Apple");
    ASSERT_TRUE(waitFor([&] { return owner.ended.size() == 1; }));
    EXPECT_EQ(owner.piecesOf("t1"), (QStringList{"Well, let me think about that,", "then.", "Done"}));
    closeAndWait(session);
    EXPECT_EQ(rig.engineArgs().mid(0, 2), (QStringList{"live", "chat"}));
}

TEST(LiveSession, TheOwnersGoneTheSessionGoesOnQuietly)
{
    LiveSessionRig rig;
    rig.script(kAnswer);
    // Held by pointer so that the test can destroy the owner while the session lives on.
    auto owner = std::make_unique<Owner>();
    auto session = rig.start(*owner);
    // Gone before the turn is sent, so each call for this turn would reach a destroyed object.
    owner.reset();
    session->send("hello", "en", "Apple");
    // The answer comes and is dropped: nobody is called.
    ASSERT_TRUE(waitFor([&] { return statuses(rig) == QStringList{"done"}; }));
    session->close();
    ASSERT_TRUE(waitFor([&] { return !session->alive(); }));
}

TEST(LiveSession, TheOwnersPointerDroppedTheProcessRunsUntilClosed)
{
    LiveSessionRig rig;
    rig.script(kAnswer);
    Owner owner;
    // Watches the session without keeping it alive; after the block below the test holds no other
    // reference.
    std::weak_ptr<LiveSession> weak;
    qint64 pid = 0;
    {
        auto session = rig.start(owner);
        weak = session;
        pid = session->processId();
        session->send("hello", "en", "Apple");
    }
    ASSERT_TRUE(waitFor([&] { return owner.ended.size() == 1; }));
    EXPECT_TRUE(owner.ended.at(0).ok);
    ASSERT_FALSE(weak.expired()) << "the running process holds its session";
    // The weak pointer shows that the object lives, this that the process does too.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    weak.lock()->close();
    // Once the process has ended nothing holds the session any more, and it is freed without
    // further help.
    ASSERT_TRUE(waitFor([&] { return weak.expired(); }));
}

} // namespace
