// The long-lived piped child: what it says comes back, its end is told once, a stop ends it and
// what it started whatever it ignores, and it does not outlive a process that is killed.
#include "base/foundation/piped_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using foundation::PipedProcess;

namespace {

// Alive and not a zombie.
bool pipedAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close > 0 && close + 2 < s.size() && s.at(close + 2) != 'Z' && s.at(close + 2) != 'X';
}

PipedProcess::Request shell(const QString& script)
{
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, std::nullopt};
}

// The lines the child has printed so far.
struct PipedLines {
    QByteArray text;
    explicit PipedLines(PipedProcess& p)
    {
        QObject::connect(&p, &PipedProcess::output, &p, [this, &p] { text += p.readOutput(); });
    }
    bool waitFor(const QByteArray& line) const
    {
        return QTest::qWaitFor([&] { return text.contains(line); }, 20000);
    }
};

TEST(PipedProcess, WhatTheChildSaysComesBackAndItsEndIsToldOnce)
{
    PipedProcess p;
    PipedLines lines(p);
    QSignalSpy ended(&p, &PipedProcess::ended);
    ASSERT_TRUE(p.start(shell("read l; echo \"got $l\"; exit 3")));
    EXPECT_TRUE(p.running());
    EXPECT_GT(p.processId(), 0);
    p.write("hello\n");
    ASSERT_TRUE(lines.waitFor("got hello\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 1; }, 20000));
    EXPECT_EQ(ended.first().at(0).toInt(), 3);
    EXPECT_FALSE(ended.first().at(1).toBool());
    EXPECT_FALSE(p.running());
    EXPECT_FALSE(p.inputOpen());
    QTest::qWait(50);
    EXPECT_EQ(ended.size(), 1);
}

TEST(PipedProcess, AProgramThatCannotStartSaysWhy)
{
    PipedProcess p;
    QSignalSpy ended(&p, &PipedProcess::ended);
    EXPECT_FALSE(p.start({QStringLiteral("/nonexistent/helper"), {}, std::nullopt}));
    EXPECT_FALSE(p.errorString().isEmpty());
    EXPECT_FALSE(p.running());
    QTest::qWait(50);
    EXPECT_TRUE(ended.isEmpty());
}

TEST(PipedProcess, AStopEndsTheChildAndWhatItStartedWhateverTheyIgnore)
{
    // Deaf to its input and to SIGTERM, and with a child of its own that is deaf too.
    PipedProcess p;
    PipedLines lines(p);
    ASSERT_TRUE(p.start(shell("trap '' TERM; sleep 300 & echo \"started $!\"; while :; do sleep 1; done")));
    ASSERT_TRUE(lines.waitFor("\n"));
    bool ok = false;
    const qint64 grandchild = QString::fromUtf8(lines.text.trimmed()).section(' ', 1).toLongLong(&ok);
    ASSERT_TRUE(ok);
    const qint64 child = p.processId();
    p.stop(100);
    EXPECT_FALSE(p.running());
    EXPECT_FALSE(pipedAlive(child));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pipedAlive(grandchild); }, 5000)) << "the group went with it";
}

TEST(PipedProcess, AChildDoesNotOutliveAKilledParent)
{
    // Run again as a child of this test: it starts a piped child, says its pid and waits to be
    // killed with kill -9, which no code of the parent can answer.
    constexpr char role[] = "ZEPHLE_TEST_PIPED_PARENT";
    if (const QString file = qEnvironmentVariable(role); !file.isEmpty()) {
        PipedProcess p;
        ASSERT_TRUE(p.start(shell("exec sleep 300")));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(p.processId()));
        f.close();
        QTest::qWait(120000);
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("child.pid");
    QProcess parent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(role), file);
    parent.setProcessEnvironment(env);
    parent.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=PipedProcess.AChildDoesNotOutliveAKilledParent")});
    ASSERT_TRUE(parent.waitForStarted(10000));
    qint64 child = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) && (child = f.readAll().toLongLong()) > 0;
        },
        20000));
    ASSERT_TRUE(pipedAlive(child));
    ::kill(pid_t(parent.processId()), SIGKILL);
    ASSERT_TRUE(parent.waitForFinished(10000));
    const bool gone = QTest::qWaitFor([&] { return !pipedAlive(child); }, 10000);
    EXPECT_TRUE(gone) << "the child outlived its parent";
    if (!gone)
        ::kill(pid_t(child), SIGKILL);
}

} // namespace
