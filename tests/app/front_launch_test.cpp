// The `zephle` in front of the app, run as a user runs it, against the real app: it hands a
// launch to the running copy, becomes the app when none runs, and talks to no socket that is not
// this user's own.
#include "app/app_process.h"
#include "front/open_request.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray startLine = " starting (";

// A listening socket at `path` made by the test: a copy that never answers, or one that is not
// the user's. Connections wait in its queue; nothing is ever read unless the test takes one.
class Listener {
public:
    explicit Listener(const QString& path) : path_(QFile::encodeName(path))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path_.constData(), size_t(path_.size()));
        // Not blocking, so a look at its queue never waits.
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
              && ::chmod(path_.constData(), 0700) == 0 && ::listen(fd_, 8) == 0;
    }
    ~Listener()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool ok() const { return ok_; }
    // Closes it without taking its file away, as a copy that died leaves it.
    void die()
    {
        ::close(fd_);
        fd_ = -1;
    }
    // What the connections in the queue said, one after the other; none when nobody connected.
    std::optional<QByteArray> said() const
    {
        std::optional<QByteArray> all;
        int peer;
        while ((peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
            QByteArray heard;
            char buffer[4096];
            ssize_t n;
            while ((n = ::recv(peer, buffer, sizeof buffer, 0)) > 0)
                heard.append(buffer, n);
            ::close(peer);
            all = all.value_or(QByteArray()) + heard;
        }
        return all;
    }

    // Stands in for a running copy once: waits for a connection that says a line and gives it
    // `reply`, then closes it (a connection that only looks, as the app's first does, is let
    // go). The line it heard; none when none came before `limitMs`.
    std::optional<QByteArray> answer(const QByteArray& reply, int limitMs = 20000) const
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < limitMs) {
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0)
                continue;
            const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                continue;
            QByteArray heard;
            char buffer[4096];
            ssize_t n = 0;
            while (!heard.contains('\n') && (n = ::recv(peer, buffer, sizeof buffer, 0)) > 0)
                heard.append(buffer, n);
            if (heard.contains('\n'))
                (void)!::send(peer, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            ::close(peer);
            if (heard.contains('\n'))
                return heard;
        }
        return std::nullopt;
    }

private:
    QByteArray path_;
    int fd_ = -1;
    bool ok_ = false;
};

// The front, started as a user starts `zephle`.
std::unique_ptr<QProcess> startFront(const AppSandbox& box, const QStringList& args)
{
    return box.startProgram(support::front(), args);
}

AppSandbox::Ended runFront(const AppSandbox& box, const QStringList& args)
{
    return box.runProgram(support::front(), args);
}

QString socketOf(const AppSandbox& box) { return box.runtime() + "/" + AppSandbox::bundleId(); }

// A process of another user listening on a socket that is then moved to `path` and given to this
// user with this user's mode: only its peer credentials tell it is not ours. Root only.
class OthersListener {
public:
    explicit OthersListener(const QString& path)
    {
        if (!scratch_.isValid() || ::chown(QFile::encodeName(scratch_.path()).constData(), 65534, 65534) != 0)
            return;
        const QByteArray there = QFile::encodeName(scratch_.path() + "/s");
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only system calls from here on: the parent has threads.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, there.constData(), size_t(there.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const char ok = ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0 && fd >= 0
                                    && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                                    && ::listen(fd, 8) == 0
                                ? 'y'
                                : 'n';
            (void)!::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = 'n';
        const bool heard = pid_ > 0 && ::read(ready[0], &ok, 1) == 1;
        ::close(ready[0]);
        const QByteArray here = QFile::encodeName(path);
        ok_ = heard && ok == 'y' && ::rename(there.constData(), here.constData()) == 0
              && ::chown(here.constData(), ::geteuid(), ::getegid()) == 0 && ::chmod(here.constData(), 0700) == 0;
    }
    ~OthersListener()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    OthersListener(const OthersListener&) = delete;
    OthersListener& operator=(const OthersListener&) = delete;
    bool ok() const { return ok_; }

private:
    QTemporaryDir scratch_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

} // namespace

TEST(FrontLaunch, WithNoCopyRunningTheFrontBecomesTheApp)
{
    enum class Left { nothing, deadCopysSocket, plainFile };
    for (const Left left : {Left::nothing, Left::deadCopysSocket, Left::plainFile}) {
        AppSandbox box;
        std::unique_ptr<Listener> dead;
        if (left == Left::deadCopysSocket) {
            dead = std::make_unique<Listener>(socketOf(box));
            ASSERT_TRUE(dead->ok());
            dead->die();
        } else if (left == Left::plainFile) {
            QFile stale(socketOf(box));
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        }
        auto app = startFront(box, {});
        ASSERT_TRUE(box.waitForLog(startLine)) << int(left) << box.log().constData();
        // The front became the app in its own process: the same process runs the bundle's binary.
        EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(app->processId())).symLinkTarget(),
                  QFileInfo(AppSandbox::binary()).canonicalFilePath())
            << int(left);
        EXPECT_FALSE(box.log().contains("cannot listen")) << int(left) << box.log().constData();
        // And it is the running copy now: the next start is handed to it.
        EXPECT_EQ(runFront(box, {}).status, 0) << int(left);
        EXPECT_TRUE(box.waitForLog("app: reopen")) << int(left) << box.log().constData();
        EXPECT_EQ(AppSandbox::stop(*app), 0) << int(left);
        EXPECT_EQ(box.log().count(startLine), 1) << int(left) << box.log().constData();
    }
}

TEST(FrontLaunch, ASecondStartHandsItsFlagsToTheRunningCopy)
{
    AppSandbox box;
    ASSERT_TRUE(box.addMission("mission-news", R"({"title": "Morning news", "brief": "What happened overnight"})",
                               "# Morning news\n"));
    auto first = startFront(box, {});
    ASSERT_TRUE(box.waitForLog(startLine)) << box.log().constData();

    const struct {
        QStringList args;
        int status;
        QByteArray out, err;
        QByteArray logged; // what the running copy logs when it acted on it
    } cases[] = {
        {{}, 0, "", "", "app: reopen"},
        {{"--mission", "mission-news"}, 0, "", "", "agents window: opened at mission-news"},
        // Every word reaches the copy as it was typed: the name comes back in its refusal.
        {{"--mission", "naïve \"news\" \\ 🗞"},
         1,
         "",
         "zephle: no mission named naïve \"news\" \\ 🗞\n",
         "app: refused --mission: no mission named naïve \"news\" \\ 🗞"},
        {{"--usage", "--history"}, 0, "", "", "app: a later launch handed over --usage --history"},
    };
    for (const auto& c : cases) {
        const std::string line = c.args.join(' ').toStdString();
        const AppSandbox::Ended e = runFront(box, c.args);
        EXPECT_EQ(e.status, c.status) << line;
        EXPECT_EQ(e.out, c.out) << line;
        EXPECT_EQ(e.err, c.err) << line;
        EXPECT_TRUE(box.waitForLog(c.logged)) << line << "\n" << box.log().constData();
    }
    // The front handed them over itself: the app's own later launch, which logs its hand-over,
    // never ran, and no second copy started.
    EXPECT_FALSE(box.log().contains("already runs; handed it")) << box.log().constData();
    EXPECT_EQ(box.log().count(startLine), 1) << box.log().constData();

    // A request longer than the copy reads is not sent to be dropped: it is said at once, by the
    // front and by the app alike.
    const QStringList overlong{"--mission", QString(70000, u'x')};
    for (const AppSandbox::Ended& e : {runFront(box, overlong), box.run(overlong)}) {
        EXPECT_EQ(e.status, 1);
        EXPECT_TRUE(e.err.startsWith("zephle: the arguments make a request of 700")) << e.err.left(200).constData();
        EXPECT_TRUE(e.err.endsWith("more than the running copy reads (65536); nothing was opened\n"))
            << e.err.left(200).constData();
    }
    EXPECT_FALSE(box.log().contains("dropped")) << box.log().constData();

    // What the front cannot judge it leaves to the app, beside the running copy.
    AppSandbox::Ended e = runFront(box, {"--version"});
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.out.startsWith("Hobbet ")) << e.out.constData();
    e = runFront(box, {"--menu-dump"});
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.out.contains("Quit ")) << e.out.constData();
    EXPECT_TRUE(box.log().contains("beside the running copy for its checks")) << box.log().constData();

    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(AppSandbox::stop(*first), 0);
}

TEST(FrontLaunch, ASocketThatIsNotTheUsersOwnIsNeitherTalkedToNorTakenOver)
{
    enum class Wrong { openToOthers, othersFile, othersListener };
    for (const Wrong wrong : {Wrong::openToOthers, Wrong::othersFile, Wrong::othersListener}) {
        if (wrong != Wrong::openToOthers && ::geteuid() != 0)
            continue; // only root can give a socket to someone else; the mode case runs for all
        // Both the front and the app itself, started directly, refuse it alike.
        for (const bool viaFront : {true, false}) {
            AppSandbox box;
            const QByteArray path = QFile::encodeName(socketOf(box));
            std::unique_ptr<Listener> foreign;
            std::unique_ptr<OthersListener> others;
            if (wrong == Wrong::othersListener) {
                others = std::make_unique<OthersListener>(socketOf(box));
                ASSERT_TRUE(others->ok());
            } else {
                foreign = std::make_unique<Listener>(socketOf(box));
                ASSERT_TRUE(foreign->ok());
                if (wrong == Wrong::openToOthers)
                    ASSERT_EQ(::chmod(path.constData(), 0777), 0);
                else
                    ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
            }
            const QStringList args{"--mission", "mission-news"};
            const AppSandbox::Ended e = viaFront ? runFront(box, args) : box.run(args);
            const std::string what = std::to_string(int(wrong)) + (viaFront ? " front" : " app");
            EXPECT_EQ(e.status, 1) << what;
            const QByteArray said = wrong == Wrong::othersListener
                                        ? "zephle: the copy listening on " + path + " runs as user id 65534"
                                        : "zephle: " + path;
            EXPECT_TRUE(e.err.startsWith(said)) << what << " " << e.err.constData();
            EXPECT_TRUE(e.err.endsWith("; nothing was handed to it\n")) << what << " " << e.err.constData();
            if (foreign) {
                EXPECT_FALSE(foreign->said()) << what << ": it connected";
            }
            EXPECT_TRUE(QFileInfo(socketOf(box)).exists()) << what << ": it was taken away";
            EXPECT_FALSE(box.log().contains(startLine)) << what;
        }
    }
}

TEST(FrontLaunch, ACopyThatNeverAnswersIsSaidOnceTheWaitIsOver)
{
    for (const bool viaFront : {true, false}) {
        AppSandbox box;
        Listener silent(socketOf(box));
        ASSERT_TRUE(silent.ok());
        const QStringList args{"--mission", "mission-news"};
        const AppSandbox::Ended e = viaFront ? runFront(box, args) : box.run(args);
        EXPECT_EQ(e.status, 1) << viaFront;
        EXPECT_EQ(e.err, QByteArray::fromStdString("zephle: " + front::noAnswer() + "\n")) << viaFront;
        EXPECT_TRUE(e.out.isEmpty()) << e.out.constData();
        // What it said is the request the running copy reads, its program path first (the app
        // looks for a copy on a connection of its own before it asks).
        const std::optional<QByteArray> said = silent.said();
        ASSERT_TRUE(said) << viaFront;
        const QByteArray program = QFile::encodeName(viaFront ? support::front() : AppSandbox::binary());
        EXPECT_EQ(*said, "open [\"" + program + "\",\"--mission\",\"mission-news\"]\n") << viaFront;
    }
}

TEST(FrontLaunch, TheFrontSaysWhatTheAppSaysOfEachAnswer)
{
    const struct {
        QByteArray reply;
        int status;
        QByteArray out, err;
    } cases[] = {
        {"unavailable --usage\nrefused --mission no mission named x\ndone\n", 2,
         "--usage: not available in this build\n", "zephle: no mission named x\n"},
        {"refused --mission no mission named x\ntaken --usage\ndone\n", 1, "", "zephle: no mission named x\n"},
        {"taken --usage\nhello\ndone\n", 0, "", ""},
        // Answers without their end are no answer.
        {"taken --usage\n", 1, "", QByteArray::fromStdString("zephle: " + front::noAnswer() + "\n")},
    };
    for (const auto& c : cases)
        for (const bool viaFront : {true, false}) {
            AppSandbox box;
            Listener copy(socketOf(box));
            ASSERT_TRUE(copy.ok());
            auto p
                = box.startProgram(viaFront ? support::front() : AppSandbox::binary(), {"--mission", "x", "--usage"});
            const std::optional<QByteArray> heard = copy.answer(c.reply);
            ASSERT_TRUE(heard) << viaFront;
            EXPECT_TRUE(heard->startsWith("open [")) << heard->constData();
            ASSERT_TRUE(p->waitForFinished(30000)) << viaFront;
            const std::string what = c.reply.toStdString() + (viaFront ? " front" : " app");
            EXPECT_EQ(p->exitCode(), c.status) << what;
            EXPECT_EQ(p->readAllStandardOutput(), c.out) << what;
            EXPECT_EQ(p->readAllStandardError(), c.err) << what;
        }
}

// Launches at the same moment find no copy to talk to yet: the one that holds the claim runs,
// and the others wait for it to answer and hand over, so one copy starts, not one each.
TEST(FrontLaunch, LaunchesAtTheSameMomentMakeOneCopy)
{
    AppSandbox box;
    std::vector<std::unique_ptr<QProcess>> launches;
    for (int i = 0; i < 3; ++i)
        launches.push_back(startFront(box, {}));
    ASSERT_TRUE(box.waitForLog(startLine)) << box.log().constData();
    // Two of them hand over and end; one goes on running.
    ASSERT_TRUE(box.waitForLog("app: reopen", 2)) << box.log().constData();
    const auto ended = [&] {
        std::vector<QProcess*> out;
        for (const auto& p : launches)
            if (p->state() == QProcess::NotRunning || p->waitForFinished(10))
                out.push_back(p.get());
        return out;
    };
    QElapsedTimer waited;
    waited.start();
    while (ended().size() < 2 && waited.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_EQ(ended().size(), 2u) << box.log().constData();
    QProcess* left = nullptr;
    for (const auto& p : launches)
        if (p->state() == QProcess::Running)
            left = p.get();
        else
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
    ASSERT_TRUE(left);
    EXPECT_EQ(box.log().count(startLine), 1) << box.log().constData();
    EXPECT_EQ(AppSandbox::stop(*left), 0);
}

// A copy that holds the claim and never answers (one starting, or hung at its start) is waited
// for a bounded time and then said, and no second copy starts beside it.
TEST(FrontLaunch, ACopyThatHoldsTheClaimAndNeverAnswersIsSaidAndNoSecondStarts)
{
    AppSandbox box;
    const QByteArray lock = QFile::encodeName(socketOf(box) + ".lock");
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
    const AppSandbox::Ended e = runFront(box, {"--history"});
    EXPECT_EQ(e.status, 1) << e.err.constData();
    EXPECT_EQ(e.err, "zephle: another copy is starting and did not answer within 10 s; nothing was opened\n");
    EXPECT_EQ(box.log().count(startLine), 0) << box.log().constData();
    ::close(fd);
    // Once the claim is let go, the next launch starts the copy.
    auto app = startFront(box, {});
    EXPECT_TRUE(box.waitForLog(startLine)) << box.log().constData();
    EXPECT_EQ(AppSandbox::stop(*app), 0);
}
