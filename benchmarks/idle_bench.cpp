// What the running app costs while nobody uses it: the real app on a virtual X server of its
// own (Xvfb with openbox, no tray, so the agents window opens) with the dock open, left alone
// after its start, and the CPU time of all its threads read from /proc over a few rounds.
// Run: build/benchmarks/bench_idle_bench [--rounds N] [--seconds S] [--settle S] [--app <zephle>]
// Prints each round, the median in % of one core, and the threads that took the most. Needs
// Xvfb and openbox (scripts/setup installs them). The app runs with a fresh home in a
// temporary folder; ZEPHLE_BENCH_LOG=1 prints its log at the end.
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
    QString app;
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
        else if (a[i] == QLatin1String("--app"))
            out.app = a[++i];
    }
    return out;
}

// Nanoseconds each thread of `pid` has run, by thread id (the first field of its schedstat).
QHash<QString, qint64> threadTimes(qint64 pid, QHash<QString, QString>* names = nullptr)
{
    QHash<QString, qint64> out;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(task + u'/' + tid + QStringLiteral("/schedstat"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        out.insert(tid, f.readAll().split(' ').value(0).toLongLong());
        if (names) {
            QFile comm(task + u'/' + tid + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly))
                names->insert(tid, QString::fromUtf8(comm.readAll().trimmed()));
        }
    }
    return out;
}

double idleMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const IdleArgs args = idleArgs(qapp.arguments());
    if (!QFile::exists(args.app)) {
        std::fprintf(stderr, "idle: no app at %s (build the zephle target, or pass --app)\n", qPrintable(args.app));
        return 2;
    }
    for (const char* tool : {"Xvfb", "openbox"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "idle: needs %s (scripts/setup installs it)\n", tool);
            return 2;
        }

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zephle-idle-bench-XXXXXX"));
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A display of our own: Xvfb picks a free number and prints it.
    benchapp::Started xvfb;
    const QByteArray display = benchapp::startXvfb(xvfb);
    if (display.isEmpty()) {
        std::fprintf(stderr, "idle: Xvfb did not start\n");
        return 1;
    }
    QProcessEnvironment env = benchapp::appEnvironment(display, home.path(), home.path() + QStringLiteral("/run"));
    const QString log = home.path() + QStringLiteral("/zephle.log");
    env.insert(QStringLiteral("ZEPHLE_LOG"), log);

    benchapp::Started wm;
    wm.p->setProcessEnvironment(env);
    wm.p->start(QStringLiteral("openbox"), {});
    benchapp::Started app;
    app.p->setProcessEnvironment(env);
    app.p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.p->setStandardOutputFile(QProcess::nullDevice());
    app.p->start(args.app, {QStringLiteral("--dock-open")});
    if (!app.p->waitForStarted(5000)) {
        std::fprintf(stderr, "idle: the app did not start\n");
        return 1;
    }
    const qint64 pid = app.p->processId();
    const auto logHas = [&log](const char* text) {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
    };
    if (!benchapp::waitUntil([&] { return logHas("agents: store running") || app.p->state() == QProcess::NotRunning; },
                             30000)
        || app.p->state() == QProcess::NotRunning) {
        std::fprintf(stderr, "idle: the app did not come up (see %s)\n", qPrintable(log));
        return 1;
    }
    // The start-up steps and their checks run in the first seconds; idle is what follows.
    QThread::sleep(args.settle);
    const QStringList windows = benchapp::XDisplay(display).windowsOf(pid);
    std::printf("idle: %s, pid %lld on %s, windows: %s\n", qPrintable(args.app), pid, display.constData(),
                qPrintable(windows.join(QStringLiteral(", "))));

    std::vector<double> rounds;
    QHash<QString, qint64> perThread;
    QHash<QString, QString> names;
    for (int r = 0; r < args.rounds; ++r) {
        const QHash<QString, qint64> before = threadTimes(pid, &names);
        QElapsedTimer wall;
        wall.start();
        QThread::sleep(args.seconds);
        const QHash<QString, qint64> after = threadTimes(pid, &names);
        const qint64 ns = wall.nsecsElapsed();
        qint64 used = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const qint64 d = it.value() - before.value(it.key(), 0);
            used += d;
            perThread[it.key()] += d;
        }
        rounds.push_back(100.0 * double(used) / double(ns));
        std::printf("round %d: %.3f %% of one core over %d s\n", r + 1, rounds.back(), args.seconds);
        std::fflush(stdout);
    }
    std::printf("idle CPU, agents window and dock open: %.3f %% of one core (median of %d rounds of %d s)\n",
                idleMedian(rounds), args.rounds, args.seconds);
    QList<std::pair<qint64, QString>> busiest;
    for (auto it = perThread.cbegin(); it != perThread.cend(); ++it)
        busiest.append({it.value(), it.key()});
    std::sort(busiest.begin(), busiest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const double total = double(args.rounds) * args.seconds * 1e9;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, busiest.size()); ++i)
        std::printf("  thread %s (%s): %.3f %%\n", qPrintable(busiest[i].second),
                    qPrintable(names.value(busiest[i].second)), 100.0 * double(busiest[i].first) / total);
    if (qEnvironmentVariableIntValue("ZEPHLE_BENCH_LOG")) {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "%s", f.readAll().constData());
    }
    return 0;
}
