// The bounded reader of stored files: only regular files, never blocking, never more than the
// limit, cuts that keep UTF-8 whole, and each refusal said once.
#include "base/foundation/stored_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stored = foundation::stored;

namespace {

struct Rig {
    QTemporaryDir dir;
    QStringList said;

    Rig()
    {
        stored::setLog([this](const QString& line) { said << line; });
    }
    ~Rig() { stored::setLog({}); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }
};

} // namespace

TEST(StoredFile, TakesOnlyRegularFilesAndSaysWhatItRefusedOnce)
{
    Rig rig;
    const QString pipe = rig.path("status");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = rig.path("mission.json");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString zero = rig.path("kind");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);

    struct Case {
        QString path;
        QString kind;
    } cases[] = {{pipe, "a named pipe"}, {folder, "a folder"}, {zero, "a character device"}};
    for (const Case& c : cases) {
        // A pipe with no writer would hold a blocking open for ever; this returns at once.
        EXPECT_FALSE(stored::whole(c.path).has_value()) << c.kind.toStdString();
        EXPECT_FALSE(stored::head(c.path, 10).has_value()) << c.kind.toStdString();
        EXPECT_FALSE(stored::tail(c.path, 10).has_value()) << c.kind.toStdString();
        EXPECT_EQ(rig.said.filter(c.path).size(), 1) << rig.said.join('\n').toStdString();
        EXPECT_TRUE(rig.said.contains("stored file refused: " + c.path + " is " + c.kind))
            << rig.said.join('\n').toStdString();
    }
    EXPECT_FALSE(stored::whole(rig.path("missing")).has_value());
    EXPECT_EQ(rig.said.filter("missing").size(), 0) << "a missing file is ordinary, not news";
}

TEST(StoredFile, WholeRefusesALargerFileWithoutReadingIt)
{
    Rig rig;
    const QString small = rig.write("status", "working\n");
    EXPECT_EQ(stored::whole(small, stored::wordLimit), QByteArray("working\n"));
    EXPECT_EQ(stored::whole(small, 8), QByteArray("working\n")) << "exactly the limit still reads";
    EXPECT_FALSE(stored::whole(small, 7).has_value());

    const QString huge = rig.path("result.md");
    const int fd = ::open(QFile::encodeName(huge).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 100 << 20), 0);
    ::close(fd);
    EXPECT_FALSE(stored::whole(huge).has_value());
    EXPECT_FALSE(stored::whole(huge).has_value());
    EXPECT_EQ(rig.said.filter("result.md").size(), 1) << rig.said.join('\n').toStdString();
    EXPECT_TRUE(rig.said.last().contains("holds 104857600 bytes, more than 4194304")) << rig.said.last().toStdString();

    // /proc files state no size: they are read to their end.
    const auto stat = stored::whole(QStringLiteral("/proc/self/stat"), stored::wordLimit);
    ASSERT_TRUE(stat.has_value());
    EXPECT_TRUE(stat->startsWith(QByteArray::number(::getpid()) + ' '));
}

TEST(StoredFile, HeadAndTailCutOnlyBetweenCharacters)
{
    Rig rig;
    // "é" is two bytes, "€" three, "𝄞" four.
    const QByteArray text = QByteArray("ab") + "\xc3\xa9" + "\xe2\x82\xac" + "\xf0\x9d\x84\x9e" + "yz";
    const QString file = rig.write("input.md", text);
    const QByteArray clef = "\xf0\x9d\x84\x9e";
    struct Case {
        qint64 limit;
        QByteArray head, tail;
    } cases[] = {
        {2, "ab", "yz"},
        {3, "ab", "yz"},                            // each cut splits a character: its piece goes
        {4, "ab\xc3\xa9", "yz"},                    // a whole "é" ahead; two bytes of the clef behind
        {6, "ab\xc3\xa9", clef + "yz"},             // two bytes of "€" ahead
        {7, "ab\xc3\xa9\xe2\x82\xac", clef + "yz"}, // the last byte of "€" behind
        {100, text, text},
    };
    for (const Case& c : cases) {
        const auto head = stored::head(file, c.limit);
        const auto tail = stored::tail(file, c.limit);
        ASSERT_TRUE(head && tail) << c.limit;
        EXPECT_EQ(*head, c.head) << c.limit;
        EXPECT_EQ(*tail, c.tail) << c.limit;
        EXPECT_TRUE(QByteArrayView(*head).isValidUtf8()) << c.limit;
        EXPECT_TRUE(QByteArrayView(*tail).isValidUtf8()) << c.limit;
    }
    EXPECT_EQ(rig.said.filter("stored file cut: " + file).size(), 1) << "one cut, said once";
}
