// How long a second launch takes to hand its flags to the copy that runs and end, from its start
// to its exit: a plain launch (the running copy comes forward) and one with --mission (the copy
// opens the mission and answers). Two ways are timed side by side: the app's own binary, which
// hands over from inside the app before its GUI is made (the old path), and the `zephle` in
// front of it, which hands over without loading the app. The running copy shows its agents
// window on a virtual X server of its own; each round times every program, one after the other,
// so a busy moment of the machine hits them alike.
// Run: build/benchmarks/bench_handover_bench [--rounds N] [--app <zephle>] [--front <zephle>]
// [--before <zephle>] (--before: an older build to time beside them, handing over to the same
// running copy). Prints the medians in ms, wall and processor time; --version beside them is the
// floor of starting the app at all (its libraries loaded and bound), which the front reaches
// through one exec more. Needs Xvfb and openbox.
#include "app_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

struct HandoverArgs {
    int rounds = 15;
    QString app;
    QString front;
    QString before;
};

HandoverArgs handoverArgs(const QStringList& a)
{
    HandoverArgs out;
    out.app = QCoreApplication::applicationDirPath() + QStringLiteral("/../bundle/bin/zephle");
    out.front = QCoreApplication::applicationDirPath() + QStringLiteral("/../front/bin/zephle");
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == QLatin1String("--rounds"))
            out.rounds = std::max(1, a[++i].toInt());
        else if (a[i] == QLatin1String("--app"))
            out.app = a[++i];
        else if (a[i] == QLatin1String("--front"))
            out.front = a[++i];
        else if (a[i] == QLatin1String("--before"))
            out.before = a[++i];
    }
    return out;
}

// The processor time of the children that ended so far, in ms.
double childrenCpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3
            + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

struct Launch {
    double wallMs = -1;
    double cpuMs = -1;
};

// One launch of `app` with `args` to its exit; wall -1 when it failed.
Launch launch(const QString& app, const QStringList& args, const QProcessEnvironment& env)
{
    const double cpuBefore = childrenCpuMs();
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(app, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    const double wall = double(t.nsecsElapsed()) / 1e6;
    return {wall, childrenCpuMs() - cpuBefore};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const HandoverArgs args = handoverArgs(qapp.arguments());
    QStringList apps{args.app, args.front};
    QStringList labels{QStringLiteral("app"), QStringLiteral("front")};
    if (!args.before.isEmpty()) {
        apps.prepend(args.before);
        labels.prepend(QStringLiteral("before"));
    }
    for (const QString& app : apps)
        if (!QFile::exists(app)) {
            std::fprintf(
                stderr, "handover: nothing at %s (build the zephle and zephle_front targets, or pass --app, --front)\n",
                qPrintable(app));
            return 2;
        }
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/zephle-handover-bench-XXXXXX"));
    const QString run = tmp.path() + QStringLiteral("/run"), home = tmp.path() + QStringLiteral("/home");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString mission = home + QStringLiteral("/.zephle/agents/mission-news");
    QDir().mkpath(mission + QStringLiteral("/runs"));
    for (const auto& [name, bytes] : {std::pair{"/mission.json", R"({"title": "Morning news", "brief": "Read"})"},
                                      std::pair{"/persona.md", "# Morning news\n"}}) {
        QFile f(mission + QString::fromLatin1(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }

    benchapp::Started xvfb;
    const QByteArray display = benchapp::startXvfb(xvfb);
    if (display.isEmpty()) {
        std::fprintf(stderr, "handover: Xvfb did not start\n");
        return 1;
    }
    QProcessEnvironment env = benchapp::appEnvironment(display, home, run);
    const QString log = tmp.path() + QStringLiteral("/zephle.log");
    env.insert(QStringLiteral("ZEPHLE_LOG"), log);
    const auto fail = [&](const QString& why) {
        QFile f(log);
        const QByteArray said = f.open(QIODevice::ReadOnly) ? f.readAll().right(2000) : QByteArray();
        std::fprintf(stderr, "handover: %s\n%s", qPrintable(why), said.constData());
        return 1;
    };
    benchapp::Started wm;
    wm.p->setProcessEnvironment(env);
    wm.p->start(QStringLiteral("openbox"), {});
    const benchapp::XDisplay x(display);
    if (!x.ok()
        || !benchapp::waitUntil(
            [&] { return !x.property(x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).isEmpty(); },
            10000)) {
        std::fprintf(stderr, "handover: openbox did not start on %s\n", display.constData());
        return 1;
    }
    benchapp::Started first;
    first.p->setProcessEnvironment(env);
    first.p->setStandardOutputFile(QProcess::nullDevice());
    first.p->setStandardErrorFile(QProcess::nullDevice());
    first.p->start(args.app, {});
    if (!benchapp::waitUntil([&] { return !x.windowsOf(first.p->processId()).isEmpty(); }, 30000))
        return fail(QStringLiteral("the running copy showed no window within 30 s"));

    // --version hands nothing over: what loading the program costs before any of its own work.
    const QList<QStringList> cases{
        {}, {QStringLiteral("--mission"), QStringLiteral("mission-news")}, {QStringLiteral("--version")}};
    const QStringList caseNames{QStringLiteral("plain launch (reopen)"), QStringLiteral("--mission mission-news"),
                                QStringLiteral("--version (no hand-over)")};
    // times[app][case], wall and processor
    std::vector<std::vector<std::vector<double>>> times(apps.size(), std::vector<std::vector<double>>(cases.size()));
    auto cpu = times;
    for (int r = -1; r < args.rounds; ++r) { // a first round unmeasured, to warm the caches
        for (qsizetype c = 0; c < cases.size(); ++c)
            for (qsizetype a = 0; a < apps.size(); ++a) {
                const Launch l = launch(apps[a], cases[c], env);
                if (l.wallMs < 0)
                    return fail(apps[a] + QStringLiteral(" ") + cases[c].join(u' ') + QStringLiteral(" failed"));
                if (r >= 0) {
                    times[size_t(a)][size_t(c)].push_back(l.wallMs);
                    cpu[size_t(a)][size_t(c)].push_back(l.cpuMs);
                }
            }
        // Asked of the system: the QProcess learns of its child's end only in its own waits.
        if (::kill(pid_t(first.p->processId()), 0) != 0)
            return fail(QStringLiteral("the running copy ended"));
    }
    std::printf("second launch to its exit, the running copy's window open; medians of %d rounds, wall (processor)\n",
                args.rounds);
    for (qsizetype c = 0; c < cases.size(); ++c) {
        std::printf("%-24s", qPrintable(caseNames[c]));
        for (qsizetype a = 0; a < apps.size(); ++a)
            std::printf("  %s %6.1f ms (%5.1f ms)", qPrintable(labels[a]),
                        benchapp::median(times[size_t(a)][size_t(c)]), benchapp::median(cpu[size_t(a)][size_t(c)]));
        // The front against the path it replaces: the app's own hand-over.
        const size_t app = size_t(apps.size() - 2), front = app + 1;
        if (benchapp::median(times[front][size_t(c)]) > 0)
            std::printf("  app/front %.1fx (%.1fx)",
                        benchapp::median(times[app][size_t(c)]) / benchapp::median(times[front][size_t(c)]),
                        benchapp::median(cpu[app][size_t(c)]) / std::max(0.1, benchapp::median(cpu[front][size_t(c)])));
        std::printf("\n");
    }
    return 0;
}
