#include "base/shell/private_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void make(const QString& path, mode_t mode, bool folder = false)
{
    if (folder) {
        ASSERT_TRUE(QDir().mkpath(path));
    } else {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

TEST(PrivateHome, ANewHomeIsMadePrivate)
{
    QTemporaryDir dir;
    const QString home = dir.filePath("a/.zephle");
    QStringList lines;
    const auto done = Zephle::makeHomePrivate(home, [&](const QString& l) { lines << l; });
    EXPECT_TRUE(done.ran);
    EXPECT_EQ(modeOf(home), 0700u);
    EXPECT_EQ(modeOf(dir.filePath("a")), 0700u);
    EXPECT_TRUE(lines.isEmpty()) << "nothing was open to change";
}

TEST(PrivateHome, AnOpenHomeIsTightenedOnceWithoutFollowingLinks)
{
    QTemporaryDir dir, outside;
    const QString home = dir.filePath("home");
    const struct {
        const char* path;
        mode_t before, after;
        bool folder;
    } entries[] = {
        {"", 0755, 0700, true},
        {"/agents", 0755, 0700, true},
        {"/agents/news", 0775, 0700, true},
        {"/agents/news/mission.json", 0644, 0600, false},
        {"/agents/news/memory.md", 0666, 0600, false},
        {"/agents/news/tool.sh", 0755, 0700, false},
        {"/agents/news/runs", 0700, 0700, true},
        {"/agents/news/runs/key.json", 0600, 0600, false},
    };
    for (const auto& e : entries)
        make(home + e.path, e.before, e.folder);
    const QString theirs = outside.filePath("theirs.txt");
    make(theirs, 0644);
    ASSERT_TRUE(QFile::link(theirs, home + "/agents/news/link.md"));

    QStringList lines;
    const auto done = Zephle::makeHomePrivate(home, [&](const QString& l) { lines << l; });
    EXPECT_TRUE(done.ran);
    for (const auto& e : entries)
        EXPECT_EQ(modeOf(home + e.path), e.after) << e.path << " is " << std::oct << modeOf(home + e.path);
    EXPECT_EQ(modeOf(theirs), 0644u) << "a link's target is not the home's";
    EXPECT_EQ(done.folders, 3);
    EXPECT_EQ(done.files, 3);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("home: made the data home private: 3 folders and 3 files")) << qPrintable(lines[0]);

    // Once: a home the user opens again afterwards stays as the user set it.
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0750), 0);
    lines.clear();
    EXPECT_FALSE(Zephle::makeHomePrivate(home, [&](const QString& l) { lines << l; }).ran);
    EXPECT_EQ(modeOf(home), 0750u);
    EXPECT_TRUE(lines.isEmpty());
}

} // namespace
