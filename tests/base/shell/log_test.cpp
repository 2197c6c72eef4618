/*
 * Checks the log's time stamps, its appending and its rotation by calling Log's functions with
 * chosen times on temporary folders and reading the results back. Stamps are in local time, so a
 * test that compares a stamp's text sets TZ through ScopedTz first and builds its instant with
 * utcMs. The remaining file tests pass 0 as the time and look at contents past the stamp, at sizes
 * or at modes. TZ, the default locale and the umask belong to the whole process, so the tests that
 * change one put it back.
 */
#include "base/shell/log.h"
#include "base/shell/flavor.h"
#include "platform/folders.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace {

// Runs a block with TZ set, restoring the process's zone afterwards.
struct ScopedTz {
    explicit ScopedTz(const char* tz)
    {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not stay valid once the environment changes.
        if (const char* old = std::getenv("TZ"))
            saved = old, had = true;
        setenv("TZ", tz, 1);
        // Makes the C library take up the new TZ at once; a local time conversion is not bound to
        // reread the variable by itself.
        tzset();
    }
    ~ScopedTz()
    {
        // An unset TZ and an empty one mean different zones to the C library, so the flag decides
        // between restoring and unsetting.
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string saved;
    bool had = false;
};

// Takes the wall time as UTC, so the instant is the same whatever zone the machine or a ScopedTz
// has set.
qint64 utcMs(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

TEST(Log, StampIsLocalTimeOfDayWithAsciiDigits)
{
    struct Case {
        const char* tz;
        qint64 ms;
        const char* want;
    };
    // The first row needs zero padding in hour, minute, second and millisecond. Tokyo is nine
    // hours ahead, so 15:00:01.250 UTC falls just past midnight there; New York in July is four
    // hours behind, so noon UTC reads 08:00.
    const Case cases[] = {
        {"UTC", utcMs(2026, 3, 1, 9, 5, 3, 7), "09:05:03.007"},
        {"UTC", utcMs(2026, 3, 1, 23, 59, 59, 999), "23:59:59.999"},
        {"UTC", utcMs(2026, 3, 2, 0, 0, 0, 0), "00:00:00.000"},
        {"UTC", utcMs(2026, 3, 2, 0, 30, 0, 5), "00:30:00.005"},
        // The zone of the machine decides the hour.
        {"Asia/Tokyo", utcMs(2026, 3, 1, 15, 0, 1, 250), "00:00:01.250"},
        {"America/New_York", utcMs(2026, 7, 1, 12, 0, 0, 0), "08:00:00.000"},
    };
    for (const Case& c : cases) {
        ScopedTz tz(c.tz);
        EXPECT_EQ(Log::stamp(c.ms), QByteArray(c.want)) << c.tz << " " << c.ms;
    }
}

TEST(Log, StampIgnoresTheUsersLocale)
{
    ScopedTz tz("UTC");
    // A default-constructed QLocale is a copy of the current default, which makes it the value to
    // put back below.
    const QLocale saved;
    // This locale writes Arabic-Indic digits, so a stamp formatted through the default locale
    // would not match the ASCII text expected.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QByteArray s = Log::stamp(utcMs(2026, 1, 1, 12, 34, 56, 789));
    QLocale::setDefault(saved);
    EXPECT_EQ(s, QByteArray("12:34:56.789"));
}

TEST(Log, AppendCreatesFoldersAndWritesOneRecordPerCall)
{
    ScopedTz tz("UTC");
    QTemporaryDir dir;
    // Neither a nor b exists yet; the first append has to make both.
    const QString path = dir.path() + "/a/b/x.log";
    const qint64 t = utcMs(2026, 1, 1, 10, 0, 0, 1);
    ASSERT_TRUE(Log::appendTo(path, "a", t));
    EXPECT_EQ(support::readAll(path), QByteArray("10:00:00.001 a\n"));
    ASSERT_TRUE(Log::appendTo(path, "b", t));
    // An empty text still makes a record: stamp, one blank, line break. A line break inside a text
    // is written as it is, so the last record spans two lines and the second has no stamp.
    ASSERT_TRUE(Log::appendTo(path, "", t));
    ASSERT_TRUE(Log::appendTo(path, "two\nlines", t));
    EXPECT_EQ(support::readAll(path),
              QByteArray("10:00:00.001 a\n10:00:00.001 b\n10:00:00.001 \n10:00:00.001 two\nlines\n"));
}

TEST(Log, UnwritablePlacesLoseTheRecordQuietly)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder");
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(Log::appendTo(dir.path() + "/folder", "x", 0));         // the path is a folder
    EXPECT_FALSE(Log::appendTo(dir.path() + "/file/sub/x.log", "x", 0)); // a file stands where a folder must
}

TEST(Log, NewLogFilesAndTheirFoldersArePrivate)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/p.log";
    ASSERT_TRUE(Log::appendTo(path, "x", 0));
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    // The folders made for it are the owner's only, as the data home is, whatever the umask;
    // a folder that was there keeps its mode.
    const auto mode = [](const QString& p) {
        struct stat st {};
        // A failed stat gives 0xffff, which no mode masked with 07777 can equal, so a missing path
        // fails the comparison.
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 07777 : 0xffffu;
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    // This gives 0705, a mode unlike the 0700 of the new folders, so tightening the existing
    // folder would show.
    ASSERT_TRUE(QFile::setPermissions(dir.path() + "/shared", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                  | QFile::ReadOther | QFile::ExeOther));
    // With a umask of 0 nothing is stripped from the modes asked for, so 0700 and 0600 below must
    // come from the log code itself.
    const mode_t umaskBefore = ::umask(0);
    ASSERT_TRUE(Log::appendTo(dir.path() + "/shared/Zephle/logs/z.log", "x", 0));
    ::umask(umaskBefore);
    EXPECT_EQ(mode(dir.path() + "/shared"), 0705u);
    EXPECT_EQ(mode(dir.path() + "/shared/Zephle"), 0700u);
    EXPECT_EQ(mode(dir.path() + "/shared/Zephle/logs"), 0700u);
    EXPECT_EQ(mode(dir.path() + "/shared/Zephle/logs/z.log"), 0600u);
}

TEST(Log, RecordsFromManyThreadsStayWholeAndInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/t.log";
    constexpr int threads = 8, perThread = 400;
    // Long texts make a split write likely if records were not serialised.
    const QString pad(300, QLatin1Char('x'));
    QList<QThread*> workers;
    for (int t = 0; t < threads; ++t) {
        // Captured by value, so a worker keeps the number t had when it was made while the loop
        // moves on.
        workers << QThread::create([=] {
            for (int i = 0; i < perThread; ++i)
                Log::appendTo(path, QStringLiteral("t%1 n%2 %3 end").arg(t).arg(i).arg(pad), 0);
        });
        workers.last()->start();
    }
    for (QThread* w : workers) {
        // A QThread must have finished before it is deleted, and the file may be read only once
        // the workers are done.
        w->wait();
        delete w;
    }
    const QList<QByteArray> lines = support::readAll(path).split('\n');
    // 8 threads times 400 records end in 3200 line breaks, which split into 3201 pieces.
    ASSERT_EQ(lines.size(), threads * perThread + 1); // the last piece is the empty tail
    // Holds the record number due next from a thread. Threads may interleave freely; only the
    // order within one is fixed.
    QList<int> next(threads, 0);
    for (int i = 0; i < threads * perThread; ++i) {
        const QByteArray& l = lines[i];
        ASSERT_TRUE(l.endsWith(" end")) << l.left(60).constData();
        // The pad has no blanks, so a whole record splits into stamp, "t" number, "n" number, pad
        // and "end"; mid(1) drops the letter.
        const QList<QByteArray> parts = l.split(' ');
        ASSERT_EQ(parts.size(), 5);
        const int t = parts[1].mid(1).toInt();
        const int n = parts[2].mid(1).toInt();
        ASSERT_EQ(n, next[t]) << "records of one thread out of order";
        next[t] = n + 1;
    }
}

TEST(Log, PathFollowsTheEditionUnlessOverridden)
{
    const platform::Folders folders = platform::Folders::under("/r");
    QProcessEnvironment env;
    EXPECT_EQ(Log::resolve(env, Flavor::hobbet, folders), "/r/home/.local/state/Zephle/zephle.log");
    EXPECT_EQ(Log::resolve(env, Flavor::lumora, folders), "/r/home/.local/state/Lumora/lumora.log");
    EXPECT_EQ(Log::resolve(env, Flavor::mossby, folders), "/r/home/.local/state/Mossby/mossby.log");
    // The variable holds a complete file path, used in place of the edition's folder and file
    // name.
    env.insert("ZEPHLE_LOG", "/elsewhere/x.log");
    EXPECT_EQ(Log::resolve(env, Flavor::mossby, folders), "/elsewhere/x.log");
}

// The log is bounded: at its limit it is moved aside over the one older copy and begun again,
// so a flood of lines costs two files at most.
TEST(Log, AtItsLimitTheFileIsMovedAsideAndOneOlderCopyKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("logs/zephle.log");
    ASSERT_TRUE(Log::appendTo(path, "first", 0));
    // Grown to the limit (a sparse file: no need to write ten megabytes).
    ASSERT_TRUE(QFile(path).resize(Log::rotateBytes));
    ASSERT_TRUE(Log::appendTo(path, "after the limit", 0));
    // The old copy has exactly the limit's size: reaching the limit is enough to rotate, and the
    // move comes before the new record is written.
    EXPECT_EQ(QFileInfo(path + ".1").size(), Log::rotateBytes);
    EXPECT_TRUE(support::readAll(path).endsWith("after the limit\n"));
    EXPECT_LT(QFileInfo(path).size(), 100);
    // Again: the older copy is replaced, no third file is kept.
    ASSERT_TRUE(QFile(path).resize(Log::rotateBytes + 5));
    ASSERT_TRUE(Log::appendTo(path, "once more", 0));
    // The five extra bytes tell this older copy from the one made by the first rotation.
    EXPECT_EQ(QFileInfo(path + ".1").size(), Log::rotateBytes + 5);
    EXPECT_TRUE(support::readAll(path).endsWith("once more\n"));
    EXPECT_EQ(QDir(dir.filePath("logs")).entryList(QDir::Files), (QStringList{"zephle.log", "zephle.log.1"}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the new file is private too";
}
