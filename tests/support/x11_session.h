#pragma once
// Tests against a real X server: other X clients (tests/fixtures/x11_peer) that report what
// happens to them, and a window manager for EWMH (openbox, started when none runs). CTest runs
// these under xvfb-run with QT_QPA_PLATFORM=xcb; elsewhere they skip with their reason.
#include "platform/defaults.h"
#include "platform/linux/x11/x11_connection.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace x11test {

// How long a program of the tests' may take to start and show itself: loading Qt and its
// fonts on two loaded cores has taken more than 20 s for the first X client of a run.
inline constexpr int startMs = 60000;

// Spins the event loop until `done` holds; false after `ms`. The default is generous: a wait
// ends as soon as its condition holds, and on a loaded machine a new X client can take seconds.
template <typename Pred> bool waitFor(Pred done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// What `read` gives once it has not changed for `quietMs`, or after `ms` at the latest: for a
// window that its app and the window manager may still move and size after it first shows, on
// a loaded machine later than on an idle one.
template <typename Read> auto settled(Read read, int quietMs = 800, int ms = 20000) -> decltype(read())
{
    QElapsedTimer t, quiet;
    t.start();
    quiet.start();
    auto last = read();
    while (quiet.elapsed() < quietMs && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
        auto now = read();
        if (!(now == last)) {
            last = std::move(now);
            quiet.restart();
        }
    }
    return last;
}

// The real app's environment over a fresh home and a private runtime folder, on this display.
inline QProcessEnvironment appEnvironment(const QString& home, const QString& runtime)
{
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "ZEPHLE_DESKTOP"})
        env.remove(v);
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

// A home whose first start asks nothing: a `claude` where a launch looks first, so no
// prerequisite alert comes (it stays in front of our windows, with the keyboard, until answered),
// and the welcome answered Later for this build and the assistant's set-up offered already, so
// neither opens over the windows a test drives. For the tests of other things than the first start.
inline void firstStartAnswered(const QString& home)
{
    QDir().mkpath(home + "/.local/bin");
    QFile claude(home + "/.local/bin/claude");
    if (claude.open(QIODevice::WriteOnly)) {
        claude.write("#!/bin/sh\nexit 1\n");
        claude.close();
        claude.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile info(support::bundle("/Resources/Info.json"));
    if (!info.open(QIODevice::ReadOnly))
        return;
    const QJsonObject bundle = QJsonDocument::fromJson(info.readAll()).object();
    const QString id = bundle.value("CFBundleIdentifier").toString();
    platform::Defaults defaults(id, platform::Defaults::fileFor(home + "/.config", id));
    defaults.set("welcome.later", bundle.value("CFBundleVersion").toString());
    defaults.set("marlo.offered", true);
}

// Another X client, reporting on its standard output.
struct Peer {
    std::unique_ptr<QProcess> p = std::make_unique<QProcess>();
    QByteArray out;

    explicit Peer(const QStringList& args) : Peer(support::x11Peer(), args) {}
    // Another program of the tests', with more variables in its environment.
    Peer(const QString& program, const QStringList& args, const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert(extra);
        p->setProcessEnvironment(env);
        p->start(program, args);
        p->waitForStarted(5000);
    }
    ~Peer()
    {
        p->kill();
        p->waitForFinished(5000);
    }
    qint64 pid() const { return p->processId(); }
    bool waitFor(const QByteArray& text, int ms = startMs)
    {
        return x11test::waitFor(
            [&] {
                out += p->readAllStandardOutput();
                return out.contains(text);
            },
            ms);
    }
};

// The window manager the tests need; the reason to skip when there can be none.
class Session {
public:
    std::optional<QString> prepare()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return QStringLiteral("needs an X server: CTest runs these under xvfb-run with QT_QPA_PLATFORM=xcb");
        platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
        if (!x)
            return QStringLiteral("no X connection");
        if (x->hasWindowManager())
            return std::nullopt;
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            return QStringLiteral("needs the openbox window manager for EWMH (scripts/setup installs it)");
        // Openbox runs its startup command once it has set itself up. The suites' first tests,
        // started as soon as it named itself the window manager, failed now and then on two
        // loaded cores: a peer's window never shown, an activation never answered.
        wm_ = std::make_unique<QProcess>();
        wm_->start(openbox,
                   {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("echo started")});
        QByteArray said;
        if (!waitFor(
                [&] {
                    said += wm_->readAllStandardOutput();
                    return x->hasWindowManager() && said.contains("started");
                },
                startMs))
            return QStringLiteral("openbox did not come up");
        return std::nullopt;
    }
    void end()
    {
        if (!wm_)
            return;
        wm_->terminate();
        wm_->waitForFinished(5000);
        wm_.reset();
    }

private:
    std::unique_ptr<QProcess> wm_;
};

// A suite of these tests: each test skips with the session's reason, and the window manager
// the suite started ends with it.
class Test : public ::testing::Test {
protected:
    static inline Session session;

    void SetUp() override
    {
        if (const std::optional<QString> skip = session.prepare())
            GTEST_SKIP() << qPrintable(*skip);
    }
    static void TearDownTestSuite() { session.end(); }
};

} // namespace x11test
