// How long the real app takes from its start to its first window, with an empty data home and
// with a big one (missions with many runs each), side by side on one virtual X server: the
// first window is the first one of the app's process the window manager lists, seen through
// property changes of the root window. Each round starts the app afresh; the big home is made
// private and its folders settled by one start beforehand, so the rounds time a normal start.
// Run: build/benchmarks/bench_start_bench [--rounds N] [--missions M] [--runs R] [--app <zephle>]
// Prints every round and the medians in ms, with their ratio. Needs Xvfb and openbox.
#include "app_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct StartArgs {
    int rounds = 7;
    int missions = 300;
    int runs = 40;
    QString app;
};

StartArgs startArgs(const QStringList& a)
{
    StartArgs out;
    out.app = QCoreApplication::applicationDirPath() + QStringLiteral("/../bundle/bin/zephle");
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == QLatin1String("--rounds"))
            out.rounds = std::max(1, a[++i].toInt());
        else if (a[i] == QLatin1String("--missions"))
            out.missions = std::max(0, a[++i].toInt());
        else if (a[i] == QLatin1String("--runs"))
            out.runs = std::max(0, a[++i].toInt());
        else if (a[i] == QLatin1String("--app"))
            out.app = a[++i];
    }
    return out;
}

// Starts the app on `x`'s display with `home` and waits for the window manager to list one of
// its windows; milliseconds from the start, or -1.
double timeToFirstWindow(const benchapp::XDisplay& x, const QString& app, const QProcessEnvironment& env)
{
    xcb_connection_t* c = x.xcb();
    const xcb_atom_t clients = x.atom("_NET_CLIENT_LIST");
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x.root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        std::free(e);

    benchapp::Started started;
    started.p->setProcessEnvironment(env);
    started.p->setStandardOutputFile(QProcess::nullDevice());
    started.p->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    started.p->start(app, {});
    if (!started.p->waitForStarted(5000))
        return -1;
    const qint64 pid = started.p->processId();
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (t.elapsed() < 30000 && started.p->state() == QProcess::Running) {
        ::poll(&fd, 1, 20);
        bool listChanged = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == clients)
                listChanged = true;
            std::free(e);
        }
        if (listChanged && !x.windowsOf(pid).isEmpty())
            return double(t.nsecsElapsed()) / 1e6;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const StartArgs args = startArgs(qapp.arguments());
    if (!QFile::exists(args.app)) {
        std::fprintf(stderr, "start: no app at %s (build the zephle target, or pass --app)\n", qPrintable(args.app));
        return 2;
    }
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/zephle-start-bench-XXXXXX"));
    const QString run = tmp.path() + QStringLiteral("/run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString empty = tmp.path() + QStringLiteral("/empty"), big = tmp.path() + QStringLiteral("/big");
    QDir().mkpath(empty);
    benchapp::makeHome(big, args.missions, args.runs);

    benchapp::Started xvfb;
    const QByteArray display = benchapp::startXvfb(xvfb);
    if (display.isEmpty()) {
        std::fprintf(stderr, "start: Xvfb did not start\n");
        return 1;
    }
    benchapp::Started wm;
    wm.p->setProcessEnvironment(benchapp::appEnvironment(display, empty, run));
    wm.p->start(QStringLiteral("openbox"), {});
    const benchapp::XDisplay x(display);
    if (!x.ok()
        || !benchapp::waitUntil(
            [&] { return !x.property(x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).isEmpty(); },
            10000)) {
        std::fprintf(stderr, "start: openbox did not start on %s\n", display.constData());
        return 1;
    }

    // One start of each first: the big home is made private on its first start, and both write
    // their defaults, which no later start does again.
    const QProcessEnvironment emptyEnv = benchapp::appEnvironment(display, empty, run),
                              bigEnv = benchapp::appEnvironment(display, big, run);
    if (timeToFirstWindow(x, args.app, emptyEnv) < 0 || timeToFirstWindow(x, args.app, bigEnv) < 0) {
        std::fprintf(stderr, "start: the app showed no window within 30 s\n");
        return 1;
    }
    std::vector<double> emptyMs, bigMs;
    for (int r = 0; r < args.rounds; ++r) {
        // Side by side: one of each per round, so a busy moment of the machine hits both.
        emptyMs.push_back(timeToFirstWindow(x, args.app, emptyEnv));
        bigMs.push_back(timeToFirstWindow(x, args.app, bigEnv));
        std::printf("round %d: empty home %.1f ms, %d missions x %d runs %.1f ms\n", r + 1, emptyMs.back(),
                    args.missions, args.runs, bigMs.back());
        std::fflush(stdout);
    }
    const double e = benchapp::median(emptyMs), b = benchapp::median(bigMs);
    std::printf("start to first window: empty home %.1f ms, %d missions x %d runs %.1f ms (median of %d), ratio "
                "%.2f\n",
                e, args.missions, args.runs, b, args.rounds, e > 0 ? b / e : 0.0);
    return 0;
}
