#pragma once
// The real app on a virtual X server of its own, for the benchmarks that time or watch the whole
// program: Xvfb picks a free display, openbox manages it (no tray, so the agents window opens),
// and the app runs with a home and runtime folder the caller gives.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <sys/prctl.h>
#include <xcb/xcb.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace benchapp {

// A child that is ended when it goes out of scope, and by the kernel when the benchmark dies
// without unwinding (a closed output pipe, Ctrl+C): a left-over app would skew the next run.
struct Started {
    std::unique_ptr<QProcess> p = std::make_unique<QProcess>();
    Started()
    {
        p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }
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

// The median of a sample; 0 for none.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline bool waitUntil(const std::function<bool()>& done, int ms, int stepMs = 50)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(stepMs);
    }
    return true;
}

// Xvfb on a display it picked; empty when it did not start.
inline QByteArray startXvfb(Started& xvfb)
{
    xvfb.p->start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    const bool up = waitUntil(
        [&] {
            xvfb.p->waitForReadyRead(50);
            number += xvfb.p->readAllStandardOutput();
            return number.contains('\n');
        },
        10000);
    return up ? ':' + number.trimmed() : QByteArray();
}

// The environment of an app on `display` with `home` as its home and `run` as its runtime
// folder: no Wayland, no session bus, none of the caller's XDG folders.
inline QProcessEnvironment appEnvironment(const QByteArray& display, const QString& home, const QString& run)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "ZEPHLE_DESKTOP"})
        env.remove(QString::fromLatin1(v));
    return env;
}

inline void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A data home of `missions` missions with `runs` finished runs each.
inline void makeHome(const QString& home, int missions, int runs)
{
    const QString agents = home + QStringLiteral("/.zephle/agents");
    const QByteArray meta
        = R"({"total_cost_usd": 0.01, "duration_ms": 1200, "usage": {"input_tokens": 10, "output_tokens": 5}})";
    for (int m = 0; m < missions; ++m) {
        const QString dir = agents + QStringLiteral("/mission-m%1").arg(m);
        QDir().mkpath(dir + QStringLiteral("/runs"));
        put(dir + QStringLiteral("/persona.md"), "# m" + QByteArray::number(m) + "\n\n> A mission\n");
        put(dir + QStringLiteral("/mission.json"), R"({"title": "Mission )" + QByteArray::number(m)
                                                       + R"(", "brief": "Read the news", "sources": {"web": []}})");
        for (int r = 0; r < runs; ++r) {
            const QString run = dir
                                + QStringLiteral("/runs/202612%1-%2%3000")
                                      .arg(1 + r / 24, 2, 10, QChar(u'0'))
                                      .arg(r % 24, 2, 10, QChar(u'0'))
                                      .arg(0);
            QDir().mkpath(run);
            put(run + QStringLiteral("/kind"), "pull\n");
            put(run + QStringLiteral("/session_id"), "S" + QByteArray::number(r) + "\n");
            put(run + QStringLiteral("/result.md"), "The answer.\n");
            put(run + QStringLiteral("/meta.json"), meta);
            put(run + QStringLiteral("/status"), "done\n");
            put(run + QStringLiteral("/input.md"), "A question\n");
        }
    }
}

// A connection to `display` with its atoms and properties at hand.
class XDisplay {
public:
    explicit XDisplay(const QByteArray& display) : c_(xcb_connect(display.constData(), nullptr))
    {
        if (ok())
            root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~XDisplay()
    {
        if (c_)
            xcb_disconnect(c_);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    bool ok() const { return c_ && !xcb_connection_has_error(c_); }
    xcb_connection_t* xcb() const { return c_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const char* name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(qstrlen(name)), name), nullptr), &std::free);
        return r ? r->atom : xcb_atom_t(XCB_NONE);
    }
    QByteArray property(xcb_window_t w, xcb_atom_t p, xcb_atom_t type) const
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, p, type, 0, 4096), nullptr), &std::free);
        return r ? QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                              xcb_get_property_value_length(r.get()))
                 : QByteArray();
    }
    // The titles of the windows of `pid` the window manager lists.
    QStringList windowsOf(qint64 pid) const
    {
        QStringList titles;
        if (!ok())
            return titles;
        const xcb_atom_t wmPid = atom("_NET_WM_PID"), name = atom("_NET_WM_NAME"), utf8 = atom("UTF8_STRING");
        const QByteArray list = property(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        for (int i = 0; i + 4 <= list.size(); i += 4) {
            const xcb_window_t w = *reinterpret_cast<const quint32*>(list.constData() + i);
            const QByteArray p = property(w, wmPid, XCB_ATOM_CARDINAL);
            if (p.size() == 4 && *reinterpret_cast<const quint32*>(p.constData()) == quint32(pid))
                titles << QString::fromUtf8(property(w, name, utf8));
        }
        return titles;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
};

} // namespace benchapp
