// How long the real app takes from its start to its first window, with an empty data home and
// with a big one (missions with many runs each), side by side on one virtual X server: the
// first window is the first one of the app's process the window manager lists, seen through
// property changes of the root window. Each round starts the app afresh; the big home is made
// private and its folders settled by one start beforehand, so the rounds time a normal start.
// A third start per round is the big home's first one: its files opened to others again and its
// ".private" marker gone, as a home made by an older build or copied in is.
// Run: build/benchmarks/bench_start_bench [--rounds N] [--missions M] [--runs R] [--app <zephle>]
//      [--against <another zephle>]
// Prints every round and the medians in ms, with their ratios to the empty home. With --against
// the other build's starts are timed in the same rounds, one after the other. Needs Xvfb and
// openbox.
#include "app_display.h"
#include "base/shell/private_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <ftw.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct StartArgs {
    int rounds = 7;
    int missions = 300;
    int runs = 40;
    QString app;
    QString against;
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
        else if (a[i] == QLatin1String("--against"))
            out.against = a[++i];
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

// The home as a first start finds it: never made private, its files and folders open to others.
void openHome(const QString& home)
{
    QFile::remove(home + QStringLiteral("/.private"));
    ::nftw(
        QFile::encodeName(home).constData(),
        [](const char* path, const struct stat* st, int type, FTW*) {
            if (type == FTW_F || type == FTW_D)
                ::chmod(path, type == FTW_D ? 0755 : (st->st_mode & 0700) | 0044);
            return 0;
        },
        32, FTW_PHYS);
}

void makePrivate(const QString& home)
{
    Zephle::makeHomePrivate(home, [](const QString&) {});
}

struct Rows {
    std::vector<double> empty, big, first;
};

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

    // One start of each first: both write their defaults, which no later start does again, and
    // the big home is settled private.
    const QProcessEnvironment emptyEnv = benchapp::appEnvironment(display, empty, run),
                              bigEnv = benchapp::appEnvironment(display, big, run);
    QStringList apps{args.app};
    if (!args.against.isEmpty())
        apps << args.against;
    for (const QString& app : apps)
        if (timeToFirstWindow(x, app, emptyEnv) < 0 || timeToFirstWindow(x, app, bigEnv) < 0) {
            std::fprintf(stderr, "start: %s showed no window within 30 s\n", qPrintable(app));
            return 1;
        }
    const QString bigHome = big + QStringLiteral("/.zephle");
    makePrivate(bigHome);
    std::vector<Rows> rows(size_t(apps.size()));
    for (int r = 0; r < args.rounds; ++r) {
        for (qsizetype a = 0; a < apps.size(); ++a) {
            // Side by side: one of each per round, so a busy moment of the machine hits all.
            Rows& row = rows[size_t(a)];
            row.empty.push_back(timeToFirstWindow(x, apps[a], emptyEnv));
            row.big.push_back(timeToFirstWindow(x, apps[a], bigEnv));
            openHome(bigHome);
            row.first.push_back(timeToFirstWindow(x, apps[a], bigEnv));
            makePrivate(bigHome);
            std::printf("round %d, %s: empty home %.1f ms, %d missions x %d runs %.1f ms, its first start %.1f ms\n",
                        r + 1, qPrintable(apps[a]), row.empty.back(), args.missions, args.runs, row.big.back(),
                        row.first.back());
            std::fflush(stdout);
        }
    }
    for (qsizetype a = 0; a < apps.size(); ++a) {
        const Rows& row = rows[size_t(a)];
        const double e = benchapp::median(row.empty), b = benchapp::median(row.big), f = benchapp::median(row.first);
        std::printf("start to first window, %s: empty home %.1f ms, %d missions x %d runs %.1f ms (ratio %.2f), its "
                    "first start %.1f ms (ratio %.2f), median of %d\n",
                    qPrintable(apps[a]), e, args.missions, args.runs, b, e > 0 ? b / e : 0.0, f, e > 0 ? f / e : 0.0,
                    args.rounds);
    }
    return 0;
}
