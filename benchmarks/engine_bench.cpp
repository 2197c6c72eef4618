// What `pull`, `stop` and `usage today` cost the stand-in engine on data homes with long
// histories: the mission pulled has no past runs, or 3 000; twenty other agents have 300
// runs each. Each figure is the median wall time of one engine process, launch to exit.
// Run: build/benchmarks/bench_engine_bench [--before <engine>] [--rounds N]
// Prints a table; with --before, that engine (an older build) is measured too. Every home is
// measured once per round, turn about, so all figures of a table see the same machine load.
// (ZEPHLE_BENCH_DIR picks the folder the homes are generated in; the system temp folder else.)
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kOtherAgents = 20;
constexpr int kOtherRuns = 300;

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// A finished pull as the engine leaves it, dated `when`.
void pastRun(const QString& runs, const QDateTime& when)
{
    const QString dir = runs + "/" + when.toString("yyyyMMdd-HHmmss");
    QDir().mkpath(dir);
    put(dir + "/kind", "pull\n");
    put(dir + "/status", "done\n");
    put(dir + "/pid", "4242\n");
    put(dir + "/model", "claude-sonnet-5-5\n");
    put(dir + "/input.md", "Pull now and write your report.\n");
    put(dir + "/result.md", "Nothing new.\n");
    put(dir + "/meta.json",
        R"({"total_cost_usd":0.01,"duration_ms":5000,"is_error":false,"exit_code":0,)"
        R"("usage":{"input_tokens":100,"output_tokens":50,"cache_creation_input_tokens":0,"cache_read_input_tokens":10}})");
}

void agent(const QString& home, const QString& name, int runs)
{
    const QString dir = home + "/agents/" + name;
    QDir().mkpath(dir + "/runs");
    put(dir + "/persona.md", "# " + name.toUtf8() + "\n\n> A mission.\n");
    put(dir + "/mission.json", "{\n  \"title\" : \"" + name.toUtf8() + "\"\n}");
    // Hidden: the runs end the moment they are stopped, with no minimum working time.
    put(dir + "/agent.json", "{\"hidden\": true}");
    // One run every 37 minutes, back from yesterday: 3 000 runs span about 77 days.
    const QDateTime last = QDateTime(QDate::currentDate().addDays(-1), QTime(23, 0));
    for (int i = 0; i < runs; ++i)
        pastRun(dir + "/runs", last.addSecs(-qint64(i) * 37 * 60));
}

struct Home {
    QString user; // $HOME, with the agent stand-in in .local/bin
    QString data; // the data home

    Home(const QString& root, int missionRuns) : user(root + "/home"), data(user + "/.zephle")
    {
        QDir().mkpath(user + "/.local/bin");
        // An agent that waits to be stopped: the engine alone is measured.
        put(user + "/.local/bin/claude", "#!/bin/sh\nexec sleep 3600\n");
        QFile::setPermissions(user + "/.local/bin/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        agent(data, "mission-bench", missionRuns);
        for (int a = 0; a < kOtherAgents; ++a)
            agent(data, QStringLiteral("mission-other-%1").arg(a), kOtherRuns);
    }

    qint64 time(const QString& engine, const QStringList& args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", user);
        env.insert("ZEPHLE_HOME", data);
        env.insert("PATH", user + "/.local/bin:/usr/bin:/bin");
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(engine, args);
        p.waitForFinished(60000);
        return t.nsecsElapsed() / 1000;
    }
};

double median(QList<qint64> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] / 1000.0 : (v[n / 2 - 1] + v[n / 2]) / 2000.0;
}

struct Figures {
    QList<qint64> first, pull, stop, usage; // µs
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString after = QDir::cleanPath(app.applicationDirPath() + "/../bundle/Resources/zephle/bin/zephle");
    QString before;
    int rounds = 15;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--engine")
            after = args[i + 1];
        else if (args[i] == "--before")
            before = args[i + 1];
        else if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());
    }
    QStringList engines{after};
    if (!before.isEmpty())
        engines.prepend(before);
    const QString root = qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath());

    std::printf("engine bench: %d rounds; mission with 0 or 3000 past runs, %d other agents x %d runs\n", rounds,
                kOtherAgents, kOtherRuns);
    std::printf("%-10s %-8s %12s %12s %12s %12s\n", "engine", "history", "first pull", "pull", "stop", "usage today");
    // Every engine gets homes of its own, made the same way (one's registry of live runs must
    // not speed up the other), and every home is measured in every round, turn about, so all
    // figures see the same machine load.
    struct Case {
        int engine;
        int history;
    };
    QList<Case> cases;
    for (const int history : {0, 3000})
        for (int e = 0; e < engines.size(); ++e)
            cases << Case{e, history};
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    QList<Home> homes;
    QList<Figures> figures(cases.size());
    for (const Case& c : cases) {
        dirs.push_back(std::make_unique<QTemporaryDir>(root + "/zephle-engine-bench-XXXXXX"));
        homes << Home(dirs.back()->path(), c.history);
    }
    for (int r = 0; r < rounds; ++r) {
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const QString& engine = engines[cases[i].engine];
            const qint64 pull = homes[i].time(engine, {"pull", "mission-bench"});
            (r == 0 ? figures[i].first : figures[i].pull) << pull;
            figures[i].stop << homes[i].time(engine, {"stop", "mission-bench"});
            figures[i].usage << homes[i].time(engine, {"usage", "today"});
        }
    }
    for (qsizetype i = 0; i < cases.size(); ++i) {
        std::printf("%-10s %-8d %9.1f ms %9.1f ms %9.1f ms %9.1f ms\n",
                    cases[i].engine + 1 == engines.size() ? "this" : "before", cases[i].history,
                    median(figures[i].first), median(figures[i].pull), median(figures[i].stop),
                    median(figures[i].usage));
    }
    return 0;
}
