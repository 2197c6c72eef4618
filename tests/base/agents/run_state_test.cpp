// The run watch: reading one run folder as a waiting caller sees it, polling it on a manual
// clock until it ends or five minutes have passed, and the sentence for a failed run.
#include "base/agents/run_state.h"
#include "base/foundation/clock.h"

#include "base/agents/agent_test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using agenttest::write;

namespace {

// A temporary data home laid out as agents, agent name, runs, run id. The folder lasts as long as
// the Home object, so reading has to finish before it goes out of scope.
struct Home {
    QTemporaryDir dir;
    QString home() const { return dir.path(); }
    QString runDir(const QString& id, const QString& agent = "enhance") const
    {
        return home() + "/agents/" + agent + "/runs/" + id;
    }
    // Keys are file names and values their raw bytes, which lets a case hold text that is not
    // UTF-8. The folder is made first, so an empty map still gives a run folder.
    void run(const QString& id, const agenttest::Files& files, const QString& agent = "enhance")
    {
        QDir().mkpath(runDir(id, agent));
        for (auto it = files.begin(); it != files.end(); ++it)
            write(runDir(id, agent) + "/" + it.key(), it.value());
    }
};

TEST(RunStateRead, ReadsEachFileTrimmedAndMissingOnesAsAbsent)
{
    // 1300 characters with the change of letter at 700: the last 600 are exactly the b's, so a cut
    // one character too early would let an a into the result.
    const QByteArray longError = QByteArray(700, 'a') + QByteArray(600, 'b');
    // An expected nullopt means that no run could be read at all. A RunState with an empty member
    // means the run was read and that one file counts as absent. The members are status, result,
    // error, session and error kind, in that order.
    struct ReadCase {
        const char* name;
        agenttest::Files files;
        std::optional<RunState> expected;
    } cases[] = {
        {"no status file", {{"result.md", "x"}}, std::nullopt},
        {"working with a line break", {{"status", "working\n"}}, RunState{"working", {}, {}, {}, {}}},
        {"every file",
         {{"status", " done\n"},
          {"result.md", "\n<prompt>Hi</prompt>\n\n"},
          {"stderr.txt", "oops\n"},
          {"session_id", "sess-1\n"},
          {"error_kind", "rate_limit\n"}},
         RunState{"done", "<prompt>Hi</prompt>", "oops", "sess-1", "rate_limit"}},
        {"an empty answer is an answer", {{"status", "done"}, {"result.md", ""}}, RunState{"done", "", {}, {}, {}}},
        {"blank error output is none",
         {{"status", "error"}, {"stderr.txt", "\n  \n\n"}},
         RunState{"error", {}, {}, {}, {}}},
        {"the last 600 characters of the error",
         {{"status", "error"}, {"stderr.txt", longError}},
         RunState{"error", {}, QString(600, 'b'), {}, {}}},
        {"text that is not UTF-8 counts as missing",
         {{"status", "done"}, {"result.md", "\xff\xfe"}},
         RunState{"done", {}, {}, {}, {}}},
    };
    for (const ReadCase& c : cases) {
        // A new home per case, so that files of an earlier case cannot fill in for ones this case
        // leaves out.
        Home h;
        h.run("20261003-081822", c.files);
        EXPECT_EQ(RunState::readIn(h.home(), "enhance", "20261003-081822"), c.expected) << c.name;
    }
}

TEST(RunStateRead, NamesThatLeaveTheRunsFolderReadNothing)
{
    Home h;
    h.run("20261003-081822", {{"status", "done"}});
    // With the id ".." the path agents/enhance/runs/.. is agents/enhance itself, where this status
    // file waits. A reader that joined the names unchecked would answer "done" here.
    write(h.home() + "/agents/enhance/status", "done");
    write(h.home() + "/agents/status", "done");
    // The same folder reads well under its proper names, so the refusals below come from the names
    // and not from a broken setup.
    EXPECT_TRUE(RunState::readIn(h.home(), "enhance", "20261003-081822"));
    for (const auto& [agent, id] : {std::pair{"enhance", ".."}, std::pair{"enhance/runs", "20261003-081822"},
                                    std::pair{"..", "enhance"}, std::pair{"enhance", ""}, std::pair{"", "x"}})
        EXPECT_FALSE(RunState::readIn(h.home(), agent, id)) << agent << " " << id;
}

// The scheduler is built on the clock, so the clock must be declared before it. The watch callback
// captures this rig by pointer: the rig has to stay in place while a watch is running.
struct WatchRig {
    Home h;
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    QList<RunState> got;

    void watch(const QString& id)
    {
        RunState::Deps d;
        d.home = h.home();
        d.clock = &clock;
        d.scheduler = &scheduler;
        RunState::watch(d, "enhance", id, [this](const RunState& s) { got.append(s); });
    }
};

TEST(RunStateWatch, ARunThatHasEndedAnswersWithinTheCall)
{
    // Any status other than the exact word "working" counts as ended, so the capitalised "Working"
    // answers at once as well.
    for (const char* status : {"done", "error", "Working", "interrupted"}) {
        WatchRig r;
        r.h.run("20261003-081822", {{"status", status}, {"result.md", "answer"}});
        r.watch("20261003-081822");
        ASSERT_EQ(r.got.size(), 1) << status << ": the comparison with \"working\" is exact";
        EXPECT_EQ(r.got.first().status, status);
        EXPECT_EQ(r.got.first().result, "answer");
        EXPECT_EQ(r.scheduler.pending(), 0u) << "nothing left to look at";
    }
}

TEST(RunStateWatch, AWorkingRunIsSeenToEndAtTheNextLook)
{
    WatchRig r;
    r.h.run("20261003-081822", {{"status", "working"}});
    r.watch("20261003-081822");
    EXPECT_TRUE(r.got.isEmpty());
    // A look that still finds "working" reports nothing; the caller hears of the end, not of
    // progress.
    r.scheduler.advance(2000);
    EXPECT_TRUE(r.got.isEmpty());

    write(r.h.runDir("20261003-081822") + "/session_id", "sess-9");
    // Time moves only through advance, so no look can fall between this write and the one before
    // it.
    write(r.h.runDir("20261003-081822") + "/status", "done\n");
    // One full poll interval is enough to reach the next look, wherever the 2000 ms above left the
    // timer.
    r.scheduler.advance(RunState::pollMs);
    ASSERT_EQ(r.got.size(), 1);
    EXPECT_EQ(r.got.first(), (RunState{"done", {}, {}, "sess-9", {}}));
    // Ten minutes go well past the time limit, which must not add a time-out to the answer already
    // given.
    r.scheduler.advance(600'000);
    EXPECT_EQ(r.got.size(), 1) << "exactly once";
    EXPECT_EQ(r.scheduler.pending(), 0u);
}

TEST(RunStateWatch, GivesUpOnlyAfterMoreThanFiveMinutes)
{
    // A missing folder and a run that stays working both wait out the time limit.
    for (const bool folder : {false, true}) {
        WatchRig r;
        if (folder)
            r.h.run("20261003-081822", {{"status", "working"}});
        r.watch("20261003-081822");
        // The limit has to be exceeded: at 300 s the watch goes on, and the look one poll interval
        // later ends it.
        r.scheduler.advance(RunState::giveUpMs);
        EXPECT_TRUE(r.got.isEmpty()) << folder << ": exactly 300 s is not yet more";
        r.scheduler.advance(RunState::pollMs);
        ASSERT_EQ(r.got.size(), 1) << folder;
        const RunState& s = r.got.first();
        EXPECT_EQ(s, RunState::timedOut());
        EXPECT_EQ(s.status, "error");
        EXPECT_EQ(s.error, "No answer after 5 minutes.");
        // The time-out fills in status and error alone, so callers can treat it like a failed run
        // without an answer.
        EXPECT_FALSE(s.result || s.session || s.errorKind);
        r.scheduler.advance(600'000);
        EXPECT_EQ(r.got.size(), 1);
        EXPECT_EQ(r.scheduler.pending(), 0u);
    }
}

TEST(RunStateProblem, OneSentencePerKindOfFailure)
{
    const QString generic = "Claude Code stopped with an error. Try again; if it keeps happening, Settings › General › "
                            "Show log in the file manager has the details.";
    // 600 characters, of which the log keeps the first 300: 200 x's and then 100 y's.
    const QString longError = QString(200, 'x') + QString(400, 'y');
    // The sentence depends on the status and the error kind, the log line on there being error
    // text. "rate_limit" without text therefore gives a sentence and no log, while a "done" run
    // gives neither. A kind without a sentence of its own gets the generic one, and a missing kind
    // is logged as "-".
    struct ProblemCase {
        const char* name;
        RunState state;
        std::optional<QString> sentence;
        QStringList logged;
    } cases[] = {
        {"done, whatever else it holds", {"done", {}, "warning", {}, "rate_limit"}, std::nullopt, {}},
        {"rate limit without error text",
         {"error", {}, {}, {}, "rate_limit"},
         "Your Claude plan's limit is reached for now. Try again later.",
         {}},
        {"not logged in",
         {"error", {}, "Invalid API key", {}, "authentication_failed"},
         "Your Claude Code isn't logged in. Open Claude Code, log in, then try again.",
         {"run problem (authentication_failed): Invalid API key"}},
        {"no such model",
         {"error", {}, {}, {}, "model_not_found"},
         "Your Claude Code can't run that model. Update Claude Code, or pick another in Settings › Magic.",
         {}},
        {"another kind with error text",
         {"error", {}, "boom", {}, "overloaded"},
         generic,
         {"run problem (overloaded): boom"}},
        {"no kind with error text",
         {"interrupted", {}, longError, {}, {}},
         generic,
         {"run problem (-): " + longError.left(300)}},
        {"nothing to say", {"error", {}, {}, {}, {}}, std::nullopt, {}},
        {"the time-out", RunState::timedOut(), generic, {"run problem (-): No answer after 5 minutes."}},
    };
    for (const ProblemCase& c : cases) {
        QStringList logs;
        EXPECT_EQ(c.state.plainProblem([&](const QString& l) { logs << l; }), c.sentence) << c.name;
        EXPECT_EQ(logs, c.logged) << c.name;
    }
}

} // namespace
