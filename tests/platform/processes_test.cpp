#include "platform/processes.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using platform::Processes;

TEST(Processes, ExistsForLiveProcessesOnly)
{
    Processes p;
    EXPECT_TRUE(p.exists(::getpid()));
    EXPECT_TRUE(p.exists(1)); // init: another user's process where we are not root (EPERM)
    // Group and broadcast ids for kill(), and ids no pid_t can hold.
    for (qint64 pid : {qint64(0), qint64(-1), -qint64(::getpid()), qint64(1) << 40})
        EXPECT_FALSE(p.exists(pid)) << pid;

    QProcess child;
    child.start("/bin/sleep", {"30"});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    EXPECT_TRUE(p.exists(pid));
    child.kill();
    ASSERT_TRUE(child.waitForFinished()); // reaped, so the id is free again
    EXPECT_FALSE(p.exists(pid));
}

TEST(Processes, ProbeTellsAProcessOfOursAndWhenItStarted)
{
    Processes p;
    const auto self = p.probe(::getpid());
    ASSERT_TRUE(self);
    EXPECT_GT(self->identity, 0u);
    EXPECT_EQ(p.probe(::getpid()), self) << "the same process reads the same";
    for (qint64 pid : {qint64(0), qint64(-1), qint64(1) << 40})
        EXPECT_EQ(p.probe(pid), std::nullopt) << pid;

    // A command name with blanks and parentheses must not shift the fields after it.
    QTemporaryDir dir;
    const QString program = dir.filePath("a) b (c");
    ASSERT_TRUE(QFile::copy("/bin/sleep", program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QProcess child;
    child.start(program, {"30"});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    const auto info = p.probe(pid);
    ASSERT_TRUE(info);
    EXPECT_GT(info->identity, self->identity) << "started after this process";
    // The boot time is known to the second only.
    EXPECT_NEAR(double(info->startedMs), double(before), 2000.0);
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(p.probe(pid), std::nullopt) << "gone once reaped";
}

TEST(Processes, LoginShellIsAnExecutableFromThePasswordDatabase)
{
    const QString shell = Processes().loginShell();
    const QFileInfo fi(shell);
    EXPECT_TRUE(fi.isAbsolute() && fi.isFile() && fi.isExecutable()) << shell.toStdString();
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_TRUE(pw);
    const QFileInfo listed(QString::fromLocal8Bit(pw->pw_shell));
    EXPECT_EQ(shell, listed.isFile() && listed.isExecutable() ? listed.filePath() : QStringLiteral("/bin/sh"));
}

TEST(Processes, StartDetachedPassesArgumentsUnsplit)
{
    QTemporaryDir dir;
    // Spaces and a semicolon stay inside one argument: no shell sees them.
    const QString target = dir.filePath("a b; touch c");
    ASSERT_TRUE(Processes().startDetached("/usr/bin/touch", {target}));
    for (int i = 0; i < 2000 && !QFileInfo::exists(target); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("c")));
    EXPECT_FALSE(Processes().startDetached(dir.filePath("no-such-program"), {}));
}
