/*
 * The tests run the one-time copy from the old shared home into the edition's own data home, with
 * real files in a temporary folder. Homes holds the two paths and collects the log lines; its
 * move() runs the copy at a fixed time so that the marker file's text can be compared exactly.
 * write() lays out files with chosen modes, and tree() turns a folder into a map, which shows both
 * that the old home is untouched and that a copy is complete. The marker matters beyond its text:
 * while it exists, a later move does nothing.
 */
#include "base/shell/home_move.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode is set after the bytes are written, so the umask has no say in it and even a file of
// mode 0 gets its contents. A failed ASSERT_TRUE ends this helper, not the test that called it.
void write(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// "<missing>" sets a file that cannot be opened apart from an empty one. An unreadable file gives
// it too.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every entry under a folder with what identifies it: a file's mode and bytes, a folder's
// mode, a link's target. Two equal maps are two copies with nothing lost.
QMap<QString, QString> tree(const QString& root)
{
    QMap<QString, QString> out;
    // Hidden brings in dot files, and System brings in links whose target does not exist. Links to
    // folders are listed but not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        const QFileInfo info(path);
        // The mask drops the file type bits and keeps the permissions, written in octal: a private
        // file gives "600".
        QString what = QString::number(st.st_mode & 07777, 8);
        // Checked before isFile(), which follows a link and would describe its target.
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink() adds no terminating zero, so the length comes from its result. On failure
            // that is -1, taken as an empty target.
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            what = "link " + QString::fromUtf8(target, n < 0 ? 0 : n);
        } else if (info.isFile())
            what += " " + QString::fromUtf8(contents(path));
        else
            what += " folder";
        // The root is cut off so that two trees in different places compare equal:
        // "/history/a.json" under one root and under another both become the same key.
        out.insert(path.mid(root.size()), what);
    }
    return out;
}

// UTC, and the same moment as in the heading below: the two must change together.
const QDateTime kNow = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC);
const QString kHeading = "Copied from ~/.zephle on 2025-03-01T09:30:00Z:\n";

// The paths are built from dir, which therefore has to be declared first. Neither folder exists
// until a test writes into it or the move creates it.
struct Homes {
    QTemporaryDir dir;
    QString home = dir.path() + "/share/Mossby";
    QString old = dir.path() + "/.zephle";
    QStringList logged;

    Zephle::HomeMove move()
    {
        return Zephle::moveHome(home, old, kNow, [this](const QString& line) { logged.append(line); });
    }
    QString marker() const { return QString::fromUtf8(contents(home + "/moved-from-zephle.txt")); }
};

} // namespace

TEST(HomeMove, CopiesWhatThePublicEditionNeedsOnce)
{
    struct Case {
        const char* what;
        std::function<void(Homes&)> setup;
        // Compared as a list, so the order counts as well as the names.
        QStringList copied;
        QString markerBody; // after the heading
        std::function<void(Homes&)> check;
        bool needsNonRoot = false; // root reads every file, so a read cannot be made to fail
    };
    const Case cases[] = {
        {"no old home at all",
         [](Homes&) {},
         {},
         "",
         [](Homes& h) { EXPECT_TRUE(QFileInfo(h.home + "/agents").isDir()); }},
        {"an entry the data home already has is kept and not listed",
         [](Homes& h) {
             write(h.old + "/lenses/work/standup.md", "old standup");
             write(h.old + "/policy.json", "{\"disable\":true}");
             // Differs from the old file, so an overwrite would show in the check.
             write(h.home + "/policy.json", "{}");
         },
         {"lenses"},
         "  lenses\n",
         [](Homes& h) {
             EXPECT_EQ(contents(h.home + "/policy.json"), "{}");
             EXPECT_EQ(contents(h.home + "/lenses/work/standup.md"), "old standup");
         }},
        {"fixed entries in their order, files and folders alike",
         [](Homes& h) {
             // The files are written out of order on purpose. The result must follow the fixed
             // list, neither the order of creation nor the alphabet, which would put the agents
             // entries first.
             write(h.old + "/agents/guide/persona.md", "guide");
             write(h.old + "/mode", "focus\n");
             write(h.old + "/agents/enhance/persona.md", "enhance");
             write(h.old + "/history/pins.json", "[]");
             write(h.old + "/agents/other/persona.md", "not ours"); // not a listed entry
             write(h.old + "/telegram.json", "{}");
         },
         {"mode", "history", "agents/enhance", "agents/guide"},
         "  mode\n  history\n  agents/enhance\n  agents/guide\n",
         [](Homes& h) {
             EXPECT_FALSE(QFileInfo::exists(h.home + "/agents/other"));
             EXPECT_FALSE(QFileInfo::exists(h.home + "/telegram.json"));
             EXPECT_EQ(contents(h.home + "/agents/guide/persona.md"), "guide");
         }},
        {"the app folder's entries go to the top level",
         [](Homes& h) {
             // The path below apps/mossby is what counts: apps/mossby/cache/a.json ends up as
             // cache/a.json in the data home, and the listing shows the top entry alone.
             write(h.old + "/apps/mossby/pins.json", "[1]");
             write(h.old + "/apps/mossby/cache/a.json", "{}");
         },
         {"cache", "pins.json"},
         "  cache\n  pins.json\n",
         [](Homes& h) {
             EXPECT_EQ(contents(h.home + "/pins.json"), "[1]");
             EXPECT_EQ(contents(h.home + "/cache/a.json"), "{}");
             EXPECT_FALSE(QFileInfo::exists(h.home + "/apps"));
         }},
        {"a fixed entry wins over the app folder's entry of the same name",
         [](Homes& h) {
             write(h.old + "/lenses/a.md", "fixed");
             write(h.old + "/apps/mossby/lenses/b.md", "app");
         },
         {"lenses"},
         "  lenses\n",
         [](Homes& h) {
             EXPECT_EQ(contents(h.home + "/lenses/a.md"), "fixed");
             // The two folders are not merged: once the fixed entry is there, the app folder's one
             // is skipped whole.
             EXPECT_FALSE(QFileInfo::exists(h.home + "/lenses/b.md"));
         }},
        {"a copy that fails is listed, counted and leaves nothing half done",
         [](Homes& h) {
             write(h.old + "/agents/enhance/persona.md", "enhance");
             write(h.old + "/models.json", "{}");
             // A plain file under this name makes creating agents/enhance fail. The move must
             // leave it alone and still copy models.json.
             write(h.home + "/agents", "a file where the agents folder belongs");
         },
         {"models.json"},
         "  models.json\nNot copied (read from ~/.zephle instead):\n  agents/enhance: Not a directory\n",
         [](Homes& h) {
             EXPECT_TRUE(QFileInfo(h.home + "/agents").isFile());
             // Checked here because the loop below compares the log line just for cases without
             // failures.
             EXPECT_EQ(h.logged, QStringList{"home: 1 copied from ~/.zephle to " + h.home + ", 1 failed"});
         }},
        {"a folder that fails half way is not left half copied",
         [](Homes& h) {
             write(h.old + "/history/a.json", "a");
             // Mode 0 makes b.json unreadable while a.json beside it is fine, so the copy of the
             // folder cannot be completed.
             write(h.old + "/history/b.json", "b", 0);
         },
         {},
         "Not copied (read from ~/.zephle instead):\n  history: b.json: ",
         [](Homes& h) { EXPECT_FALSE(QFileInfo::exists(h.home + "/history")); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsNonRoot && ::geteuid() == 0)
            continue;
        Homes h;
        c.setup(h);
        // Taken after the setup and before the move, so it includes the modes and link targets the
        // setup made.
        const auto oldBefore = tree(h.old);
        const auto result = h.move();
        // True for all cases, even with no old home: the marker is then the heading alone.
        EXPECT_TRUE(result.ran);
        EXPECT_EQ(result.copied, c.copied);
        if (c.needsNonRoot) { // the reason is the platform's wording
            EXPECT_TRUE(h.marker().startsWith(kHeading + c.markerBody)) << qPrintable(h.marker());
        } else {
            EXPECT_EQ(h.marker(), kHeading + c.markerBody);
        }
        if (result.failures.isEmpty()) {
            EXPECT_EQ(h.logged,
                      QStringList{"home: " + QString::number(c.copied.size()) + " copied from ~/.zephle to " + h.home});
        }
        EXPECT_EQ(tree(h.old), oldBefore) << "the old home is never changed";
        const auto homeAfter = tree(h.home);
        // Names with ".moving-" would be leftovers of an unfinished copy. Keys start with a slash,
        // so the pattern also matches directly under the home.
        for (auto it = homeAfter.begin(); it != homeAfter.end(); ++it)
            EXPECT_FALSE(it.key().contains("/.moving-")) << qPrintable(it.key());
        c.check(h);
    }
}

TEST(HomeMove, NothingIsLostInTheCopy)
{
    Homes h;
    write(h.old + "/history/folders.json", "{\"a\":1}");
    write(h.old + "/history/2025/03/01.json", "[\"x\"]", 0600);
    write(h.old + "/history/.hidden", "dot file");
    QDir().mkpath(h.old + "/history/empty");
    // The target is given relative to the link's own folder, which is what lets the copy point at
    // the copied file.
    ASSERT_TRUE(QFile::link("2025/03/01.json", h.old + "/history/latest"));
    ::chmod(QFile::encodeName(h.old + "/history/2025").constData(), 0750);
    write(h.old + "/policy.json", "{\"deny_tools\":[]}", 0600);

    const auto result = h.move();
    // policy.json comes first although it was written last: the fixed order again.
    EXPECT_EQ(result.copied, (QStringList{"policy.json", "history"}));
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(tree(h.home + "/history"), tree(h.old + "/history"));
    // symLinkTarget() gives an absolute path, resolved from where the link lies. A link rewritten
    // to the old home would show the old path here.
    EXPECT_EQ(QFileInfo(h.home + "/history/latest").symLinkTarget(), h.home + "/history/2025/03/01.json")
        << "a relative link stays relative";
    struct stat st {};
    ::stat(QFile::encodeName(h.home + "/policy.json").constData(), &st);
    // The tree comparison covers history alone, so the single file's mode is checked by itself.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(HomeMove, RunsOnlyOnceAndNeverInTheSharedHome)
{
    {
        Homes h;
        write(h.old + "/lenses/a.md", "a");
        EXPECT_TRUE(h.move().ran);
        const QString firstMarker = h.marker();
        write(h.old + "/mode", "focus\n"); // appears after the first start
        // Drops the first run's line, so that an empty list proves the second run logged nothing.
        h.logged.clear();
        const auto second = h.move();
        EXPECT_FALSE(second.ran);
        EXPECT_TRUE(second.copied.isEmpty());
        EXPECT_TRUE(h.logged.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(h.home + "/mode"));
        EXPECT_EQ(h.marker(), firstMarker);

        // Without the marker it tries again and leaves what is already there.
        QFile::remove(h.home + "/moved-from-zephle.txt");
        // Now differs from the old home's "a", so a second copy over it would be noticed.
        write(h.home + "/lenses/a.md", "edited since");
        const auto third = h.move();
        EXPECT_TRUE(third.ran);
        // "mode" was added after the first run and is the one entry the data home still lacks.
        EXPECT_EQ(third.copied, QStringList{"mode"});
        EXPECT_EQ(contents(h.home + "/lenses/a.md"), "edited since");
    }
    {
        // The full and team editions: both homes are one folder, nothing happens at all.
        Homes h;
        write(h.old + "/lenses/a.md", "a");
        const auto before = tree(h.old);
        // The trailing slash makes the two strings differ though the folder is the same, so
        // comparing the plain text would not be enough.
        const auto result = Zephle::moveHome(h.old + "/", h.old, kNow, [&](const QString& l) { h.logged.append(l); });
        EXPECT_FALSE(result.ran);
        EXPECT_TRUE(h.logged.isEmpty());
        EXPECT_EQ(tree(h.old), before);
        EXPECT_FALSE(QFileInfo::exists(h.old + "/moved-from-zephle.txt"));
    }
}
