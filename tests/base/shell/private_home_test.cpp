/*
 * Checks, on real files in temporary folders, that closing the data home to other users and
 * sweeping leftover temporaries touch what they should and nothing beside it. Each test lays out a
 * tree with chosen modes and ages, runs the call with a callback that takes its log lines, then
 * compares modes, existence and counts. The tightening tests come first; the sweeping tests after
 * them turn on a file's name, the process id inside it and its age. Links leading out of the tree
 * are planted in both halves to show that they are not followed.
 */
#include "base/shell/private_home.h"
#include "platform/folders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// lstat reports on a link itself, not on its target. The mask drops the file type and keeps the
// permission and special bits. A path that cannot be examined gives 0, which matches none of the
// modes expected here.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The mode is set by an explicit chmod because the umask trims what creation asks for: under 022 a
// file requested as 0666 would start as 0644 and the test would begin from the wrong state.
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
    // Neither "a" nor ".zephle" exists yet, so the call has to create both, and both are expected
    // to be 0700.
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
    // Parents stand before their children because make() opens files without creating folders. In
    // each row the owner's bits stay and the others go, so tool.sh keeps its execute bit (0755
    // becomes 0700). The two rows under "runs" are private already and are not counted, which
    // leaves the 3 folders and 3 files expected below.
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
    // chmod follows links, so a walk that treated link.md as a plain file would turn this 0644
    // into 0600.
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
    // The home is now 0750, which a second pass would tighten again; ran being false shows that
    // the pass was skipped as a whole.
    EXPECT_FALSE(Zephle::makeHomePrivate(home, [&](const QString& l) { lines << l; }).ran);
    EXPECT_EQ(modeOf(home), 0750u);
    EXPECT_TRUE(lines.isEmpty());
}

} // namespace

namespace {
// A pid no process has: one that ran and was reaped.
qint64 endedPid()
{
    QProcess p;
    p.start("/bin/true", {});
    p.waitForFinished(5000);
    // When processId() gives nothing above zero, 0x7ffffff0 (2147483632) is used, far above the
    // process ids that Linux and macOS hand out.
    return p.processId() > 0 ? p.processId() : qint64(0x7ffffff0);
}

// ReadWrite opens the file without truncating it, and setFileTime needs an open file. It must come
// after the content is written, since writing makes the file fresh again.
void touchAgo(const QString& path, int seconds)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}
} // namespace

TEST(PrivateHome, TemporariesOfInterruptedWritesAreSweptAndNothingElse)
{
    QTemporaryDir dir, outside;
    const QString home = dir.filePath("home");
    const QString settings = dir.filePath("settings");
    const QString dead = QString::number(endedPid());
    const QString alive = QString::number(QCoreApplication::applicationPid());
    // A matching name is swept when its process is gone, whatever its age, or when it is old; 11 *
    // 60 is 660 seconds. A live process id or a missing one protects only a fresh file. The last
    // two rows are old and stay for their names alone: one has an extension after the suffix, the
    // other has it in capitals. Five rows are marked swept, the count expected from the call.
    const struct {
        QString path;
        int ageSeconds;
        bool swept;
    } cases[] = {
        {home + "/agents/a/runs/20260301-093000/status.tmp-" + dead + "-3", 0, true}, // its writer is gone
        {home + "/agents/a/.live/20260301-093000.tmp-" + dead + "-0", 0, true},       // hidden folders too
        {settings + "/defaults/d.json.tmp-" + dead + "-k2x9", 0, true},               // the settings' form
        {home + "/agents/a/memory.md.tmp-" + alive + "-1", 0, false},                 // a write under way
        {home + "/agents/a/memory.md.tmp-" + alive + "-2", 11 * 60, true},            // a pid reused since
        {home + "/history/pins.json.tmp-3k9z", 0, false},                             // no pid, fresh
        {home + "/history/pins.json.tmp-3k9y", 11 * 60, true},                        // no pid, stale
        {home + "/lenses/notes.tmp-1.md", 11 * 60, false},                            // a user's file
        {home + "/lenses/Plan.TMP-" + dead + "-1", 11 * 60, false},                   // not our form
    };
    for (const auto& c : cases) {
        QDir().mkpath(QFileInfo(c.path).absolutePath());
        make(c.path, 0600);
        touchAgo(c.path, c.ageSeconds);
    }
    // Links are neither followed nor removed.
    const QString far = outside.filePath("far.tmp-" + dead + "-1");
    make(far, 0600);
    // The linked folder holds far.tmp-…, whose name and dead process id would both qualify, so a
    // sweep that walked through "/linked" would delete it. The links are made after the loop
    // because home has to exist by then.
    ASSERT_TRUE(QFile::link(outside.path(), home + "/linked"));
    ASSERT_TRUE(QFile::link(far, home + "/link.tmp-" + dead + "-1"));

    QStringList lines;
    // "missing" is never created: a folder that is not there adds nothing to the count and does
    // not stop the sweep.
    EXPECT_EQ(Zephle::sweepInterruptedWrites({home, settings, dir.filePath("missing")},
                                             [&](const QString& l) { lines << l; }),
              5);
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(c.path), !c.swept) << qPrintable(c.path);
    EXPECT_TRUE(QFileInfo::exists(far));
    // exists() follows a link to its target, so isSymLink() is what proves that the link itself is
    // still there.
    EXPECT_TRUE(QFileInfo(home + "/link.tmp-" + dead + "-1").isSymLink());
    EXPECT_EQ(lines, QStringList{"home: removed 5 temporary file(s) of interrupted writes"});
}

// The desktop's keys keep their approval in the app's state folder, replaced whole like every
// store: what a killed write left there is swept with the rest.
TEST(PrivateHome, TheStateFolderIsSweptToo)
{
    QTemporaryDir dir;
    platform::Folders folders;
    folders.configRoot = dir.filePath("config");
    folders.stateRoot = dir.filePath("state");
    const QString left
        = folders.stateRoot + "/zephle/remote-desktop-restore-token.tmp-" + QString::number(endedPid()) + "-k2";
    QDir().mkpath(QFileInfo(left).absolutePath());
    make(left, 0600);
    // Neither "home" nor "config" is ever created, so the one removal can only come from
    // sweptFolders() covering the place below stateRoot.
    EXPECT_EQ(
        Zephle::sweepInterruptedWrites(Zephle::sweptFolders(dir.filePath("home"), folders), [](const QString&) {}), 1);
    EXPECT_FALSE(QFileInfo::exists(left));
}
