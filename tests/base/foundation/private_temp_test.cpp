/*
 * Checks on the real file system where private temporary files go and who may read them. A table
 * of cases lays out a runtime and a temporary folder, asks for the private folder and compares its
 * path and mode, or expects no folder at all. The file test first makes a folder with
 * ensurePrivateFolder, then writes into it and looks at name, mode and content. The last test uses
 * the forms that take no folder and so depends on XDG_RUNTIME_DIR of the running process.
 */
#include "base/foundation/private_temp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat so that a link is judged by itself and not by its target. The mask drops the file
// type and keeps the permission bits; a failed call gives 0, which matches none of the modes
// expected here.
mode_t lmodeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

void makeDir(const QString& path, mode_t mode)
{
    // The mode is set in a second step because mkpath is subject to the umask: under 022, a wanted
    // 0777 would come out as 0755.
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
}

const QString uid = QString::number(::geteuid());

} // namespace

TEST(PrivateTemp, FolderPrefersAPrivateRuntimeFolderAndFallsBackToTheTemporaryOne)
{
    struct Case {
        const char* what;
        std::function<void(const QString& runtime, const QString& tmp)> setup;
        bool useRuntime; // pass the runtime folder at all
        QString want;    // relative to the test folder; empty: none
        bool skipUnlessRoot = false;
    };
    const Case cases[] = {
        {"private runtime folder", [](const QString& r, const QString&) { makeDir(r, 0700); }, true, "runtime/zephle"},
        {"no runtime folder set", [](const QString& r, const QString&) { makeDir(r, 0700); }, false,
         "tmp/zephle-" + uid},
        {"runtime folder missing", [](const QString&, const QString&) {}, true, "tmp/zephle-" + uid},
        {"runtime folder open to others", [](const QString& r, const QString&) { makeDir(r, 0755); }, true,
         "tmp/zephle-" + uid},
        {"runtime place is a link to a private folder",
         [](const QString& r, const QString& t) {
             // The target is itself a private 0700 folder, so the link alone is the reason to pass
             // over the runtime place.
             makeDir(t + "/elsewhere", 0700);
             QFile::link(t + "/elsewhere", r);
         },
         true, "tmp/zephle-" + uid},
        {"our folder in the runtime folder is a link",
         [](const QString& r, const QString& t) {
             // Here the runtime folder is fine and only the entry inside it is a link, which must
             // still lead to the fallback.
             makeDir(r, 0700);
             makeDir(t + "/elsewhere", 0700);
             QFile::link(t + "/elsewhere", r + "/zephle");
         },
         true, "tmp/zephle-" + uid},
        {"fallback place is a link",
         [](const QString&, const QString& t) {
             makeDir(t + "/elsewhere", 0700);
             QFile::link(t + "/elsewhere", t + "/zephle-" + uid);
         },
         false, ""},
        {"fallback place is a file",
         [](const QString&, const QString& t) {
             QFile f(t + "/zephle-" + uid);
             // ASSERT_ returns from this lambda only; the loop below goes on with the case.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         false, ""},
        {"fallback folder owned by someone else",
         [](const QString&, const QString& t) {
             makeDir(t + "/zephle-" + uid, 0700);
             ASSERT_EQ(::chown(QFile::encodeName(t + "/zephle-" + uid).constData(), 65534, 65534), 0);
         },
         false, "", true},
        {"fallback folder of ours left wide open is narrowed",
         [](const QString&, const QString& t) { makeDir(t + "/zephle-" + uid, 0777); }, false, "tmp/zephle-" + uid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.skipUnlessRoot && ::geteuid() != 0)
            continue; // only root can hand a folder to another user
        // A new folder for each case, so that nothing one setup made can decide the next.
        QTemporaryDir dir;
        const QString runtime = dir.path() + "/runtime", tmp = dir.path() + "/tmp";
        makeDir(tmp, 0755);
        c.setup(runtime, tmp);
        const auto got = foundation::privateTempFolder(c.useRuntime ? runtime : QString(), tmp);
        if (c.want.isEmpty()) {
            EXPECT_FALSE(got.has_value()) << qPrintable(got.value_or(""));
            // The checks below dereference the result, which is empty here.
            continue;
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, dir.path() + "/" + c.want);
        EXPECT_FALSE(QFileInfo(*got).isSymLink());
        // Holds for folders found as well as made: the one left at 0777 must come back as 0700.
        EXPECT_EQ(lmodeOf(*got), 0700u);
    }
}

TEST(PrivateTemp, FilesAreNamedForTheirKindAndReadableOnlyByTheUser)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/zephle";
    ASSERT_TRUE(foundation::ensurePrivateFolder(folder));

    const QRegularExpression shape("^zephle-shot-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$");
    // The length is given because the bytes are data, not text: \x89, P, N, G, \r and \n make 6.
    // The second call has the same arguments and must still get a name of its own.
    const auto a = foundation::writePrivateTempFile(folder, "shot", "png", QByteArray("\x89PNG\r\n", 6));
    const auto b = foundation::writePrivateTempFile(folder, "shot", "png", QByteArray("\x89PNG\r\n", 6));
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(QFileInfo(*a).absolutePath(), folder);
    EXPECT_TRUE(shape.match(QFileInfo(*a).fileName()).hasMatch()) << qPrintable(*a);
    EXPECT_EQ(lmodeOf(*a), 0600u);
    QFile f(*a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\x89PNG\r\n", 6));

    const auto context = foundation::writePrivateTempFile(folder, "context", "md", "");
    ASSERT_TRUE(context);
    EXPECT_TRUE(QFileInfo(*context).fileName().startsWith("zephle-context-"));
    EXPECT_TRUE(context->endsWith(".md"));
    EXPECT_EQ(QFileInfo(*context).size(), 0);

    // A folder that is missing or unnamed makes the write fail; it is not created on the way.
    EXPECT_FALSE(foundation::writePrivateTempFile(dir.path() + "/missing", "shot", "png", "x"));
    EXPECT_FALSE(foundation::writePrivateTempFile(QString(), "shot", "png", "x"));
}

TEST(PrivateTemp, TheProcessFolderIsPrivate)
{
    // The test runner's own runtime folder is a private one of the user's.
    const auto folder = foundation::privateTempFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(lmodeOf(*folder), 0700u);
    EXPECT_EQ(*folder, QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR")) + "/zephle");
    const auto file = foundation::writePrivateTempFile("warm", "md", "hello");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(QFileInfo(*file).absolutePath(), *folder);
    // This file lies in the user's real runtime folder, which no QTemporaryDir clears away.
    QFile::remove(*file);
}
