// A replacement made durable: the new file is synced before its rename, and its folder after
// it, so the new name survives a power loss once the caller has been told it is written. Seen
// as the system calls of a child of this test under strace.
#include "platform/replace_file.h"

#include "support/files.h"
#include "support/synced_replacement.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ReplaceFile, TheFileAndThenItsFolderAreSyncedAroundTheRename)
{
    // Run again as a child of this test under strace, the child replaces one file.
    constexpr char role[] = "ZEPHLE_TEST_REPLACE_ONE";
    if (const QString path = qEnvironmentVariable(role); !path.isEmpty()) {
        ASSERT_TRUE(platform::replaceFile(path, "new", 0600));
        return;
    }
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "scripts/setup installs strace";
    QTemporaryDir dir;
    const QString folder = dir.path() + "/store";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + "/board.json";
    support::writeFile(target, "old");
    const QString log = dir.path() + "/calls.txt";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(role), target);
    child.setProcessEnvironment(env);
    child.start(strace, {"-f", "-qq", "-o", log, "-e", "trace=openat,rename,renameat,renameat2,fsync,fdatasync,close",
                         QCoreApplication::applicationFilePath(),
                         "--gtest_filter=ReplaceFile.TheFileAndThenItsFolderAreSyncedAroundTheRename"});
    ASSERT_TRUE(child.waitForStarted(10'000));
    ASSERT_TRUE(child.waitForFinished(60'000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().constData();
    EXPECT_EQ(support::readAll(target), "new");

    const support::SyncedReplacement written = support::syncedReplacement(support::readAll(log), target, folder);
    ASSERT_TRUE(written.renamed) << support::readAll(log).right(4000).constData();
    ASSERT_TRUE(written.temp.startsWith(target + ".tmp-")) << qPrintable(written.temp);
    // Before the rename: the temporary opened, written and synced by its descriptor.
    EXPECT_TRUE(written.fileSynced) << "the new file is on the disk before its name changes";
    // After it: the folder opened and synced by its descriptor before that is closed.
    EXPECT_TRUE(written.folderSynced) << "the folder holding the new name is synced after the rename:\n"
                                      << support::readAll(log).right(4000).constData();
}
