// What the running app costs while nobody uses it: the real app on a virtual X server of its
// own (Xvfb with openbox, no tray, so the agents window opens) with the dock open, left alone
// after its start, and the CPU time of all its threads read from /proc over a few rounds.
// Run: build/benchmarks/bench_idle_bench [--rounds N] [--seconds S] [--settle S] [--app <zephle>]
// Prints each round, the median in % of one core, and the threads that took the most. Needs
// Xvfb and openbox (scripts/setup installs them). The app runs with a fresh home in a
// temporary folder; ZEPHLE_BENCH_LOG=1 prints its log at the end.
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

bool idleWait(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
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

// The titles of the app's windows on the display, as the window manager lists them.
QStringList windowsOf(const QByteArray& display, qint64 pid)
{
    QStringList titles;
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    if (!c || xcb_connection_has_error(c))
        return titles;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto atom = [c](const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr), &std::free);
        return r ? r->atom : xcb_atom_t(XCB_NONE);
    };
    const auto property = [c](xcb_window_t w, xcb_atom_t p, xcb_atom_t type) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, p, type, 0, 4096), nullptr), &std::free);
        return r ? QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                              xcb_get_property_value_length(r.get()))
                 : QByteArray();
    };
    const xcb_atom_t clients = atom("_NET_CLIENT_LIST"), wmPid = atom("_NET_WM_PID"), name = atom("_NET_WM_NAME"),
                     utf8 = atom("UTF8_STRING");
    const QByteArray list = property(root, clients, XCB_ATOM_WINDOW);
    for (int i = 0; i + 4 <= list.size(); i += 4) {
        const xcb_window_t w = *reinterpret_cast<const quint32*>(list.constData() + i);
        const QByteArray p = property(w, wmPid, XCB_ATOM_CARDINAL);
        if (p.size() == 4 && *reinterpret_cast<const quint32*>(p.constData()) == quint32(pid))
            titles << QString::fromUtf8(property(w, name, utf8));
    }
    xcb_disconnect(c);
    return titles;
}

struct Started {
    std::unique_ptr<QProcess> p = std::make_unique<QProcess>();
    ~Started()
    {
        if (p->state() == QProcess::NotRunning)
            return;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(2000);
        }
    }
};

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
    Started xvfb;
    xvfb.p->start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    if (!idleWait(
            [&] {
                xvfb.p->waitForReadyRead(50);
                number += xvfb.p->readAllStandardOutput();
                return number.contains('\n');
            },
            10000)) {
        std::fprintf(stderr, "idle: Xvfb did not start\n");
        return 1;
    }
    const QByteArray display = ':' + number.trimmed();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "ZEPHLE_DESKTOP"})
        env.remove(QString::fromLatin1(v));
    const QString log = home.path() + QStringLiteral("/zephle.log");
    env.insert(QStringLiteral("ZEPHLE_LOG"), log);

    Started wm;
    wm.p->setProcessEnvironment(env);
    wm.p->start(QStringLiteral("openbox"), {});
    Started app;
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
    if (!idleWait([&] { return logHas("agents: store running") || app.p->state() == QProcess::NotRunning; }, 30000)
        || app.p->state() == QProcess::NotRunning) {
        std::fprintf(stderr, "idle: the app did not come up (see %s)\n", qPrintable(log));
        return 1;
    }
    // The start-up steps and their checks run in the first seconds; idle is what follows.
    QThread::sleep(args.settle);
    const QStringList windows = windowsOf(display, pid);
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
