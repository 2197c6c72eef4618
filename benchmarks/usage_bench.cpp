// What `usage 7` and `stats all` cost the stand-in engine over a generated corpus of Claude Code
// transcripts (20 projects x 20 sessions x 400 lines, spread over the last 18 days), beside the
// usage tool people use for this today, ccusage 18.0.11 (`daily --json --offline`, installed
// with npm into a scratch folder by this benchmark, never by the build). Figures are medians of
// one process, launch to exit, and its peak resident memory:
//   cold     nothing kept (the cache folder removed): every transcript is read and counted
//   again    nothing changed since the run before: the kept count answers
//   changed  one line appended to one transcript: that transcript is read, the rest come from
//            the kept figures (cache/usage-index/), and the period is counted again
// The transcripts themselves are in the page cache in both cases, as they are for ccusage,
// which keeps nothing between runs. Beside them, `cat` of every transcript to /dev/null: what
// reading the bytes once costs, which a cold report should stay near. --scale N gives N times
// the sessions per project (--scale 6: about a million lines, a long year of work), and
// --before <path> runs a second engine (an older build) on the same corpus in the same rounds,
// and then checks that both print the same bytes for every period, counted from nothing and
// after the appended lines.
// Run: build/benchmarks/bench_usage_bench [--engine <path>] [--before <path>] [--rounds N] [--scale N]
//      [--no-ccusage]
// (ZEPHLE_BENCH_DIR picks the folder the corpus and ccusage go in; the system temp folder else.)
#include "transcript_corpus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace benchcorpus;

namespace {

constexpr int kUsageProjects = 20;
constexpr int kUsageSessions = 20;
constexpr int kUsageLines = 400;
const char* const kCcusage = "ccusage@18.0.11";

// ccusage installed under `dir`, or empty when npm is missing or the install failed.
QString installCcusage(const QString& dir)
{
    const QString bin = dir + "/node_modules/.bin/ccusage";
    if (QFileInfo(bin).isExecutable())
        return bin;
    QDir().mkpath(dir);
    QProcess npm;
    npm.setProgram("npm");
    npm.setArguments({"install", "--prefix", dir, kCcusage, "--no-audit", "--no-fund", "--silent"});
    npm.start();
    if (!npm.waitForFinished(300'000) || npm.exitCode() != 0) {
        std::printf("ccusage: npm install %s failed: %s\n", kCcusage, npm.readAllStandardError().left(300).constData());
        return {};
    }
    return QFileInfo(bin).isExecutable() ? bin : QString();
}

// What `engine` prints for `args` with the data home `data`.
QByteArray engineAnswer(const QString& engine, const QString& home, const QString& data, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env;
    env.insert("HOME", home);
    env.insert("ZEPHLE_HOME", data);
    env.insert("PATH", "/usr/bin:/bin");
    p.setProcessEnvironment(env);
    p.start(engine, args);
    p.waitForFinished(600'000);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray("failed: ") + p.readAllStandardError();
}

// Whether the two engines print the same reports: each from nothing (data homes of their own),
// then again after one more line (from their kept index).
bool sameReports(const QString& before, const QString& engine, const QString& home, const QString& scratch,
                 const std::function<void()>& appendLine)
{
    const QStringList periods[]
        = {{"usage", "7"}, {"usage", "today"}, {"stats", "all"}, {"stats", "30"}, {"stats", "7"}};
    bool same = true;
    for (const char* when : {"from nothing", "after one more line"}) {
        for (const QStringList& args : periods) {
            const QByteArray a = engineAnswer(before, home, scratch + "/before-data", args);
            const QByteArray b = engineAnswer(engine, home, scratch + "/after-data", args);
            std::printf("same report, %s %s: %s\n", when, qPrintable(args.join(' ')),
                        a == b && !a.startsWith("failed") ? "yes" : "NO");
            same = same && a == b;
        }
        appendLine();
    }
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString engine = QDir::cleanPath(app.applicationDirPath() + "/../bundle/Resources/zephle/bin/zephle");
    QString before;
    int rounds = 5;
    int scale = 1;
    bool withCcusage = !args.contains("--no-ccusage");
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--engine")
            engine = args[i + 1];
        else if (args[i] == "--before")
            before = args[i + 1];
        else if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--scale")
            scale = std::max(1, args[i + 1].toInt());
    }
    const QString scratch = qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath());
    QTemporaryDir dir(scratch + "/zephle-usage-bench-XXXXXX");
    dir.setAutoRemove(qEnvironmentVariable("ZEPHLE_BENCH_KEEP") != QLatin1String("1"));
    const QString home = dir.path() + "/home", data = home + "/.zephle";
    const QDate first = QDate::currentDate().addDays(-17);
    const int sessions = kUsageSessions * scale;
    qint64 bytes = 0;
    QStringList files;
    for (int p = 0; p < kUsageProjects; ++p) {
        const QString cwd = QStringLiteral("/home/ann/project-%1").arg(p);
        const QString folder = home + "/.claude/projects/" + QString(cwd).replace('/', '-');
        QDir().mkpath(folder);
        for (int s = 0; s < sessions; ++s) {
            const QString id
                = QStringLiteral("%1-%2-4c1b-9e8f-0a1b2c3d4e5f").arg(p, 8, 10, QChar('0')).arg(s, 4, 10, QChar('0'));
            const QByteArray t = transcript(cwd, id, kUsageLines, s, p * sessions + s, first);
            files << folder + "/" + id + ".jsonl";
            QFile f(files.last());
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            f.write(t);
            bytes += t.size();
        }
    }
    const QString ccusage = withCcusage ? installCcusage(scratch + "/zephle-bench-ccusage-18.0.11") : QString();
    const QString cache = data + "/cache";
    // One more reply on the last line of a transcript, a different one each time.
    int appended = 0;
    const auto appendLine = [&] {
        QFile f(files.at(appended % files.size()));
        if (f.open(QIODevice::Append))
            f.write(transcript("/home/ann/project-0", "extra", 2, 17, 100000 + appended, first).split('\n').value(1)
                    + "\n");
        ++appended;
    };
    std::printf("usage bench: %d projects x %d sessions x %d lines, %.1f MB; %d rounds (%s)\n", kUsageProjects,
                sessions, kUsageLines, bytes / 1e6, rounds, qPrintable(dir.path()));
    struct Cases {
        Figures usageCold, usageAgain, usageChanged, statsCold, statsAgain, statsChanged;
    };
    Cases ours, older;
    Figures theirs, readOnce;
    const auto round = [&](const QString& program, Cases& c) {
        QDir(cache).removeRecursively();
        c.usageCold.add(runEngine(program, home, data, {"usage", "7"}));
        c.usageAgain.add(runEngine(program, home, data, {"usage", "7"}));
        appendLine();
        c.usageChanged.add(runEngine(program, home, data, {"usage", "7"}));
        QDir(cache).removeRecursively();
        c.statsCold.add(runEngine(program, home, data, {"stats", "all"}));
        c.statsAgain.add(runEngine(program, home, data, {"stats", "all"}));
        appendLine();
        c.statsChanged.add(runEngine(program, home, data, {"stats", "all"}));
    };
    for (int r = 0; r < rounds; ++r) {
        readOnce.add(runProcess("/bin/cat", files, {"PATH=/usr/bin:/bin"}));
        if (!before.isEmpty())
            round(before, older);
        round(engine, ours);
        if (!ccusage.isEmpty())
            theirs.add(runProcess(ccusage, {"daily", "--json", "--offline"},
                                  {"HOME=" + home, "CLAUDE_CONFIG_DIR=" + home + "/.claude", "PATH=/usr/bin:/bin"}));
    }
    std::printf("%-26s %12s %12s %10s\n", "case (medians)", "wall", "cpu", "peak RSS");
    auto line = [](const char* name, const Figures& f) {
        std::printf("%-26s %9.1f ms %9.1f ms %7.1f MB\n", name, median(f.wall), median(f.cpu), median(f.rss) / 1024.0);
    };
    line("cat of the transcripts", readOnce);
    if (!before.isEmpty()) {
        line("before: usage 7, cold", older.usageCold);
        line("before: usage 7, again", older.usageAgain);
        line("before: usage 7, changed", older.usageChanged);
        line("before: stats all, cold", older.statsCold);
        line("before: stats all, again", older.statsAgain);
        line("before: stats all, changed", older.statsChanged);
    }
    const Figures &usageCold = ours.usageCold, &statsCold = ours.statsCold;
    line("usage 7, cold", usageCold);
    line("usage 7, again", ours.usageAgain);
    line("usage 7, changed", ours.usageChanged);
    line("stats all, cold", statsCold);
    line("stats all, again", ours.statsAgain);
    line("stats all, changed", ours.statsChanged);
    std::printf("cold against cat: usage 7 %.2fx, stats all %.2fx\n", median(usageCold.wall) / median(readOnce.wall),
                median(statsCold.wall) / median(readOnce.wall));
    if (!before.isEmpty() && !sameReports(before, engine, home, dir.path(), appendLine))
        return 1;
    if (theirs.wall.empty()) {
        std::printf("ccusage daily --json: not run\n");
        return 0;
    }
    line("ccusage daily --json", theirs);
    const double their = median(theirs.wall), theirRss = median(theirs.rss);
    std::printf("cold against ccusage: usage 7 %.1fx faster at %.2f of its memory; stats all %.1fx faster at %.2f\n",
                their / median(usageCold.wall), median(usageCold.rss) / theirRss, their / median(statsCold.wall),
                median(statsCold.rss) / theirRss);
    return 0;
}
