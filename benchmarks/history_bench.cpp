// What `history 150` costs the stand-in engine over a corpus of Claude Code transcripts the size
// of a busy machine's: 10 projects x 20 sessions x 400 lines (about 56 MB), written here in the
// shapes Claude Code writes (prompts, answers in several lines repeating their usage, tool calls
// and results, side tasks, now and then a pasted picture). Figures are medians of one engine
// process, launch to exit, and its peak resident memory:
//   cold       no kept index: every transcript is read
//   unchanged  the index of the run before: nothing is read again
//   one grown  one transcript has grown by a line since the run before
// and, for comparison, the start of any engine process (`app-accounts`, which reads nothing).
// Run: build/benchmarks/bench_history_bench [--engine <path>] [--rounds N]
// (ZEPHLE_BENCH_DIR picks the folder the corpus is generated in; the system temp folder else.)
#include "transcript_corpus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace benchcorpus;

namespace {

constexpr int kProjects = 10;
constexpr int kSessions = 20;
constexpr int kLines = 400;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString engine = QDir::cleanPath(app.applicationDirPath() + "/../bundle/Resources/zephle/bin/zephle");
    int rounds = 9;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--engine")
            engine = args[i + 1];
        else if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir dir(qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath()) + "/zephle-history-bench-XXXXXX");
    // ZEPHLE_BENCH_KEEP=1 leaves the corpus in place, for a profiler.
    dir.setAutoRemove(qEnvironmentVariable("ZEPHLE_BENCH_KEEP") != QLatin1String("1"));
    const QString home = dir.path() + "/home", data = home + "/.zephle";
    qint64 bytes = 0;
    QString grown;
    for (int p = 0; p < kProjects; ++p) {
        const QString cwd = QStringLiteral("/home/ann/project-%1").arg(p);
        const QString folder = home + "/.claude/projects/" + QString(cwd).replace('/', '-');
        QDir().mkpath(folder);
        for (int s = 0; s < kSessions; ++s) {
            const QString id
                = QStringLiteral("%1-%2-4c1b-9e8f-0a1b2c3d4e5f").arg(p, 8, 10, QChar('0')).arg(s, 4, 10, QChar('0'));
            const QByteArray t = transcript(cwd, id, kLines, s, p * kSessions + s);
            QFile f(folder + "/" + id + ".jsonl");
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            f.write(t);
            bytes += t.size();
            grown = f.fileName();
        }
    }
    const QString index = data + "/cache/history-index.json";
    std::printf("history bench: %d projects x %d sessions x %d lines, %.1f MB; %d rounds (%s)\n", kProjects, kSessions,
                kLines, bytes / 1e6, rounds, qPrintable(dir.path()));
    Figures cold, unchanged, oneNew, start;
    for (int r = 0; r < rounds; ++r) {
        QFile::remove(index);
        cold.add(runEngine(engine, home, data, {"history", "150"}));
        unchanged.add(runEngine(engine, home, data, {"history", "150"}));
        QFile f(grown);
        if (f.open(QIODevice::Append))
            f.write(
                R"({"type":"user","isSidechain":false,"cwd":"/x","message":{"role":"user","content":"one more"},"timestamp":"2025-09-28T10:00:00.000Z"})"
                "\n");
        f.close();
        oneNew.add(runEngine(engine, home, data, {"history", "150"}));
        // Any engine process costs its start: the smallest subcommand shows what that is.
        start.add(runEngine(engine, home, data, {"app-accounts"}));
    }
    std::printf("%-22s %12s %12s %10s\n", "case (medians)", "wall", "cpu", "peak RSS");
    auto line = [](const char* name, const Figures& f) {
        std::printf("%-22s %9.1f ms %9.1f ms %7.1f MB\n", name, median(f.wall), median(f.cpu), median(f.rss) / 1024.0);
    };
    line("history 150, cold", cold);
    line("history 150, unchanged", unchanged);
    line("history 150, one grown", oneNew);
    line("app-accounts (start)", start);
    return 0;
}
