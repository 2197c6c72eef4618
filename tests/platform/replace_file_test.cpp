// A replacement made durable: the new file is synced before its rename, and its folder after
// it, so the new name survives a power loss once the caller has been told it is written. Seen
// as the system calls of a child of this test under strace.
#include "platform/replace_file.h"

#include "support/files.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One system call of a strace log: the thread, the call's text and its result.
struct TracedCall {
    QString thread;
    QString call;
    QString result;
};

QList<TracedCall> tracedCalls(const QByteArray& log)
{
    static const QRegularExpression line(QStringLiteral("^(\\d+)\\s+(\\w+\\(.*\\))\\s+=\\s+(-?\\d+)"));
    QList<TracedCall> out;
    for (const QByteArray& raw : log.split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw));
        if (m.hasMatch())
            out.append({m.captured(1), m.captured(2), m.captured(3)});
    }
    return out;
}

} // namespace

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

    const QList<TracedCall> calls = tracedCalls(support::readAll(log));
    const auto quoted = [](const QString& path) { return u'"' + path + u'"'; };
    const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const TracedCall& c) {
        return c.call.startsWith("rename") && c.call.contains(", " + quoted(target)) && c.result == "0";
    });
    ASSERT_NE(renamed, calls.end()) << support::readAll(log).right(4000).constData();
    const QString thread = renamed->thread;
    const QString temp = renamed->call.section(u'"', 1, 1);
    ASSERT_TRUE(temp.startsWith(target + ".tmp-")) << qPrintable(renamed->call);

    // Before the rename: the temporary opened, written and synced by its descriptor.
    QString tempFd;
    bool tempSynced = false;
    for (auto it = calls.begin(); it != renamed; ++it) {
        if (it->thread != thread)
            continue;
        if (it->call.startsWith("openat(") && it->call.contains(quoted(temp)))
            tempFd = it->result;
        else if (!tempFd.isEmpty() && it->call == "fsync(" + tempFd + ")" && it->result == "0")
            tempSynced = true;
    }
    EXPECT_TRUE(tempSynced) << "the new file is on the disk before its name changes";

    // After it: the folder opened and synced by its descriptor before that is closed.
    QString folderFd;
    bool folderSynced = false;
    for (auto it = renamed + 1; it != calls.end() && !folderSynced; ++it) {
        if (it->thread != thread)
            continue;
        if (it->call.startsWith("openat(") && it->call.contains(quoted(folder)) && it->call.contains("O_DIRECTORY"))
            folderFd = it->result;
        else if (!folderFd.isEmpty() && it->call == "fsync(" + folderFd + ")" && it->result == "0")
            folderSynced = true;
        else if (!folderFd.isEmpty() && it->call == "close(" + folderFd + ")")
            break;
    }
    EXPECT_TRUE(folderSynced) << "the folder holding the new name is synced after the rename:\n"
                              << support::readAll(log).right(4000).constData();
}
