// What `history 150` costs the stand-in engine over a corpus of Claude Code transcripts the size
// of a busy machine's: 10 projects x 20 sessions x 400 lines (about 56 MB), written here in the
// shapes Claude Code writes (prompts, answers in several lines repeating their usage, tool calls
// and results, side tasks, now and then a pasted picture). Figures are medians of one engine
// process, launch to exit, and its peak resident memory:
//   cold       no kept index: every transcript is read
//   unchanged  the index of the run before: nothing is read again
//   one grown  one transcript has grown by a line since the run before
// and, for comparison, the start of any engine process (`app-accounts`, which reads nothing),
// `usage 7` with nothing kept over the same transcripts (its own data home, emptied each round),
// once as they lie and once with every transcript written today (touched, as a copy of them all
// would be: none of them then is too old to read), and four `cat`s run side by side over a
// quarter of the transcripts each, to /dev/null: what
// reading the bytes on four cores costs, which a cold listing and a cold report should stay near. --scale N gives
// N times the sessions per project (--scale 11: about 700 MB); --before <path> runs an older
// engine's cases in the same rounds, alternately. The sessions lie on the 18 days up to
// yesterday, and each file was last written at its last line's time, as Claude Code leaves them.
// Run: build/benchmarks/bench_history_bench [--engine <path>] [--before <path>] [--rounds N] [--scale N]
// (ZEPHLE_BENCH_DIR picks the folder the corpus is generated in; the system temp folder else.)
#include "transcript_corpus.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace benchcorpus;

namespace {

constexpr int kProjects = 10;
constexpr int kSessions = 20;
constexpr int kLines = 400;

// Four `cat`s side by side, each over a quarter of `files`: the wall time from the first start to
// the last end.
double fourCats(const QStringList& files)
{
    QElapsedTimer t;
    t.start();
    std::vector<std::unique_ptr<QProcess>> cats;
    for (int i = 0; i < 4; ++i) {
        QStringList quarter;
        for (qsizetype f = i; f < files.size(); f += 4)
            quarter << files.at(f);
        auto cat = std::make_unique<QProcess>();
        cat->setStandardOutputFile(QProcess::nullDevice());
        cat->start("/bin/cat", quarter);
        cats.push_back(std::move(cat));
    }
    for (auto& cat : cats)
        cat->waitForFinished(-1);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString engine = QDir::cleanPath(app.applicationDirPath() + "/../bundle/Resources/zephle/bin/zephle");
    QString before;
    int rounds = 9;
    int scale = 1;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--engine")
            engine = args[i + 1];
        else if (args[i] == "--before")
            before = args[i + 1];
        else if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--scale")
            scale = std::max(1, args[i + 1].toInt());
    }
    const int sessions = kSessions * scale;
    QTemporaryDir dir(qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath()) + "/zephle-history-bench-XXXXXX");
    // ZEPHLE_BENCH_KEEP=1 leaves the corpus in place, for a profiler.
    dir.setAutoRemove(qEnvironmentVariable("ZEPHLE_BENCH_KEEP") != QLatin1String("1"));
    const QString home = dir.path() + "/home", data = home + "/.zephle";
    qint64 bytes = 0;
    QString grown;
    QStringList files;
    std::vector<timespec> written; // each file's last write: its last line's time
    const QDate first = QDate::currentDate().addDays(-18);
    // Sets a file's last write, as a time or as now.
    const auto setWritten = [](const QString& path, const timespec& at) {
        const timespec times[2] = {at, at};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
    };
    for (int p = 0; p < kProjects; ++p) {
        const QString cwd = QStringLiteral("/home/ann/project-%1").arg(p);
        const QString folder = home + "/.claude/projects/" + QString(cwd).replace('/', '-');
        QDir().mkpath(folder);
        for (int s = 0; s < sessions; ++s) {
            const QString id
                = QStringLiteral("%1-%2-4c1b-9e8f-0a1b2c3d4e5f").arg(p, 8, 10, QChar('0')).arg(s, 4, 10, QChar('0'));
            const QByteArray t = transcript(cwd, id, kLines, s, p * sessions + s, first);
            files << folder + "/" + id + ".jsonl";
            QFile f(files.last());
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            f.write(t);
            f.close();
            bytes += t.size();
            grown = f.fileName();
            const qsizetype at = t.lastIndexOf(R"("timestamp":")") + 13;
            const QDateTime last = QDateTime::fromString(QString::fromLatin1(t.mid(at, 24)), Qt::ISODateWithMs);
            const qint64 ms = last.toMSecsSinceEpoch();
            written.push_back({time_t(ms / 1000), long(ms % 1000) * 1'000'000});
            if (!last.isValid() || !setWritten(files.last(), written.back()))
                return 1;
        }
    }
    const QString index = data + "/cache/history-index.json";
    std::printf("history bench: %d projects x %d sessions x %d lines, %.1f MB; %d rounds (%s)\n", kProjects, sessions,
                kLines, bytes / 1e6, rounds, qPrintable(dir.path()));
    struct Cases {
        Figures cold, unchanged, oneNew, start, usageCold, usageAllNew;
    };
    Cases ours, older;
    std::vector<double> cats;
    const auto round = [&](const QString& program, Cases& c) {
        QFile::remove(index);
        c.cold.add(runEngine(program, home, data, {"history", "150"}));
        c.unchanged.add(runEngine(program, home, data, {"history", "150"}));
        QFile f(grown);
        if (f.open(QIODevice::Append))
            f.write(
                R"({"type":"user","isSidechain":false,"cwd":"/x","message":{"role":"user","content":"one more"},"timestamp":"2025-09-28T10:00:00.000Z"})"
                "\n");
        f.close();
        c.oneNew.add(runEngine(program, home, data, {"history", "150"}));
        // Any engine process costs its start: the smallest subcommand shows what that is.
        c.start.add(runEngine(program, home, data, {"app-accounts"}));
        const QString usageData = dir.path() + "/usage-data";
        QDir(usageData).removeRecursively();
        c.usageCold.add(runEngine(program, home, usageData, {"usage", "7"}));
        for (const QString& file : files)
            setWritten(file, {0, UTIME_NOW});
        QDir(usageData).removeRecursively();
        c.usageAllNew.add(runEngine(program, home, usageData, {"usage", "7"}));
        for (qsizetype i = 0; i < files.size(); ++i)
            if (files.at(i) != grown)
                setWritten(files.at(i), written[size_t(i)]);
    };
    for (int r = 0; r < rounds; ++r) {
        cats.push_back(fourCats(files));
        if (!before.isEmpty())
            round(before, older);
        round(engine, ours);
    }
    std::printf("%-22s %12s %12s %10s\n", "case (medians)", "wall", "cpu", "peak RSS");
    auto line = [](const char* name, const Figures& f) {
        std::printf("%-22s %9.1f ms %9.1f ms %7.1f MB\n", name, median(f.wall), median(f.cpu), median(f.rss) / 1024.0);
    };
    std::printf("%-22s %9.1f ms\n", "four cats side by side", median(cats));
    if (!before.isEmpty()) {
        line("before: cold", older.cold);
        line("before: unchanged", older.unchanged);
        line("before: one grown", older.oneNew);
        line("before: start", older.start);
        line("before: usage 7, cold", older.usageCold);
        line("before: usage 7, all new", older.usageAllNew);
    }
    line("history 150, cold", ours.cold);
    line("history 150, unchanged", ours.unchanged);
    line("history 150, one grown", ours.oneNew);
    line("app-accounts (start)", ours.start);
    line("usage 7, cold", ours.usageCold);
    line("usage 7, all new", ours.usageAllNew);
    std::printf("cold against four cats: %.2fx", median(ours.cold.wall) / median(cats));
    if (!before.isEmpty())
        std::printf(" (before %.2fx)", median(older.cold.wall) / median(cats));
    std::printf("\nusage 7 cold against four cats: %.2fx", median(ours.usageCold.wall) / median(cats));
    if (!before.isEmpty())
        std::printf(" (before %.2fx)", median(older.usageCold.wall) / median(cats));
    std::printf("\nusage 7 cold, every file new, against four cats: %.2fx",
                median(ours.usageAllNew.wall) / median(cats));
    if (!before.isEmpty())
        std::printf(" (before %.2fx)", median(older.usageAllNew.wall) / median(cats));
    std::printf("\n");
    return 0;
}
