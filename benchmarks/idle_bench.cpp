// What the running app costs while nobody uses it: the real app on a virtual X server of its
// own (Xvfb with openbox, no tray, so the agents window opens) with the dock open, left alone
// after its start; the CPU time of all its threads and their wake-ups (the context switches
// /proc counts: each time a thread went to sleep or was put aside, it had been woken) read from
// /proc over a few rounds. --before <zephle> runs an older build beside it at the same time,
// each on a server and home of its own, so both are measured over the same seconds; --missions
// M gives both homes M missions of --runs R finished runs.
// Run: build/benchmarks/bench_idle_bench [--rounds N] [--seconds S] [--settle S] [--app <zephle>]
//      [--before <zephle>] [--missions M] [--runs R]
// Prints each round, the medians in % of one core and wake-ups a second, and the threads that
// took the most. Needs Xvfb and openbox (scripts/setup installs them). The apps run with fresh
// homes in temporary folders; ZEPHLE_BENCH_LOG=1 prints their logs at the end.
#include "app_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct IdleArgs {
    int rounds = 5;
    int seconds = 10;
    int settle = 12;
    int missions = 0;
    int runs = 40;
    QString app;
    QString before;
};

IdleArgs idleArgs(const QStringList& a)
{
    IdleArgs out;
    out.app = QCoreApplication::applicationDirPath() + QStringLiteral("/../bundle/bin/zephle");
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == QLatin1String("--rounds"))
            out.rounds = std::max(1, a[++i].toInt());
        else if (a[i] == QLatin1String("--seconds"))
            out.seconds = std::max(1, a[++i].toInt());
        else if (a[i] == QLatin1String("--settle"))
            out.settle = std::max(0, a[++i].toInt());
        else if (a[i] == QLatin1String("--missions"))
            out.missions = std::max(0, a[++i].toInt());
        else if (a[i] == QLatin1String("--runs"))
            out.runs = std::max(0, a[++i].toInt());
        else if (a[i] == QLatin1String("--app"))
            out.app = a[++i];
        else if (a[i] == QLatin1String("--before"))
            out.before = a[++i];
    }
    return out;
}

struct ThreadCounts {
    qint64 ns = 0;       // run time, the first field of its schedstat
    qint64 switches = 0; // voluntary and involuntary context switches
};

// What each thread of `pid` has run and how often it was switched out, by thread id.
QHash<QString, ThreadCounts> threadCounts(qint64 pid, QHash<QString, QString>* names = nullptr)
{
    QHash<QString, ThreadCounts> out;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(task + u'/' + tid + QStringLiteral("/schedstat"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ThreadCounts c;
        c.ns = f.readAll().split(' ').value(0).toLongLong();
        QFile status(task + u'/' + tid + QStringLiteral("/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                    c.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        out.insert(tid, c);
        if (names) {
            QFile comm(task + u'/' + tid + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly))
                names->insert(tid, QString::fromUtf8(comm.readAll().trimmed()));
        }
    }
    return out;
}

// One app under watch: its X server, window manager, home and process, and what it spent.
struct Subject {
    QString label, app, log;
    std::unique_ptr<QTemporaryDir> home;
    benchapp::Started xvfb, wm, proc;
    QByteArray display;
    qint64 pid = 0;
    std::vector<double> cpu, wakes;
    QHash<QString, qint64> perThread;
    QHash<QString, QString> names;
    QHash<QString, ThreadCounts> before;
};

bool startSubject(Subject& s, const IdleArgs& args)
{
    s.home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zephle-idle-bench-XXXXXX"));
    const QString home = s.home->path();
    QDir(home).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (args.missions > 0)
        benchapp::makeHome(home, args.missions, args.runs);
    // A display of its own: Xvfb picks a free number and prints it.
    s.display = benchapp::startXvfb(s.xvfb);
    if (s.display.isEmpty()) {
        std::fprintf(stderr, "idle: Xvfb did not start\n");
        return false;
    }
    QProcessEnvironment env = benchapp::appEnvironment(s.display, home, home + QStringLiteral("/run"));
    s.log = home + QStringLiteral("/zephle.log");
    env.insert(QStringLiteral("ZEPHLE_LOG"), s.log);
    s.wm.p->setProcessEnvironment(env);
    s.wm.p->start(QStringLiteral("openbox"), {});
    s.proc.p->setProcessEnvironment(env);
    s.proc.p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    s.proc.p->setStandardOutputFile(QProcess::nullDevice());
    s.proc.p->start(s.app, {QStringLiteral("--dock-open")});
    if (!s.proc.p->waitForStarted(5000)) {
        std::fprintf(stderr, "idle: %s did not start\n", qPrintable(s.app));
        return false;
    }
    s.pid = s.proc.p->processId();
    return true;
}

bool cameUp(Subject& s)
{
    const auto logHas = [&s](const char* text) {
        QFile f(s.log);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
    };
    if (!benchapp::waitUntil(
            [&] { return logHas("agents: store running") || s.proc.p->state() == QProcess::NotRunning; }, 60000)
        || s.proc.p->state() == QProcess::NotRunning) {
        std::fprintf(stderr, "idle: %s did not come up (see %s)\n", qPrintable(s.app), qPrintable(s.log));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const IdleArgs args = idleArgs(qapp.arguments());
    for (const QString& app : {args.app, args.before}) {
        if (!app.isEmpty() && !QFile::exists(app)) {
            std::fprintf(stderr, "idle: no app at %s (build the zephle target, or pass --app)\n", qPrintable(app));
            return 2;
        }
    }
    for (const char* tool : {"Xvfb", "openbox"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "idle: needs %s (scripts/setup installs it)\n", tool);
            return 2;
        }

    std::vector<std::unique_ptr<Subject>> subjects;
    if (!args.before.isEmpty()) {
        subjects.push_back(std::make_unique<Subject>());
        subjects.back()->label = QStringLiteral("before");
        subjects.back()->app = args.before;
    }
    subjects.push_back(std::make_unique<Subject>());
    subjects.back()->label = QStringLiteral("this build");
    subjects.back()->app = args.app;
    for (auto& s : subjects)
        if (!startSubject(*s, args))
            return 1;
    for (auto& s : subjects)
        if (!cameUp(*s))
            return 1;
    // The start-up steps and their checks run in the first seconds; idle is what follows.
    QThread::sleep(args.settle);
    for (auto& s : subjects) {
        const QStringList windows = benchapp::XDisplay(s->display).windowsOf(s->pid);
        std::printf("idle: %s: %s, pid %lld on %s, %d missions x %d runs, windows: %s\n", qPrintable(s->label),
                    qPrintable(s->app), s->pid, s->display.constData(), args.missions, args.runs,
                    qPrintable(windows.join(QStringLiteral(", "))));
    }

    for (int r = 0; r < args.rounds; ++r) {
        for (auto& s : subjects)
            s->before = threadCounts(s->pid, &s->names);
        QElapsedTimer wall;
        wall.start();
        QThread::sleep(args.seconds);
        const qint64 ns = wall.nsecsElapsed();
        for (auto& s : subjects) {
            const QHash<QString, ThreadCounts> after = threadCounts(s->pid, &s->names);
            qint64 used = 0, switches = 0;
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                const ThreadCounts was = s->before.value(it.key());
                used += it->ns - was.ns;
                switches += it->switches - was.switches;
                s->perThread[it.key()] += it->ns - was.ns;
            }
            s->cpu.push_back(100.0 * double(used) / double(ns));
            s->wakes.push_back(double(switches) * 1e9 / double(ns));
            std::printf("round %d: %s: %.3f %% of one core, %.1f wake-ups/s over %d s\n", r + 1, qPrintable(s->label),
                        s->cpu.back(), s->wakes.back(), args.seconds);
        }
        std::fflush(stdout);
    }
    for (auto& s : subjects) {
        std::printf("idle, agents window and dock open, %d missions: %s: %.3f %% of one core, %.1f wake-ups/s "
                    "(medians of %d rounds of %d s)\n",
                    args.missions, qPrintable(s->label), benchapp::median(s->cpu), benchapp::median(s->wakes),
                    args.rounds, args.seconds);
        QList<std::pair<qint64, QString>> busiest;
        for (auto it = s->perThread.cbegin(); it != s->perThread.cend(); ++it)
            busiest.append({it.value(), it.key()});
        std::sort(busiest.begin(), busiest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        const double total = double(args.rounds) * args.seconds * 1e9;
        for (qsizetype i = 0; i < std::min<qsizetype>(4, busiest.size()); ++i)
            std::printf("  thread %s (%s): %.3f %%\n", qPrintable(busiest[i].second),
                        qPrintable(s->names.value(busiest[i].second)), 100.0 * double(busiest[i].first) / total);
        if (qEnvironmentVariableIntValue("ZEPHLE_BENCH_LOG")) {
            QFile f(s->log);
            if (f.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "%s", f.readAll().constData());
        }
    }
    return 0;
}
