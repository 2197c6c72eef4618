/*
 * Checks the file through which one process shows others that it is polling a bot. A PollerClaim
 * joins a file path, the process table and the pid it acts for: claim() writes that pid and an app
 * name, other() reads them back and gives the name only while that process still lives, and
 * release() removes a claim of its own. The tests use real processes for the holder, since the
 * answer depends on what the system says of a pid: a `sleep` child, a forked child left unreaped,
 * and claim files written by hand.
 */
#include "base/telegram/poller_claim.h"

#include "platform/processes.h"
#include "support/files.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another copy of the app, as far as the claim can tell: a live process of this user.
struct OtherPollerProcess {
    QProcess process;
    OtherPollerProcess()
    {
        process.start("sleep", {"120"});
        process.waitForStarted(10'000);
    }
    // Runs on a failed ASSERT too, which returns from the test early. Waiting after the kill reaps
    // the child, so no zombie outlives the test.
    ~OtherPollerProcess()
    {
        process.kill();
        process.waitForFinished(10'000);
    }
    qint64 pid() const { return process.processId(); }
};

} // namespace

TEST(PollerClaim, TheFileIsNamedForTheBot)
{
    // The name takes the first non-empty part between colons: "12345:AAE-x" gives 12345 and
    // "::77:x" gives 77. Where no such part exists there is no path at all.
    EXPECT_EQ(PollerClaim::pathFor("/h", "12345:AAE-x"), "/h/telegram-poller-12345.json");
    EXPECT_EQ(PollerClaim::pathFor("/h", "::77:x"), "/h/telegram-poller-77.json");
    EXPECT_FALSE(PollerClaim::pathFor("/h", ""));
    EXPECT_FALSE(PollerClaim::pathFor("/h", ":::"));
}

TEST(PollerClaim, ASecondCopySeesTheClaimHeldAndAKilledPollerFreesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("telegram-poller-1.json");
    platform::Processes processes;
    OtherPollerProcess first;
    ASSERT_GT(first.pid(), 0);
    // The claim is made through a temporary, and it outlives that object: only release() takes the
    // file away, not the destructor.
    PollerClaim(path, processes, first.pid()).claim("Zephle");

    const PollerClaim second(path, processes, QCoreApplication::applicationPid());
    EXPECT_EQ(second.other(), "Zephle");
    second.release(); // not ours: left alone
    EXPECT_TRUE(QFile::exists(path));

    ::kill(pid_t(first.pid()), SIGKILL);
    // Waiting reaps the child, so its pid is gone altogether here. The unreaped case has a test of
    // its own below.
    ASSERT_TRUE(first.process.waitForFinished(10'000));
    EXPECT_FALSE(second.other());
    second.claim("Zephle");
    EXPECT_FALSE(second.other()); // our own claim blocks nothing
    EXPECT_EQ(QJsonDocument::fromJson(support::readAll(path)).object().value("pid").toInteger(),
              QCoreApplication::applicationPid());
    second.release();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(PollerClaim, WhatBlocksAndWhatDoesNot)
{
    platform::Processes processes;
    OtherPollerProcess live;
    // The identity tells two processes with the same pid apart. The cases below write the true
    // one, a wrong one (1) and none at all, and a claim without one is judged by its pid alone.
    const auto liveIdentity = processes.probe(live.pid());
    ASSERT_TRUE(liveIdentity && liveIdentity->identity);
    struct Case {
        const char* name;
        QByteArray bytes; // empty: no file
        std::optional<QString> other;
    };
    const QByteArray pid = QByteArray::number(live.pid());
    const Case cases[] = {
        {"no claim", {}, std::nullopt},
        {"not JSON", "pid " + pid, std::nullopt},
        {"pid not a number", "{\"pid\":\"" + pid + "\",\"app\":\"Zephle\"}", std::nullopt},
        {"a live process", "{\"pid\":" + pid + ",\"app\":\"Zephle\"}", QString("Zephle")},
        {"a live process, no name", "{\"pid\":" + pid + "}", QString("Another copy")},
        {"the same process by its start tick",
         "{\"pid\":" + pid + ",\"app\":\"Zephle\",\"identity\":" + QByteArray::number(liveIdentity->identity) + "}",
         QString("Zephle")},
        {"the id taken over by a later process", "{\"pid\":" + pid + ",\"app\":\"Zephle\",\"identity\":1}",
         std::nullopt},
        {"a process that is gone", R"({"pid":2147483000,"app":"Zephle"})", std::nullopt},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("claim.json");
        if (!c.bytes.isEmpty()) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(c.bytes);
        }
        EXPECT_EQ(PollerClaim(path, processes, QCoreApplication::applicationPid()).other(), c.other) << c.name;
    }
}

TEST(PollerClaim, AKilledPollerItsParentHasNotReapedHoldsNothing)
{
    // Killed with -9 by a parent that has not waited for it yet: the id still answers kill(pid,
    // 0) as a zombie, but nothing of it polls.
    QTemporaryDir dir;
    const QString path = dir.filePath("telegram-poller-1.json");
    platform::Processes processes;
    // The child blocks reading a pipe nobody writes to. It closes its own copy of the write end
    // first, so if the test process dies the read ends and the child exits instead of lingering.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[1]);
        char byte;
        (void)::read(ready[0], &byte, 1); // blocks until killed
        ::_exit(0);
    }
    ::close(ready[0]);
    PollerClaim(path, processes, child).claim("Hobbet");
    const PollerClaim next(path, processes, QCoreApplication::applicationPid());
    EXPECT_EQ(next.other(), "Hobbet") << "held while it runs";
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    // Its end, seen without reaping it.
    siginfo_t info{};
    // Blocks until the child has really ended, so the checks below don't race with the signal.
    // WNOWAIT leaves it a zombie for them.
    ASSERT_EQ(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    ASSERT_EQ(::kill(child, 0), 0) << "still there, unreaped";
    EXPECT_FALSE(next.other());
    EXPECT_FALSE(processes.probe(child));
    ::waitpid(child, nullptr, 0);
    ::close(ready[1]);
}
