#include "platform/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using platform::Processes;

namespace {
// A folder whose name a shell would take apart if it were ever spliced into a script.
const QString hostileName = QStringLiteral("it's a \"bundle\" $(touch pwned) `touch pwned2` ; touch pwned3");

// An executable script that writes its own path and arguments to `out`.
QString writeTarget(const QString& folder, const QString& out)
{
    EXPECT_TRUE(QDir().mkpath(folder + "/bin"));
    const QString exe = folder + "/bin/zephle";
    QFile f(exe);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > '" + QFile::encodeName(out) + "'\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return exe;
}
} // namespace

TEST(Relaunch, CommandKeepsThePathOutOfTheScript)
{
    const QString exe = "/opt/" + hostileName + "/bin/zephle";
    const Processes::Command c = Processes::relaunchCommand(exe);
    EXPECT_EQ(c.program, QStringLiteral("/bin/sh"));
    ASSERT_EQ(c.args.size(), 3);
    EXPECT_EQ(c.args[0], QStringLiteral("-c"));
    EXPECT_EQ(c.args[1], QStringLiteral("sleep 1; exec \"$0\""));
    EXPECT_EQ(c.args[2], exe);
    // The script is the same whatever the path.
    EXPECT_EQ(Processes::relaunchCommand("/x").args[1], c.args[1]);
}

TEST(Relaunch, ShellStartsTheProgramAtAHostilePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("ran");
    const QString exe = writeTarget(dir.filePath(hostileName), out);

    // The very command relaunch() starts, run to its end so the test sees what it did.
    const Processes::Command c = Processes::relaunchCommand(exe);
    QProcess sh;
    sh.setWorkingDirectory(dir.path()); // where a spliced "touch pwned" would land
    sh.start(c.program, c.args);
    ASSERT_TRUE(sh.waitForFinished(30000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();

    QFile ran(out);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    // Started as itself, with no arguments of its own.
    EXPECT_EQ(QString::fromUtf8(ran.readAll()), exe + "|0");
    for (const char* name : {"pwned", "pwned2", "pwned3"})
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name;
}

TEST(Relaunch, StartsDetached)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("ran");
    const QString exe = writeTarget(dir.filePath(hostileName), out);
    ASSERT_TRUE(Processes().relaunch(exe));
    for (int i = 0; i < 2000 && !QFileInfo::exists(out); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFileInfo::exists(out));
}

TEST(Relaunch, RefusesPathsThatAreNotAbsolute)
{
    // A bare name would be looked up along PATH; "-x" would read as an option of exec.
    for (const char* path : {"", "zephle", "-x", "bin/zephle"})
        EXPECT_FALSE(Processes().relaunch(QString::fromLatin1(path))) << path;
}

TEST(Processes, RequestQuitAsksPolitely)
{
    Processes p;
    // Never a process group, the broadcast id or ourselves.
    for (qint64 pid : {qint64(0), qint64(-1), qint64(::getpid())})
        EXPECT_FALSE(p.requestQuit(pid)) << pid;

    QProcess child;
    // A shell that traps the request and says so, as an orderly quit would.
    child.start("/bin/sh", {"-c", "trap 'echo asked; exit 0' TERM; echo ready; while :; do sleep 0.05; done"});
    ASSERT_TRUE(child.waitForReadyRead(10000));
    EXPECT_EQ(child.readLine().trimmed(), "ready");
    EXPECT_TRUE(p.requestQuit(child.processId()));
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(child.readAll().contains("asked"));
}

TEST(Processes, DeveloperToolsAreNeverMissingOnLinux)
{
    // The engine is a native program: nothing to probe, and no installer to offer.
    EXPECT_TRUE(Processes().developerToolsInstalled());
    EXPECT_FALSE(Processes().installDeveloperTools());
}
