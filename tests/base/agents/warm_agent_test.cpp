// The warm agent against the real stand-in engine and the scripted fake claude: the protocol
// (also when the engine's lines arrive in pieces), the fall back to a cold launch, answers
// that always reach the request that asked, and processes that are reaped and never left
// behind.
#include "base/agents/warm_agent.h"
#include "base/agents/engine_launcher.h"
#include "support/files.h"
#include "support/test_paths.h"

#include "base/agents/agent_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using agenttest::write;

namespace {

const QString engineRoot = support::engineRoot();
const QString fakeDir = support::fixture("/fake_claude");

// A pid of 0 or below gives false, so a process that did not start cannot pass as one that was
// reaped. The check reads /proc and so needs Linux.
bool gone(qint64 pid)
{
    // Reaped: not even a zombie is left.
    return pid > 0 && !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// A throwaway user home with the fake claude, a data home, a private temporary folder and
// everything a warm agent needs to run over them.
struct WarmRig {
    // Declared first and so destroyed last, after the other members; the data home, the fake
    // claude and the temporary files all live below it.
    QTemporaryDir dir;
    QProcessEnvironment env;
    // Read through a callback, so a test can change it after the rig is built. No value means
    // there is no engine to keep warm.
    std::optional<QString> root = engineRoot;
    // The feature's chosen model, also read through a callback: a test changes it between
    // prepare() and start() to make the ready process unfit.
    std::optional<QString> pick;
    QStringList logs;
    // A cold launch that was recorded and not run. The test plays the launcher by calling started
    // itself.
    struct Cold {
        QStringList args;
        QStringList temps;
        WarmAgent::Started started;
    };
    QList<Cold> colds;
    // Not owned: the test keeps it alive for as long as requests may go cold.
    Launcher* launcher = nullptr; // a real cold launch instead of the recorder

    QString home() const { return dir.path() + "/home"; }
    QString dataHome() const { return home() + "/.zephle"; }
    QString temp() const { return dir.path() + "/tmp"; }
    QString runDir(const QString& id, const QString& agent = "enhance") const
    {
        return dataHome() + "/agents/" + agent + "/runs/" + id;
    }

    explicit WarmRig(const QString& script = "enhance")
    {
        QDir().mkpath(home() + "/.local/bin");
        QDir().mkpath(dataHome() + "/agents");
        QDir().mkpath(temp());
        QFile::setPermissions(temp(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::copy(fakeDir + "/fake_claude", home() + "/.local/bin/claude");
        QFile::setPermissions(home() + "/.local/bin/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
        // Variables with these prefixes are left out, so settings in the shell that runs the tests
        // cannot steer the engine, the fake claude or the wrapper. What the tests need is inserted
        // afterwards.
        for (const QString& k : sys.keys()) {
            if (!k.startsWith("ZEPHLE_") && !k.startsWith("FAKE_CLAUDE") && !k.startsWith("WRAP_"))
                env.insert(k, sys.value(k));
        }
        env.insert("HOME", home());
        env.insert("ZEPHLE_HOME", dataHome());
        // The fake's folder comes first, so a search for "claude" finds it before one installed in
        // the system folders.
        env.insert("PATH", home() + "/.local/bin:/usr/bin:/bin");
        useScript(script);
    }
    // The destructor's body runs before the members go, so the data home is still there while the
    // processes are looked for.
    ~WarmRig()
    {
        // Whatever a failed test left running from this home.
        agenttest::killProcessesOf(dataHome());
    }

    void useScript(const QString& name) { env.insert("FAKE_CLAUDE_SCRIPT", fakeDir + "/scripts/" + name); }
    void useScriptText(const QByteArray& text)
    {
        // One file per rig: a second call replaces the script of the first.
        write(dir.path() + "/script", text);
        env.insert("FAKE_CLAUDE_SCRIPT", dir.path() + "/script");
    }

    // An engine root whose program passes the real engine's output on in pieces: each line in
    // two writes, and a " working" line as an absolute path with a "/" at its end, twice, and
    // only once the gate file exists (when WRAP_GATE names one).
    QString wrapperRoot()
    {
        const QString wrap = dir.path() + "/wrap";
        // Each line goes out as its first three characters and then the rest 0.05 seconds later:
        // "ready" arrives as "rea" and "dy". A " working" line is first turned from
        // "agents/enhance/runs/ID working" into the data home's path, "/agents/enhance/runs/ID/"
        // and " working", then sent twice. The engine inherits the wrapper's standard input, so
        // requests reach it unchanged.
        write(wrap + "/bin/zephle", "#!/bin/sh\n"
                                    "\"$WRAP_ENGINE\" \"$@\" | while IFS= read -r line; do\n"
                                    "    twice=\n"
                                    "    case \"$line\" in\n"
                                    "    *\" working\")\n"
                                    "        if [ -n \"$WRAP_GATE\" ]; then\n"
                                    "            while [ ! -e \"$WRAP_GATE\" ]; do sleep 0.02; done\n"
                                    "        fi\n"
                                    "        line=\"$ZEPHLE_HOME/${line% working}/ working\"\n"
                                    "        twice=again ;;\n"
                                    "    esac\n"
                                    "    for n in once $twice; do\n"
                                    "        printf '%.3s' \"$line\"\n"
                                    "        sleep 0.05\n"
                                    "        printf '%s\\n' \"${line#???}\"\n"
                                    "    done\n"
                                    "done\n");
        QFile::setPermissions(wrap + "/bin/zephle", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The wrapper finds the real engine through the rig's environment, so call this before a
        // process is prepared.
        env.insert("WRAP_ENGINE", engineRoot + "/bin/zephle");
        return wrap;
    }

    WarmAgent::Deps deps()
    {
        // The callbacks read the rig's members when they are called, so later changes to root, env
        // and pick count without a new agent. They hold a pointer to the rig, which must outlive
        // each agent made from it.
        WarmAgent::Deps d;
        d.root = [this] { return root; };
        d.environment = [this] { return env; };
        d.picked = [this] { return pick; };
        d.tempFolder = [this] { return std::optional<QString>(temp()); };
        d.log = [this](const QString& line) { logs << line; };
        d.coldLaunch = [this](const QStringList& args, const QStringList& temps, WarmAgent::Started started) {
            // With a launcher set the run really starts and colds stays empty; otherwise the
            // request is only kept in colds and hears nothing until the test answers.
            if (launcher) {
                launcher->launch(args, temps, std::move(started));
                return;
            }
            colds.append({args, temps, std::move(started)});
        };
        d.readRun = [this](const QString& agent, const QString& id) { return RunState::readIn(dataHome(), agent, id); };
        return d;
    }
    std::unique_ptr<WarmAgent> make(const QString& agent = "enhance")
    {
        return std::make_unique<WarmAgent>(agent, deps());
    }

    // Files handed over for a request; an empty list means they were cleaned up.
    QStringList temps() const { return QDir(temp()).entryList(QDir::Files); }
    QStringList runIds(const QString& agent = "enhance") const
    {
        return QDir(dataHome() + "/agents/" + agent + "/runs").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Matches a part of a line, because some lines end in a measured time, such as the one that
    // begins with "enhance: run started in ".
    bool logged(const QString& text) const
    {
        for (const QString& l : logs)
            if (l.contains(text))
                return true;
        return false;
    }
    // The run's final state, read by a watch as a feature would.
    std::optional<RunState> finish(const QString& id, const QString& agent = "enhance")
    {
        std::optional<RunState> state;
        RunState::Deps d;
        d.home = dataHome();
        // The watch reports through the event loop, so the wait below has to keep it turning until
        // the state is there.
        RunState::watch(d, agent, id, [&](const RunState& s) { state = s; });
        // A watch that never ends gives none, which the caller checks.
        static_cast<void>(QTest::qWaitFor([&] { return state.has_value(); }, 20000));
        return state;
    }
};

// Turns the event loop until the engine's "ready" has been read; false after 20 seconds.
bool waitReady(WarmAgent& warm)
{
    return QTest::qWaitFor([&] { return warm.ready(); }, 20000);
}

// Keeps each answer in the order it came, so the size shows a request answered twice. An entry
// without a value means that no run started. The callback points back here, so this object must
// outlive the request.
struct Calls {
    QList<std::optional<QString>> ids;
    WarmAgent::Started callback()
    {
        return [this](std::optional<QString> id) { ids.append(id); };
    }
};

TEST(WarmAgent, ARequestToTheReadyProcessBecomesARunEvenWhenLinesComeInPieces)
{
    WarmRig rig;
    rig.root = rig.wrapperRoot();
    auto warm = rig.make();
    warm->prepare();
    // The process counts as running at once, but takes requests only after its "ready" line.
    EXPECT_TRUE(warm->running());
    EXPECT_FALSE(warm->ready());
    ASSERT_TRUE(waitReady(*warm)) << "\"ready\" arrives in two pieces";
    EXPECT_EQ(rig.logs, QStringList{"warm enhance: ready"});

    Calls calls;
    // After the agent come the text, the picture, the context, the run to follow, a model of the
    // request's own and the callback. With the last two options empty and the same pick as at
    // preparation, the ready process fits and takes the request.
    WarmAgent::start(*warm, "Make it shorter", QByteArray("\x89PNG picture"), QString("The open page."), std::nullopt,
                     std::nullopt, calls.callback());
    EXPECT_TRUE(calls.ids.isEmpty()) << "never inside the call";
    // The process is spent as soon as it has the request, before its run has a name.
    EXPECT_TRUE(warm->used());
    // The picture and the context each travel in a temporary file; the text needs none.
    EXPECT_EQ(rig.temps().size(), 2);
    for (const QString& f : rig.temps())
        EXPECT_TRUE(f.startsWith("zephle-warm-")) << qPrintable(f);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.ids.isEmpty(); }, 20000));
    ASSERT_TRUE(calls.ids.first().has_value());
    const QString id = *calls.ids.first();
    // The wrapper sent the run folder as an absolute path ending in "/", yet the id heard equals
    // the plain folder name.
    EXPECT_EQ(rig.runIds(), QStringList{id}) << "the id from a path with a \"/\" at its end";
    EXPECT_TRUE(rig.temps().isEmpty()) << "the request's files go when its run has started";
    EXPECT_EQ(support::readAll(rig.runDir(id) + "/input.md"), "Make it shorter");
    EXPECT_EQ(support::readAll(rig.runDir(id) + "/input.png"), "\x89PNG picture");
    EXPECT_EQ(support::readAll(rig.runDir(id) + "/context.md"), "The open page.");
    EXPECT_TRUE(rig.colds.isEmpty());

    const auto state = rig.finish(id);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, "done");
    EXPECT_EQ(state->result, "<prompt>Rewrite the report in three short paragraphs.</prompt>");
    // The engine said " working" twice; the request heard once.
    QTest::qWait(300);
    // The wait above gives the repeated " working" line time to arrive; a second entry here would
    // mean that the request was answered again.
    EXPECT_EQ(calls.ids.size(), 1);
    EXPECT_TRUE(rig.logged("warm enhance: run started on the ready claude"));
    EXPECT_TRUE(rig.logged("enhance: run started in "));
}

TEST(WarmAgent, AProcessThatEndsBeforeItsRunStartsAnswersNoneOnce)
{
    WarmRig rig;
    auto warm = rig.make();
    warm->prepare();
    ASSERT_TRUE(waitReady(*warm));
    // The engine cannot make the run folder now: it takes the request and ends.
    QDir(rig.dataHome() + "/agents/enhance/runs").removeRecursively();
    // A plain file now has the name of the runs folder, so a folder for the new run cannot be made
    // below it.
    write(rig.dataHome() + "/agents/enhance/runs", "in the way");

    Calls calls;
    WarmAgent::start(*warm, "Make it shorter", QByteArray("png"), std::nullopt, std::nullopt, std::nullopt,
                     calls.callback());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.ids.isEmpty(); }, 20000));
    // One entry without a value: the request is told that no run started, and is not left waiting.
    EXPECT_EQ(calls.ids, (QList<std::optional<QString>>{std::nullopt}));
    EXPECT_FALSE(warm->running());
    EXPECT_FALSE(warm->ready());
    EXPECT_TRUE(rig.temps().isEmpty());
    EXPECT_TRUE(rig.logged("enhance: run started in ")) << "logged for none too";

    // Stopping and preparing again both deal with the process that ended, which is where a second
    // answer to the old request could come from.
    warm->stop();
    warm->prepare();
    QTest::qWait(300);
    EXPECT_EQ(calls.ids.size(), 1) << "exactly once";
    // A request that the warm process has taken is not repeated as a cold launch.
    EXPECT_TRUE(rig.colds.isEmpty());
}

TEST(WarmAgent, AnotherModelPickedSinceThePreparationGoesCold)
{
    WarmRig rig;
    // The launcher works over the rig's own environment and temporary folder, so the cold run
    // lands in the same data home and its leftovers show in temps().
    EngineLauncher::Deps l;
    l.root = engineRoot;
    l.environment = [&] { return rig.env; };
    l.tempFolder = [&] { return std::optional<QString>(rig.temp()); };
    l.log = [&](const QString& line) { rig.logs << line; };
    EngineLauncher launcher(l);
    rig.launcher = &launcher;

    rig.pick = "claude-haiku-5-5";
    auto warm = rig.make();
    warm->prepare();
    ASSERT_TRUE(waitReady(*warm));
    // Remembered to tell this process from its replacement after the next preparation.
    const qint64 first = warm->processId();
    EXPECT_EQ(warm->model(), "claude-haiku-5-5");

    // Only the pick changes and nothing is prepared again, so the ready process still has the
    // earlier model and start() must pass it over.
    rig.pick = "claude-sonnet-5-5";
    Calls calls;
    WarmAgent::start(*warm, "Make it shorter", QByteArray("png"), std::nullopt, std::nullopt, std::nullopt,
                     calls.callback());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.ids.isEmpty(); }, 20000));
    ASSERT_TRUE(calls.ids.first());
    const QString id = *calls.ids.first();
    EXPECT_EQ(support::readAll(rig.runDir(id) + "/model"), "claude-sonnet-5-5") << "the cold run has the new pick";
    EXPECT_EQ(support::readAll(rig.runDir(id) + "/input.png"), "png");
    EXPECT_TRUE(rig.logged("helper run exit=0"));
    EXPECT_TRUE(rig.temps().isEmpty()) << "the launcher's picture went after the launch";
    // The cold path leaves the warm process alone...
    EXPECT_TRUE(warm->ready());
    EXPECT_FALSE(warm->used());
    EXPECT_EQ(warm->processId(), first);

    // ...and the next preparation restarts it with the new model.
    warm->prepare();
    // The new process starts inside prepare(), so its id differs at once. The old one is let go
    // and reaped later, which is what the wait on lettingGo() is for.
    EXPECT_NE(warm->processId(), first);
    EXPECT_EQ(warm->model(), "claude-sonnet-5-5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return warm->lettingGo() == 0; }, 20000));
    EXPECT_TRUE(gone(first));
}

TEST(WarmAgent, AnAnswerNeverGoesToALaterRequest)
{
    WarmRig rig;
    rig.root = rig.wrapperRoot();
    const QString gate = rig.dir.path() + "/gate";
    // The gate file does not exist yet, so the wrapper holds back each " working" line. Both
    // requests can then be on their way at the same time.
    rig.env.insert("WRAP_GATE", gate);

    rig.pick = "claude-haiku-5-5";
    auto warm = rig.make();
    warm->prepare();
    ASSERT_TRUE(waitReady(*warm));
    Calls a;
    WarmAgent::start(*warm, "request A", std::nullopt, std::nullopt, std::nullopt, std::nullopt, a.callback());
    EXPECT_TRUE(rig.colds.isEmpty());

    // The user picks another model while A's run is on its way: a fresh process takes B.
    rig.pick = "claude-sonnet-5-5";
    warm->prepare();
    // A's process is no longer the current one, but it is kept until it ends because it still owes
    // A an answer.
    EXPECT_EQ(warm->lettingGo(), 1);
    ASSERT_TRUE(waitReady(*warm));
    Calls b;
    WarmAgent::start(*warm, "request B", std::nullopt, std::nullopt, std::nullopt, std::nullopt, b.callback());
    EXPECT_TRUE(rig.colds.isEmpty()) << "B went warm";
    QTest::qWait(200);
    // The wait ran the event loop with the gate closed, so neither request may have heard anything
    // yet.
    EXPECT_TRUE(a.ids.isEmpty() && b.ids.isEmpty());

    // Now both processes name their runs, A's first.
    write(gate, "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.ids.size() == 1 && b.ids.size() == 1; }, 20000));
    ASSERT_TRUE(a.ids.first() && b.ids.first());
    EXPECT_NE(*a.ids.first(), *b.ids.first());
    // Each id must lead to the text and the model of its own request; if the answers were swapped,
    // the files in the run folders would show it.
    EXPECT_EQ(support::readAll(rig.runDir(*a.ids.first()) + "/input.md"), "request A");
    EXPECT_EQ(support::readAll(rig.runDir(*b.ids.first()) + "/input.md"), "request B");
    EXPECT_EQ(support::readAll(rig.runDir(*a.ids.first()) + "/model"), "claude-haiku-5-5");
    EXPECT_EQ(support::readAll(rig.runDir(*b.ids.first()) + "/model"), "claude-sonnet-5-5");
    QTest::qWait(300);
    EXPECT_EQ(a.ids.size(), 1);
    EXPECT_EQ(b.ids.size(), 1);
}

TEST(WarmAgent, KeepsAFittingProcessAndReplacesASpentOneWhoseRunGoesOn)
{
    WarmRig rig;
    // The pause of one second keeps the run going while the next process is prepared, so the test
    // can see a spent process that is still at work.
    rig.useScriptText("sleep 1\ntext Done.\nresult\n");
    auto warm = rig.make();
    warm->prepare();
    // The id is there before the process is ready, so a second preparation can be checked while
    // the first is still starting.
    const qint64 first = warm->processId();
    warm->prepare();
    EXPECT_EQ(warm->processId(), first) << "while starting";
    ASSERT_TRUE(waitReady(*warm));
    warm->prepare();
    EXPECT_EQ(warm->processId(), first) << "while ready";
    EXPECT_TRUE(warm->ready());

    Calls calls;
    WarmAgent::start(*warm, "Make it shorter", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     calls.callback());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.ids.isEmpty(); }, 20000));
    // Asks the process directly, since start() would turn to a cold launch when it is refused.
    EXPECT_FALSE(warm->run("again", std::nullopt, std::nullopt, std::nullopt, {})) << "one request per process";

    warm->prepare();
    EXPECT_NE(warm->processId(), first);
    EXPECT_FALSE(warm->used());
    // The spent process is let go but not killed, so the run it carries can finish, as the state
    // read below shows.
    EXPECT_EQ(warm->lettingGo(), 1);
    const auto state = rig.finish(*calls.ids.first());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, "done") << "the run the old process carried went on";
    EXPECT_EQ(state->result, "Done.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return warm->lettingGo() == 0; }, 20000));
    EXPECT_TRUE(gone(first)) << "reaped once it ended";
}

TEST(WarmAgent, AFollowUpGoesWarmOnlyToAProcessOfItsSession)
{
    WarmRig rig("guide");
    // An earlier run with its session. The follow-up names the run and the preparation names the
    // session; the session_id file ties the two together, and its line break is not part of the
    // id.
    write(rig.runDir("20261001-090000", "guide") + "/status", "done");
    write(rig.runDir("20261001-090000", "guide") + "/session_id", "sess-7\n");
    rig.pick = "sonnet";
    auto warm = rig.make("guide");

    // Prepares a process that resumes this session, so it fits only a follow-up in it.
    warm->prepare(QString("sess-7"));
    ASSERT_TRUE(waitReady(*warm));
    EXPECT_TRUE(rig.logged("warm guide: ready (resuming)"));
    Calls calls;
    WarmAgent::start(*warm, "And then?", std::nullopt, std::nullopt, QString("20261001-090000"), std::nullopt,
                     calls.callback());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.ids.isEmpty(); }, 20000));
    EXPECT_TRUE(rig.colds.isEmpty());
    ASSERT_TRUE(calls.ids.first());
    // The new run records the session it resumed, which shows that the follow-up went on in the
    // old conversation.
    EXPECT_EQ(support::readAll(rig.runDir(*calls.ids.first(), "guide") + "/resume"), "sess-7");

    // A process of a fresh session does not fit a follow-up.
    warm->prepare();
    ASSERT_TRUE(waitReady(*warm));
    WarmAgent::start(*warm, "And then?", std::nullopt, std::nullopt, QString("20261001-090000"), std::nullopt,
                     calls.callback());
    // Still the same Calls object, but the recorded launch is not answered, so nothing more is
    // heard here.
    ASSERT_EQ(rig.colds.size(), 1);
    // The cold launch names the run to follow, not its session, and adds the feature's pick at the
    // end.
    EXPECT_EQ(rig.colds.first().args, (QStringList{"follow", "20261001-090000", "And then?", "--model", "sonnet"}));
    EXPECT_TRUE(warm->ready() && !warm->used());
}

TEST(WarmAgent, TheColdLaunchCarriesTheRequest)
{
    struct Case {
        const char* name;
        std::optional<QString> pick;
        std::optional<QString> follow;
        std::optional<QString> model;
        bool png;
        bool context;
        QStringList args; // without the temporaries
    } cases[] = {
        {"plain", {}, {}, {}, false, false, {"run", "enhance", "Make it shorter"}},
        {"the feature's pick",
         "claude-haiku-5-5",
         {},
         {},
         false,
         false,
         {"run", "enhance", "Make it shorter", "--model", "claude-haiku-5-5"}},
        {"a model over the pick",
         "claude-haiku-5-5",
         {},
         "claude-haiku-4-5-20251001",
         false,
         false,
         {"run", "enhance", "Make it shorter", "--model", "claude-haiku-4-5-20251001"}},
        {"a follow-up", {}, "20261001-090000", {}, false, false, {"follow", "20261001-090000", "Make it shorter"}},
        {"picture and context", {}, {}, {}, true, true, {"run", "enhance", "Make it shorter", "--image", "--context"}},
    };
    for (const Case& c : cases) {
        WarmRig rig;
        // Without a root prepare() starts nothing and logs nothing, so each case below has to take
        // the cold path.
        rig.root = std::nullopt; // no engine root: no warm process at all
        rig.pick = c.pick;
        auto warm = rig.make();
        warm->prepare();
        EXPECT_FALSE(warm->running()) << c.name;
        EXPECT_TRUE(rig.logs.isEmpty()) << c.name;

        Calls calls;
        WarmAgent::start(*warm, "Make it shorter", c.png ? std::optional<QByteArray>("png") : std::nullopt,
                         c.context ? std::optional<QString>("ctx") : std::nullopt, c.follow, c.model, calls.callback());
        ASSERT_EQ(rig.colds.size(), 1) << c.name;
        const WarmRig::Cold& cold = rig.colds.first();
        QStringList args = cold.args;
        QStringList temps;
        // The temporary files have names that change from run to run, so each path is taken out
        // from behind its option. "--image", path, "--context", path leaves just the two options
        // in args and puts the two paths in temps, picture first.
        for (const char* opt : {"--image", "--context"}) {
            const qsizetype at = args.indexOf(opt);
            if (at >= 0 && at + 1 < args.size())
                temps << args.takeAt(at + 1);
        }
        EXPECT_EQ(args, c.args) << c.name;
        // The launch must list the same files as its arguments, in the same order, so that the
        // launcher knows which ones to remove.
        EXPECT_EQ(cold.temps, temps) << c.name << ": the files this launch owns";
        for (const QString& t : temps) {
            const QString name = QFileInfo(t).fileName();
            EXPECT_TRUE(name.startsWith("zephle-shot-") || name.startsWith("zephle-context-")) << qPrintable(name);
            // A picture or a context can be private, so neither the group nor other users may read
            // the file.
            EXPECT_EQ(QFileInfo(t).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << qPrintable(name);
        }

        // Plays the launcher's answer from outside the event loop. The request must not hear it
        // inside this call but on a later turn, as with a warm run.
        cold.started(QString("20261003-081822"));
        EXPECT_TRUE(calls.ids.isEmpty()) << c.name << ": heard on a later turn";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.ids.isEmpty(); }, 5000)) << c.name;
        EXPECT_EQ(calls.ids, (QList<std::optional<QString>>{QString("20261003-081822")})) << c.name;
        EXPECT_TRUE(rig.logged("enhance: run started in ")) << c.name;
    }
}

TEST(WarmAgent, AModelOfItsOwnNeverGoesWarm)
{
    WarmRig rig;
    auto warm = rig.make();
    warm->prepare();
    ASSERT_TRUE(waitReady(*warm));
    // The model given with the request decides, so a ready process prepared without a pick does
    // not fit. It stays ready and unspent for the next request.
    WarmAgent::start(*warm, "Make it shorter", std::nullopt, std::nullopt, std::nullopt,
                     QString("claude-haiku-4-5-20251001"), {});
    ASSERT_EQ(rig.colds.size(), 1);
    EXPECT_EQ(rig.colds.first().args.first(), "run");
    EXPECT_TRUE(warm->ready());
    EXPECT_FALSE(warm->used());
}

TEST(WarmAgent, ProcessesLetGoAreReapedAndNoneOutlivesTheRelease)
{
    // Runs under this script do not end by themselves, so the release at the end meets a process
    // that is still busy.
    WarmRig rig("hang");
    auto warm = rig.make();

    // Let go while ready: the engine reads end of input and ends.
    warm->prepare();
    ASSERT_TRUE(waitReady(*warm));
    const qint64 idle = warm->processId();
    warm->stop();
    EXPECT_FALSE(warm->running());
    // stop() does not wait: the process is no longer the current one, but stays counted until it
    // has ended and been reaped.
    EXPECT_EQ(warm->lettingGo(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return warm->lettingGo() == 0; }, 20000));
    EXPECT_TRUE(gone(idle));

    // At the application's end: one process carries a run that never ends, one is ready.
    warm->prepare();
    ASSERT_TRUE(waitReady(*warm));
    const qint64 carrying = warm->processId();
    Calls calls;
    WarmAgent::start(*warm, "never mind", std::nullopt, std::nullopt, std::nullopt, std::nullopt, calls.callback());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.ids.isEmpty(); }, 20000));
    ASSERT_TRUE(calls.ids.first());
    // The carrying process is spent, so this starts a second one and leaves the first with its
    // run.
    warm->prepare();
    ASSERT_TRUE(waitReady(*warm));
    const qint64 ready = warm->processId();

    // Unlike stop(), this ends and reaps both processes before it returns; the checks below run
    // without another turn of the event loop.
    warm->release(300);
    EXPECT_TRUE(gone(carrying));
    EXPECT_TRUE(gone(ready));
    EXPECT_FALSE(warm->running());
    EXPECT_EQ(warm->lettingGo(), 0);
    EXPECT_EQ(support::readAll(rig.runDir(*calls.ids.first()) + "/status"), "interrupted")
        << "the run does not stay working";
}

TEST(WarmAgent, TheRunIdIsTheLastPartOfTheFirstWord)
{
    // The line is cut at the first blank after the path, a "/" at the end is ignored and the part
    // after the last remaining "/" is the id. Blanks before the path do not count. A first word
    // made only of "/" leaves no part and so gives no id, not an empty one.
    struct Case {
        const char* line;
        std::optional<QString> id;
    } cases[] = {
        {"agents/enhance/runs/20261003-081822 working", "20261003-081822"},
        {"/home/u/.zephle/agents/enhance/runs/20261003-081822 working", "20261003-081822"},
        {"/home/u/.zephle/agents/enhance/runs/20261003-081822/ working", "20261003-081822"},
        {"  20261003-081822   working", "20261003-081822"},
        {"/ working", std::nullopt},
        {"// working", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WarmAgent::runIdOf(c.line), c.id) << c.line;
}

} // namespace
