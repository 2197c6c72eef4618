// What the engine makes in the data home is private to the user, and what it reads there comes
// from the home: a link that leads out of it is not followed into a prompt.
#include "engine_home.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace enginetest;

namespace {

// lstat reads the entry itself, so a link reports its own mode and not its target's. The mask
// drops the file type and keeps the permission, setuid, setgid and sticky bits. A path that cannot
// be read gives 0, which also satisfies a `& 077` check, so existence has to be established
// separately where it matters.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PrivateFiles, WhatARunLeavesIsTheUsersAlone)
{
    EngineHome h;
    h.addAgent("scout", R"({"title": "Scout"})");
    const EngineResult r = h.run({"pull", "scout"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    // The pull returns while its worker may still be writing; the modes are read once the run has
    // ended, so that the files of the whole run are covered.
    ASSERT_EQ(h.waitForEnd("scout", r.runId()), "done");

    int seen = 0;
    for (const QString& root : {h.agentDir("scout") + "/runs", h.agentDir("scout") + "/.live"}) {
        // The iterator below yields what is inside the root but not the root itself, hence the
        // separate check.
        EXPECT_EQ(modeOf(root), 0700u) << qPrintable(root);
        // Without QDir::Hidden, names that begin with a dot would be skipped and their modes left
        // unchecked.
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++seen;
            // 077 picks out the rights of group and others: 0600 & 077 is 0 and passes, 0644 & 077
            // is 044 and fails.
            EXPECT_EQ(modeOf(path) & 077, 0u) << qPrintable(path) << " is " << std::oct << modeOf(path);
        }
    }
    // The loop would pass without a single check if the folders were empty; this makes sure it had
    // files to look at.
    EXPECT_GT(seen, 5);
    for (const char* file : {"memory.md", "done"}) {
        const QString path = h.agentDir("scout") + "/" + file;
        if (QFileInfo::exists(path)) {
            EXPECT_EQ(modeOf(path) & 077, 0u) << file;
        }
    }

    // The agent works for the user with the user's own umask: the fake agent's note of its
    // working folder is made by the agent itself.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // umask can be read only by setting it, so the lines above set a value and put the old one
    // back. Under 022 the test 022 & 004 is 0, and a file created with 0666 ends as 0644, readable
    // by others. Under 077 the agent's file would be private anyway and would prove nothing.
    if ((mask & 004) == 0) {
        EXPECT_NE(modeOf(h.scratch("claude-args.cwd")) & 004, 0u) << std::oct << modeOf(h.scratch("claude-args.cwd"));
    }
}

TEST(PrivateFiles, APersonaLinkedFromOutsideTheHomeIsNotRead)
{
    QTemporaryDir outside;
    const struct {
        const char* name;
        bool inside;
    } cases[] = {{"a link within the home", true}, {"a link out of the home", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHome h;
        h.addAgent("scout");
        const QString text = c.inside ? "Persona kept in the home." : "Someone else's private notes.";
        const QString target = c.inside ? h.dataHome() + "/shared-persona.md" : outside.filePath("notes.md");
        ASSERT_TRUE(EngineHome::write(target, text.toUtf8()));
        const QString persona = h.agentDir("scout") + "/persona.md";
        // QFile::link does not replace an existing name, so a persona file already there has to go
        // first.
        QFile::remove(persona);
        ASSERT_TRUE(QFile::link(target, persona));

        const EngineResult r = h.run({"run", "scout", "Hello"});
        // Both cases must succeed: an outside persona is left out of the prompt, it does not fail
        // the run.
        ASSERT_EQ(r.code, 0) << r.err.constData();
        h.waitForEnd("scout", r.runId());
        const QString args = h.claudeArgs().join('\n');
        EXPECT_EQ(args.contains(text), c.inside) << qPrintable(args);
    }
}

// A pid no process has: one that ran and was reaped.
qint64 reapedPid()
{
    QProcess p;
    p.start("/bin/true", {});
    p.waitForFinished(5000);
    return p.processId() > 0 ? p.processId() : qint64(0x7ffffff0);
}

TEST(PrivateFiles, TemporariesOfInterruptedWritesAreSweptAtAStartOnceADay)
{
    EngineHome h;
    h.addAgent("scout");
    const QString dead = QString::number(reapedPid());
    const QString runDir = h.runDir("scout", "20260301-093000");
    QDir().mkpath(runDir);
    QDir().mkpath(h.agentDir("scout") + "/.live");
    const QString stale = runDir + "/status.tmp-" + dead + "-3";
    const QString hidden = h.agentDir("scout") + "/.live/20260301-093000.tmp-" + dead + "-0";
    // Same form, but with the pid of this test process, which is alive during the sweep.
    const QString writing
        = h.agentDir("scout") + "/memory.md.tmp-" + QString::number(QCoreApplication::applicationPid()) + "-1";
    // Contains ".tmp-1" but ends in ".md", so it does not fit the form and must be kept as the
    // user's own.
    const QString userFile = h.agentDir("scout") + "/notes.tmp-1.md";
    for (const QString& f : {stale, hidden, writing, userFile})
        ASSERT_TRUE(EngineHome::write(f, "x"));
    const QString outside = h.scratch("outside");
    QDir().mkpath(outside);
    // The dead pid would make this file a leftover inside the home; only its place behind a link
    // keeps it.
    ASSERT_TRUE(EngineHome::write(outside + "/far.tmp-" + dead + "-1", "x"));
    ASSERT_TRUE(QFile::link(outside, h.dataHome() + "/linked"));

    ASSERT_EQ(h.run({"history", "0"}).code, 0);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(hidden));
    EXPECT_TRUE(QFileInfo::exists(writing)) << "its writer still runs";
    EXPECT_TRUE(QFileInfo::exists(userFile));
    EXPECT_TRUE(QFileInfo::exists(outside + "/far.tmp-" + dead + "-1")) << "links are not followed";

    // Within the day the next commands pay no walk.
    ASSERT_TRUE(EngineHome::write(stale, "x"));
    ASSERT_EQ(h.run({"history", "0"}).code, 0);
    EXPECT_TRUE(QFileInfo::exists(stale));
    QFile stamp(h.dataHome() + "/.swept");
    // ReadWrite leaves the contents alone, and setFileTime needs an open file. Moving the stamp's
    // modification time two days back makes the last sweep look older than a day, so the next
    // command sweeps again.
    ASSERT_TRUE(stamp.open(QIODevice::ReadWrite));
    ASSERT_TRUE(stamp.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    stamp.close();
    ASSERT_EQ(h.run({"history", "0"}).code, 0);
    EXPECT_FALSE(QFileInfo::exists(stale));
}

} // namespace
