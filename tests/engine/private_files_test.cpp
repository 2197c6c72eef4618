// What the engine makes in the data home is private to the user, and what it reads there comes
// from the home: a link that leads out of it is not followed into a prompt.
#include "engine_home.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace enginetest;

namespace {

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
    ASSERT_EQ(h.waitForEnd("scout", r.runId()), "done");

    int seen = 0;
    for (const QString& root : {h.agentDir("scout") + "/runs", h.agentDir("scout") + "/.live"}) {
        EXPECT_EQ(modeOf(root), 0700u) << qPrintable(root);
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++seen;
            EXPECT_EQ(modeOf(path) & 077, 0u) << qPrintable(path) << " is " << std::oct << modeOf(path);
        }
    }
    EXPECT_GT(seen, 5);
    for (const char* file : {"memory.md", "done"}) {
        const QString path = h.agentDir("scout") + "/" + file;
        if (QFileInfo::exists(path))
            EXPECT_EQ(modeOf(path) & 077, 0u) << file;
    }

    // The agent works for the user with the user's own umask: the fake agent's note of its
    // working folder is made by the agent itself.
    const mode_t mask = ::umask(022);
    ::umask(mask);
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
        QFile::remove(persona);
        ASSERT_TRUE(QFile::link(target, persona));

        const EngineResult r = h.run({"run", "scout", "Hello"});
        ASSERT_EQ(r.code, 0) << r.err.constData();
        h.waitForEnd("scout", r.runId());
        const QString args = h.claudeArgs().join('\n');
        EXPECT_EQ(args.contains(text), c.inside) << qPrintable(args);
    }
}

} // namespace
