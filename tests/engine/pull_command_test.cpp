// `pull`: a mission's run, or a team batch whose lead reports once its members have ended.
#include "engine_home.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace enginetest;

namespace {

TEST(PullCommand, StartsTheMissionsRunAndEndsItDone)
{
    EngineHome h;
    h.addAgent(
        "mission-news",
        R"({"title": "Daily news", "brief": "Find what changed.", "sources": {"reddit": ["cpp"], "hn": "qt", "web": ["isocpp.org"]}})");
    // The slow script keeps the run going long enough for "working" to be read after the command
    // has returned.
    h.useScript("slow");
    const EngineResult r = h.run({"pull", "mission-news", "--model", "sonnet"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty());
    const QString dir = h.runDir("mission-news", r.runId());
    EXPECT_EQ(h.read(dir + "/status"), "working");
    EXPECT_EQ(h.read(dir + "/kind"), "pull");
    EXPECT_EQ(h.read(dir + "/model"), "sonnet");
    const QByteArray input = h.read(dir + "/input.md");
    // The sources show up in the prompt in readable form: the reddit entry "cpp" becomes "r/cpp".
    // The hn source is a plain string where the others are arrays, and it must get through as
    // well.
    for (const char* part : {"Daily news", "Find what changed.", "r/cpp", "qt", "isocpp.org"})
        EXPECT_TRUE(input.contains(part)) << part;
    // These files mark runs of other kinds (team members, heartbeats, watches), so their mere
    // presence here would make a plain routine look like one of those.
    for (const char* absent : {"satellite", "batch", "heartbeat", "watch"})
        EXPECT_FALSE(QFileInfo::exists(dir + "/" + absent)) << absent;

    EXPECT_EQ(h.waitForEnd("mission-news", r.runId()), "done");
    EXPECT_EQ(h.read(dir + "/result.md"), "Thinking done.\n");
    EXPECT_FALSE(QFileInfo::exists(h.agentDir("mission-news") + "/done")) << "a routine is never paused";
}

// One row of the table below: the mission and the fake agent's script go in, the other fields are
// what the run and the agent's folder must show afterwards.
struct KindCase {
    const char* name;
    const char* mission;
    const char* script;
    const char* kind;
    const char* watch;       // nullptr: no watch file
    bool paused;             // the agent's done marker
    const char* resultLacks; // nullptr: nothing taken out
};

TEST(PullCommand, MissionKindsDecideTheRunsMarkers)
{
    // The mission's kind and the agent's answer decide together. A watch whose answer carries a
    // verdict gives "done" and pauses the agent; one without a verdict gives "changed" and stays
    // active. A task pauses after any finished answer. The last row feeds the verdict script to a
    // routine, which must get neither a watch file nor a pause.
    const KindCase cases[] = {
        {"watch met", R"({"title": "Parcel", "kind": "watch", "watch": {"until": "it shows delivered"}})", "watch_done",
         "check", "done", true, "WATCH:"},
        {"watch with no verdict", R"({"title": "Parcel", "kind": "watch", "watch": {"until": "delivered"}})", "answer",
         "check", "changed", false, nullptr},
        {"task", R"({"title": "Book a table", "kind": "task"})", "answer", "pull", nullptr, true, nullptr},
        {"routine keeps a watch line", R"({"title": "News"})", "watch_done", "pull", nullptr, false, nullptr},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHome h;
        h.addAgent("m", c.mission, R"({"hidden": true})");
        h.useScript(c.script);
        const EngineResult r = h.run({"pull", "m"});
        ASSERT_EQ(r.code, 0) << r.err.constData();
        const QString dir = h.runDir("m", r.runId());
        // The kind is fixed at launch, so it can be read before the run ends; the watch file
        // depends on the answer and is checked only after the wait.
        EXPECT_EQ(h.read(dir + "/kind"), c.kind);
        EXPECT_EQ(h.waitForEnd("m", r.runId()), "done");
        // Presence is compared both ways, so a watch file on a task or a routine fails the row
        // just as a missing one fails a watch.
        EXPECT_EQ(QFileInfo::exists(dir + "/watch"), c.watch != nullptr);
        if (c.watch) {
            EXPECT_EQ(h.read(dir + "/watch"), c.watch);
        }
        EXPECT_EQ(QFileInfo::exists(h.agentDir("m") + "/done"), c.paused);
        if (c.paused) {
            EXPECT_EQ(h.read(h.agentDir("m") + "/done"), "paused\n");
        }
        if (c.resultLacks) {
            EXPECT_FALSE(h.read(dir + "/result.md").contains(c.resultLacks));
        }
        // Taking the verdict line out must leave the rest of the answer in place.
        EXPECT_FALSE(h.read(dir + "/result.md").isEmpty());
    }
}

TEST(PullCommand, KeepsWhatTheAgentRemembers)
{
    EngineHome h;
    h.addAgent("m", R"({"title": "Parcel", "kind": "watch", "watch": {"until": "delivered"}})", R"({"hidden": true})");
    // Memory from an earlier run, to show that the new note is added after it and does not replace
    // it.
    ASSERT_TRUE(h.write(h.agentDir("m") + "/memory.md", "- Parcel 9400 left the depot.\n"));
    h.useScript("watch_done");
    const EngineResult r = h.run({"pull", "m"});
    EXPECT_EQ(h.waitForEnd("m", r.runId()), "done");
    const QByteArray memory = h.read(h.agentDir("m") + "/memory.md");
    EXPECT_TRUE(memory.startsWith("- Parcel 9400 left the depot.\n")) << memory.constData();
    EXPECT_TRUE(memory.contains("- Parcel 9400 delivered on the porch.")) << memory.constData();
    const QByteArray result = h.read(h.runDir("m", r.runId()) + "/result.md");
    // The exact match shows that the result holds just the sentence for the reader: the verdict
    // line and the remembered note are both gone from it.
    EXPECT_EQ(result, "The parcel shows delivered.\n");
    EXPECT_TRUE(h.claudeStdin().contains("Parcel 9400 left the depot.")) << "the memory goes to the agent";
}

TEST(PullCommand, HeartbeatIsATinyToollessPing)
{
    EngineHome h;
    // The mission names a satellite on purpose: a heartbeat must ignore it, so one run is expected
    // below and not a team.
    h.addAgent("m", R"({"title": "Alive?", "kind": "heartbeat", "satellites": [{"name": "ignored"}]})",
               R"({"hidden": true})");
    const EngineResult r = h.run({"pull", "m"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const QString dir = h.runDir("m", r.runId());
    // The marker counts by being there and its content is empty, so presence is checked apart from
    // the text.
    EXPECT_TRUE(QFileInfo::exists(dir + "/heartbeat"));
    EXPECT_EQ(h.read(dir + "/heartbeat"), "");
    EXPECT_EQ(h.read(dir + "/kind"), "pull");
    EXPECT_EQ(h.waitForEnd("m", r.runId()), "done");
    EXPECT_EQ(optionValue(h.claudeArgs(), "--tools"), "");
    EXPECT_EQ(h.runIds("m").size(), 1) << "no team runs for a heartbeat";
}

TEST(PullCommand, ATeamPullsThenItsLeadReports)
{
    EngineHome h;
    h.addAgent("mission-launch",
               R"({"title": "Launch watch", "brief": "Track the launch.", "satellites": [
                   {"name": "Scout", "model": "haiku", "sources": {"reddit": ["spacex"], "web": []}},
                   {"name": "Reader", "sources": {"reddit": [], "web": ["nasa.gov"]}}]})");
    // The model given here is the fallback: Scout's own "haiku" wins over it, while Reader and
    // later the lead, which name none, get "sonnet".
    const EngineResult r = h.run({"pull", "mission-launch", "--model", "sonnet"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const QString first = r.runId();

    // Both members exist at once; the lead does not yet.
    QStringList members = h.runIds("mission-launch");
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members.first(), first) << "the command prints the batch's first run";
    QStringList satellites;
    for (const QString& id : members) {
        const QString dir = h.runDir("mission-launch", id);
        EXPECT_EQ(h.read(dir + "/kind"), "pull");
        // Each member carries the id of the batch's first run, the first run itself included, so
        // the batch can be gathered from any of them.
        EXPECT_EQ(h.read(dir + "/batch"), first.toUtf8());
        EXPECT_EQ(h.read(dir + "/status"), "working");
        satellites << QString::fromUtf8(h.read(dir + "/satellite"));
        EXPECT_EQ(h.read(dir + "/model"), h.read(dir + "/satellite") == "Scout" ? "haiku" : "sonnet");
    }
    // The test does not fix which member gets the first id, so the names are sorted before they
    // are compared.
    std::sort(satellites.begin(), satellites.end());
    EXPECT_EQ(satellites, QStringList({"Reader", "Scout"}));

    ASSERT_TRUE(h.waitFor([&] { return h.runIds("mission-launch").size() == 3; })) << "the lead's run appears";
    const QString lead = h.runIds("mission-launch").last();
    const QString leadDir = h.runDir("mission-launch", lead);
    // The lead's folder can be seen before its files are written, so the test waits for the prompt
    // before it reads the rest.
    EXPECT_TRUE(h.waitFor([&] { return QFileInfo::exists(leadDir + "/input.md"); }));
    EXPECT_EQ(h.read(leadDir + "/kind"), "report");
    EXPECT_EQ(h.read(leadDir + "/batch"), first.toUtf8());
    EXPECT_FALSE(QFileInfo::exists(leadDir + "/satellite"));
    for (const QString& id : members) {
        const QString dir = h.runDir("mission-launch", id);
        EXPECT_NE(h.read(dir + "/status"), "working") << "the lead starts only after every member ended";
        // The status file's time is when the member ended, the prompt's time when the lead was set
        // up. Equal times are allowed, as both may fall within one step of the file clock.
        EXPECT_LE(QFileInfo(dir + "/status").lastModified(), QFileInfo(leadDir + "/input.md").lastModified());
    }
    EXPECT_EQ(h.waitForEnd("mission-launch", lead), "done");
    EXPECT_EQ(h.read(leadDir + "/model"), "sonnet");
    // Read after the lead has ended, so the recorded input is the lead's prompt and not a
    // member's.
    const QByteArray leadInput = h.claudeStdin();
    EXPECT_TRUE(leadInput.contains("### Scout"));
    EXPECT_TRUE(leadInput.contains("### Reader"));
    EXPECT_TRUE(leadInput.contains("Fake answer.")) << "the members' reports reach the lead";
    // The batch's bookkeeping file in the first run's folder must be gone once the lead has
    // reported.
    EXPECT_FALSE(QFileInfo::exists(h.runDir("mission-launch", first) + "/.lead.json"));
}

TEST(PullCommand, RefusesWhatItCannotPull)
{
    EngineHome h;
    h.addAgent("plain");
    h.addAgent("broken", R"({"brief": "no title"})");
    h.addAgent("busy", R"({"title": "Busy"})");
    h.useScript("slow");
    // Relies on the slow script: this run has to be still working when the last case asks for the
    // same mission.
    ASSERT_EQ(h.run({"pull", "busy"}).code, 0);
    const struct {
        QStringList args;
        // The whole of standard error, newline included, so additional output fails the case too.
        const char* reason;
    } cases[] = {
        {{"pull", "plain"}, "zephle: plain has no mission\n"},
        {{"pull", "nobody"}, "zephle: no agent named nobody\n"},
        {{"pull", "broken"}, "zephle: broken's mission.json cannot be read: \"title\" is missing\n"},
        {{"pull", "busy"}, "zephle: busy is already running\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const EngineResult r = h.run(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err, c.reason);
    }
    // A refusal must come before a run folder is made: busy keeps just the run started above, and
    // plain has none.
    EXPECT_EQ(h.runIds("busy").size(), 1);
    EXPECT_TRUE(h.runIds("plain").isEmpty());
}

TEST(PullCommand, RunIdsStayUniqueAcrossAgentsAndConcurrentLaunches)
{
    EngineHome h;
    const QStringList agents{"alpha", "beta", "gamma"};
    for (const QString& a : agents)
        h.addAgent(a, R"({"title": "T"})", R"({"hidden": true})");
    // Folders of the coming seconds that alpha already has (made before ids were claimed) keep
    // their ids.
    QSet<QString> taken;
    const QDateTime now = QDateTime::currentDateTime();
    // Covers the current second and the three after it. If now is 09:30:00, alpha already owns the
    // ids ending in 093000 to 093003, so a launch in that time has to find another one.
    for (int s = 0; s < 4; ++s) {
        const QString id = now.addSecs(s).toString("yyyyMMdd-HHmmss");
        taken << id;
        QDir().mkpath(h.runDir("alpha", id));
    }

    QList<QProcess*> launches;
    QStringList launchedFor;
    // Six processes start without waiting for each other, a pull and then a run for each agent, so
    // ids are chosen at the same time both within one agent and across agents.
    for (int round = 0; round < 2; ++round) {
        for (const QString& a : agents) {
            auto* p = new QProcess;
            p->setProcessEnvironment(h.env());
            p->start(engineBinary, round == 0 ? QStringList{"pull", a} : QStringList{"run", a, "Hi"});
            launches << p;
            launchedFor << a;
        }
    }
    QSet<QString> ids;
    for (qsizetype i = 0; i < launches.size(); ++i) {
        QProcess* p = launches[i];
        ASSERT_TRUE(p->waitForFinished(20000));
        // Filled by hand, because these processes were not started through EngineHome::run, so
        // that runId() can still read the id from the output.
        EngineResult r;
        r.code = p->exitCode();
        r.out = p->readAllStandardOutput();
        EXPECT_EQ(r.code, 0) << p->readAllStandardError().constData();
        const QString id = r.runId();
        // The id is a date and time, with two more digits when the plain second is not free:
        // 20260301-093000 or 20260301-093000-01.
        EXPECT_TRUE(QRegularExpression("^[0-9]{8}-[0-9]{6}(-[0-9]{2})?$").match(id).hasMatch()) << qPrintable(id);
        if (launchedFor[i] == QLatin1String("alpha")) {
            EXPECT_FALSE(taken.contains(id)) << qPrintable(id);
        }
        ids << id;
        delete p;
    }
    // A set drops duplicates, so a shared id would leave fewer than the six launches.
    EXPECT_EQ(ids.size(), launches.size()) << "no two launches share an id";
    // Waits for the workers, so that none is still writing to the home when the test ends.
    for (const QString& a : agents) {
        for (const QString& id : h.runIds(a))
            h.waitForEnd(a, id);
    }
}

} // namespace

namespace {

// The process is held by pointer because a QProcess can be neither copied nor moved, while a
// vector has to move its elements. `ended` is taken after the wait returns, so it can be later
// than the real end but not earlier.
struct Launch {
    std::unique_ptr<QProcess> process;
    QDateTime ended;
};

// Starts every command line at once and waits for all of them.
std::vector<Launch> launchTogether(const EngineHome& h, const QList<QStringList>& commands)
{
    // Everything is prepared before the first start, which keeps the starts as close together as
    // possible; starting inside this loop would spread them out.
    std::vector<Launch> launches;
    for (const QStringList& args : commands) {
        Launch l{std::make_unique<QProcess>(), {}};
        l.process->setProcessEnvironment(h.env());
        l.process->setProgram(engineBinary);
        l.process->setArguments(args);
        launches.push_back(std::move(l));
    }
    for (Launch& l : launches)
        l.process->start();
    // The waits go in order, so a process that ended early gets its time only when its turn comes.
    // That is good enough for an upper bound.
    for (Launch& l : launches) {
        EXPECT_TRUE(l.process->waitForFinished(60000));
        l.ended = QDateTime::currentDateTime();
    }
    return launches;
}

TEST(PullCommand, SimultaneousPullsOfOneMissionStartOneRun)
{
    // A schedule tick and a Telegram /pull, eight times over, fifty times.
    EngineHome h;
    h.addAgent("m", R"({"title": "News"})");
    // The winner's run must outlast the other seven launches; if it ended early, a late one could
    // rightly start a second run.
    h.useScript("hang");
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        const QStringList before = h.runIds("m");
        // The same command line eight times: the first argument is the count, the second the value
        // repeated.
        const auto launches = launchTogether(h, QList<QStringList>(8, {"pull", "m"}));
        int started = 0;
        for (const Launch& l : launches) {
            const QByteArray err = l.process->readAllStandardError();
            if (l.process->exitCode() == 0) {
                ++started;
                EXPECT_TRUE(err.isEmpty()) << err.constData();
            } else {
                EXPECT_EQ(l.process->exitCode(), 1);
                EXPECT_EQ(err, "zephle: m is already running\n");
                EXPECT_TRUE(l.process->readAllStandardOutput().isEmpty());
            }
        }
        EXPECT_EQ(started, 1);
        // Counting folders catches a launch that was refused but had already left a run folder
        // behind.
        EXPECT_EQ(h.runIds("m").size(), before.size() + 1) << "one run folder per trial";
        // Frees the mission for the next trial. Fatal on failure, since with the run still there
        // all eight launches of each later trial would be refused.
        ASSERT_EQ(h.run({"stop", "m"}).code, 0);
    }
}

TEST(PullCommand, SimultaneousPullsOfManyMissionsGetDistinctIdsAtTheirRealStarts)
{
    EngineHome h;
    QList<QStringList> commands;
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("mission-%1").arg(i);
        h.addAgent(name, R"({"title": "T"})", R"({"hidden": true})");
        commands << QStringList{"pull", name};
    }
    // Whole seconds, as the ids have them.
    const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    const auto launches = launchTogether(h, commands);
    QSet<QString> ids;
    for (const Launch& l : launches) {
        EngineResult r;
        r.out = l.process->readAllStandardOutput();
        ASSERT_EQ(l.process->exitCode(), 0) << l.process->readAllStandardError().constData();
        const QString id = r.runId();
        ASSERT_FALSE(id.isEmpty()) << r.out.constData();
        ids << id;
        // The first 15 characters are the date, the dash and the time; a suffix such as "-01" is
        // cut off before parsing.
        const QDateTime start = QDateTime::fromString(id.left(15), "yyyyMMdd-HHmmss");
        EXPECT_GE(start, before) << qPrintable(id);
        // With twenty launches in a second or two, ids could be kept apart by borrowing seconds
        // yet to come; this bound rules that out.
        EXPECT_LE(start, l.ended) << qPrintable(id) << ": the id's time is after the launch had ended";
    }
    EXPECT_EQ(ids.size(), 20) << "no two runs share an id";
    for (int i = 0; i < 20; ++i)
        for (const QString& id : h.runIds(QStringLiteral("mission-%1").arg(i)))
            h.waitForEnd(QStringLiteral("mission-%1").arg(i), id);
}

} // namespace

namespace {

TEST(PullCommand, ALaunchHoldingTheOldRunLockHoldsUpNoOne)
{
    // Choosing an id takes no lock of the whole home: a launch stuck there (an engine of before,
    // frozen while it held the lock) no longer makes every other launch wait and then fail.
    EngineHome h;
    h.addAgent("m", R"({"title": "T"})", R"({"hidden": true})");
    QDir().mkpath(h.dataHome());
    QLockFile held(h.dataHome() + "/.runs.lock");
    // Zero means no waiting. The lock is released when `held` goes out of scope, so it stays taken
    // for the whole pull.
    ASSERT_TRUE(held.tryLock(0));
    const EngineResult r = h.run({"pull", "m"});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_FALSE(r.runId().isEmpty());
    h.waitForEnd("m", r.runId());
}

TEST(PullCommand, RunIdClaimsStayInTheHomeAndOnlyForTheLastHours)
{
    EngineHome h;
    h.addAgent("m", R"({"title": "T"})", R"({"hidden": true})");
    const QString claims = h.dataHome() + "/.run-ids";
    const QDateTime now = QDateTime::currentDateTime();
    // A link in the claims' place is replaced, never written through.
    QTemporaryDir outside;
    QDir().mkpath(h.dataHome());
    // Puts a link to an outside folder where the claims belong, before the first launch has made
    // anything there.
    ASSERT_TRUE(QFile::link(outside.path(), claims));
    const EngineResult first = h.run({"pull", "m"});
    ASSERT_EQ(first.code, 0) << first.err.constData();
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    const QFileInfo made(claims);
    // isDir() follows links and would be true for the old link as well, so isSymLink() has to be
    // ruled out too.
    EXPECT_TRUE(made.isDir() && !made.isSymLink());
    const QString id = first.runId();
    // Claims are grouped by hour: the first 11 characters of 20260301-093000 give the folder
    // 20260301-09, and the claim in it bears the full id.
    EXPECT_TRUE(QFileInfo::exists(claims + "/" + id.left(11) + "/" + id));
    h.waitForEnd("m", id);

    // The first launch of an hour drops the claims of hours long past and keeps the recent ones.
    const QString old = now.addSecs(-5 * 3600).toString("yyyyMMdd-HH");
    const QString recent = now.addSecs(-3600).toString("yyyyMMdd-HH");
    for (const QString& hour : {old, recent}) {
        QDir().mkpath(claims + "/" + hour);
        // The hour plus "0000" makes a complete id for the first second of that hour, so the file
        // looks like a real claim.
        ASSERT_TRUE(EngineHome::write(claims + "/" + hour + "/" + hour + "0000", {}));
    }
    QDir(claims + "/" + id.left(11)).removeRecursively(); // as if this hour had not begun
    const EngineResult second = h.run({"pull", "m"});
    ASSERT_EQ(second.code, 0) << second.err.constData();
    EXPECT_FALSE(QFileInfo::exists(claims + "/" + old));
    // Checks the claim itself and not just its folder, so a sweep that emptied the recent hour
    // would fail here.
    EXPECT_TRUE(QFileInfo::exists(claims + "/" + recent + "/" + recent + "0000"));
    h.waitForEnd("m", second.runId());
}

} // namespace
