/*
 * Checks a persistent key-value store that keeps each domain in a JSON file, using real files in a
 * temporary folder. Most tests write through one Defaults object and then build another on the
 * same path, which plays either the next run or a second process. The file is the only state the
 * two objects share, so whatever the second one reports must have been on disk. Raw helpers read
 * and write that file behind the store's back, and signal spies count the change notices.
 */
#include "platform/defaults.h"
#include "platform/stored_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include <sys/stat.h>

using platform::Defaults;

namespace {

// The test framework builds a new fixture for each test, so every test starts in an empty folder
// that is deleted when the fixture goes.
class DefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return Defaults::fileFor(dir.path(), QStringLiteral("com.example.test")); }

    // A missing file and an empty file both give an empty array, so tests that care about the
    // difference check for existence separately.
    QByteArray readRaw() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The assertion inside leaves only this helper, and a failure is recorded while the calling
    // test runs on. The bytes are flushed when the local QFile is destroyed, so they are on disk
    // by the time the call returns.
    void writeRaw(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(file()).absolutePath());
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The filter admits regular files only. A pipe, device link or folder that was moved aside
    // wouldn't be listed, which is why the test for those builds its own wider listing.
    QStringList asideFiles() const
    {
        return QFileInfo(file()).dir().entryList({QFileInfo(file()).fileName() + ".bad-*"}, QDir::Files);
    }
};

// A bare literal such as 5 makes an int variant, whose type id differs from the 64-bit one the
// store gives back. Expected integers therefore go through here.
QVariant i64(qint64 v) { return QVariant::fromValue<qint64>(v); }

// One value as the caller passes it and as the store hands it back. The two differ where the store
// folds a type into a wider one.
struct TypeCase {
    const char* key;
    QVariant given;
    QVariant stored; // what every later read gives, type included
};

// The store narrows the variety of types: integers become qint64, float becomes double, a string
// list becomes a plain list and a hash becomes a map. The folding also reaches into containers, as
// the inner 5 of "dict" shows.
QList<TypeCase> typeCases()
{
    // The 123 odd milliseconds would be lost if dates were kept in whole seconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1700000000123));
    // The length is given explicitly because the first byte is zero and would otherwise end the
    // string at once. The byte 0xff is also invalid in UTF-8, so this can't pass as text.
    const QByteArray bytes("\0\x01\xff binary", 10);
    const QVariantList nested{i64(1), QStringLiteral("a"), QVariantList{true, 2.5},
                              QVariantMap{{QStringLiteral("k"), QByteArray("x")}, {QStringLiteral("when"), when}}};
    // The extreme integers matter because a double holds every whole number only up to 2^53, so
    // int64Max would come back changed from a plain JSON number. The value 4000000000 is above the
    // 32-bit signed maximum of 2147483647 and would turn negative if narrowed to int.
    return {
        {"boolTrue", true, true},
        {"boolFalse", false, false},
        {"intNegative", -42, i64(-42)},
        {"int2to62", i64(Q_INT64_C(1) << 62), i64(Q_INT64_C(1) << 62)},
        {"int64Max", i64(std::numeric_limits<qint64>::max()), i64(std::numeric_limits<qint64>::max())},
        {"int64Min", i64(std::numeric_limits<qint64>::min()), i64(std::numeric_limits<qint64>::min())},
        {"uint", QVariant(uint(4000000000u)), i64(4000000000LL)},
        {"ulongFits", QVariant::fromValue<qulonglong>(7), i64(7)},
        {"double", 0.5, 0.5},
        {"doubleWhole", 3.0, 3.0},
        {"doubleTiny", 1e-300, 1e-300},
        {"float", QVariant(0.25f), 0.25},
        {"string", QStringLiteral("Grüße … \"quoted\"\n"), QStringLiteral("Grüße … \"quoted\"\n")},
        {"stringEmpty", QString(""), QString("")},
        {"stringLooksLikeInt", QStringLiteral("42"), QStringLiteral("42")},
        {"data", bytes, bytes},
        {"date", when, when},
        {"stringList", QStringList{"x", "y"}, QVariantList{QStringLiteral("x"), QStringLiteral("y")}},
        {"nested", nested, nested},
        {"dict", QVariantMap{{"inner", QVariantMap{{"n", 5}}}}, QVariantMap{{"inner", QVariantMap{{"n", i64(5)}}}}},
        {"hash", QVariantHash{{"b", true}}, QVariantMap{{"b", true}}},
        {"emptyList", QVariantList{}, QVariantList{}},
        {"emptyDict", QVariantMap{}, QVariantMap{}},
    };
}

// Types must match all the way down, not just compare equal after conversion.
void expectSameTyped(const QVariant& actual, const QVariant& expected, const std::string& where)
{
    // The type is compared first because QVariant equality converts between numeric types, so an
    // int 5 would equal a 64-bit 5. Containers then recurse, and the label grows with the path:
    // the 2.5 in the "nested" case is reported as "nested[2][1]".
    ASSERT_EQ(actual.typeId(), expected.typeId()) << where << ": got " << actual.typeName();
    if (expected.typeId() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList(), e = expected.toList();
        // Equal sizes must be settled before the loop, which indexes both lists by the same
        // counter.
        ASSERT_EQ(a.size(), e.size()) << where;
        for (qsizetype i = 0; i < a.size(); ++i)
            expectSameTyped(a[i], e[i], where + "[" + std::to_string(i) + "]");
    } else if (expected.typeId() == QMetaType::QVariantMap) {
        const QVariantMap a = actual.toMap(), e = expected.toMap();
        // Comparing the keys first makes a missing key fail by name here, instead of appearing
        // below as an invalid variant with the wrong type.
        ASSERT_EQ(a.keys(), e.keys()) << where;
        for (const QString& k : e.keys())
            expectSameTyped(a[k], e[k], where + "." + k.toStdString());
    } else {
        EXPECT_EQ(actual, expected) << where;
    }
}

} // namespace

TEST_F(DefaultsTest, EveryTypeComesBackWithItsTypeOnTheNextRun)
{
    const auto cases = typeCases();
    {
        // The scope ends this object before the next one is built, as happens between two runs.
        Defaults first(QStringLiteral("com.example.test"), file());
        for (const auto& c : cases) {
            first.set(c.key, c.given);
            // The value is already folded to its stored type in memory, so a caller sees the same
            // type before and after a restart.
            auto v = first.object(c.key);
            ASSERT_TRUE(v) << c.key;
            expectSameTyped(*v, c.stored, std::string("in memory ") + c.key);
        }
    }
    Defaults next(QStringLiteral("com.example.test"), file());
    EXPECT_EQ(next.keys().size(), cases.size());
    for (const auto& c : cases) {
        auto v = next.object(c.key);
        ASSERT_TRUE(v) << c.key;
        expectSameTyped(*v, c.stored, std::string("next run ") + c.key);
    }
}

// Pins the file format itself, which a round trip alone can't do: each value is an object with a
// single member whose name is the type.
TEST_F(DefaultsTest, FileHoldsTaggedValues)
{
    {
        Defaults d(QStringLiteral("com.example.test"), file());
        d.set("flag", true);
        d.set("n", -42);
        d.set("big", i64(Q_INT64_C(1) << 62));
        d.set("half", 0.5);
        d.set("blob", QByteArray("hi"));
        d.set("when", QDateTime::fromMSecsSinceEpoch(1500));
        d.set("list", QVariantList{"s"});
    }
    const QJsonObject o = QJsonDocument::fromJson(readRaw()).object();
    EXPECT_EQ(o["flag"].toObject(), (QJsonObject{{"bool", true}}));
    // Integers are written as decimal text, which keeps all 64 bits whatever number type a JSON
    // reader uses.
    EXPECT_EQ(o["n"].toObject(), (QJsonObject{{"int", "-42"}}));
    EXPECT_EQ(o["big"].toObject(), (QJsonObject{{"int", "4611686018427387904"}}));
    EXPECT_EQ(o["half"].toObject(), (QJsonObject{{"double", 0.5}}));
    // Data is base64, so the two bytes of "hi" become "aGk=".
    EXPECT_EQ(o["blob"].toObject(), (QJsonObject{{"data", "aGk="}}));
    // Dates are seconds since 1970 with a fraction: 1500 ms gives 1.5.
    EXPECT_EQ(o["when"].toObject(), (QJsonObject{{"date", 1.5}}));
    // Elements inside a container carry their own tags too.
    EXPECT_EQ(QJsonDocument(o["list"].toObject()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"array":[{"string":"s"}]})"));
}

TEST_F(DefaultsTest, UnsupportedValuesAreRefusedWithoutTrace)
{
    // Refused are types without a tag, numbers that are not finite, unsigned values above the
    // qint64 maximum and invalid dates. One bad element refuses the whole container, so a list is
    // never stored with a gap.
    const QList<std::pair<const char*, QVariant>> refused{
        {"invalid", QVariant()},
        {"url", QUrl("https://example.com")},
        {"point", QPoint(1, 2)},
        {"nan", std::nan("")},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"ulongTooBig", QVariant::fromValue<qulonglong>(std::numeric_limits<qulonglong>::max())},
        {"badDate", QDateTime()},
        {"listWithUrl", QVariantList{1, QUrl("x:y")}},
        {"dictWithPoint", QVariantMap{{"p", QPoint()}}},
    };
    Defaults d(QStringLiteral("com.example.test"), file());
    QSignalSpy spy(&d, &Defaults::changed);
    for (const auto& [name, value] : refused) {
        SCOPED_TRACE(name);
        // Three ways in must agree: encoding gives undefined, normalizing gives nothing, and
        // setting leaves the key absent.
        EXPECT_TRUE(Defaults::encode(value).isUndefined());
        EXPECT_FALSE(Defaults::normalize(value));
        d.set("fresh", value);
        EXPECT_FALSE(d.object("fresh"));
    }
    EXPECT_EQ(spy.count(), 0);
    // Nine refused writes in a row haven't created the file.
    EXPECT_FALSE(QFileInfo::exists(file()));

    d.set("kept", QStringLiteral("old"));
    // A refused value doesn't clear the key either: the old text stays, and the one signal counted
    // below comes from the accepted write.
    d.set("kept", QUrl("https://example.com"));
    EXPECT_EQ(d.object("kept"), QVariant(QStringLiteral("old")));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(DefaultsTest, DecodeRejectsMalformedTaggedValues)
{
    // Each JSON text is paired with the value it decodes to, or with nothing. The integer limits
    // are exact: -2^63 is accepted and 2^63, one above the maximum, is not. So is the date limit:
    // 100 million days of 86400 s make 8.64e12 s, and that value itself still decodes. An object
    // with two tags or none is ambiguous and gives nothing.
    const QList<std::pair<const char*, std::optional<QVariant>>> cases{
        {R"({"int":"abc"})", std::nullopt},
        {R"({"int":"12x"})", std::nullopt},
        {R"({"int":1.5})", std::nullopt},
        {R"({"int":7})", i64(7)}, // a hand-edited plain number
        {R"({"int":"-9223372036854775808"})", i64(std::numeric_limits<qint64>::min())},
        {R"({"int":"9223372036854775808"})", std::nullopt},
        {R"({"bool":1})", std::nullopt},
        {R"({"double":"0.5"})", std::nullopt},
        {R"({"string":5})", std::nullopt},
        {R"({"data":"!!not base64"})", std::nullopt},
        {R"({"date":"yesterday"})", std::nullopt},
        // Beyond 100 million days of 1970: no date, where the milliseconds would overflow.
        {R"({"date":1.7e52})", std::nullopt},
        {R"({"date":-1e15})", std::nullopt},
        {R"({"date":-8.64e12})", QDateTime::fromMSecsSinceEpoch(Q_INT64_C(-8640000000000000))},
        {R"({"array":[5]})", std::nullopt},
        {R"({"array":{}})", std::nullopt},
        {R"({"dict":{"a":{"color":"red"}}})", std::nullopt},
        {R"({"color":"red"})", std::nullopt},
        {R"({"bool":true,"int":"1"})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([{"bool":true}])", std::nullopt},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        // A parsed document is either an array or an object at its top, so both are wrapped into a
        // value here. A bare number can't come this way and is tried after the loop.
        const QJsonValue v = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        const auto got = Defaults::decode(v);
        // This must stop the test on a mismatch, since the next step dereferences the result.
        ASSERT_EQ(got.has_value(), expected.has_value());
        if (expected)
            expectSameTyped(*got, *expected, json);
    }
    EXPECT_FALSE(Defaults::decode(QJsonValue(5)));
}

// Follows one damaged file through load, synchronize, first write and second write. Only the first
// write may make a copy.
TEST_F(DefaultsTest, UndecodableFileIsKeptAsideBeforeTheFirstWrite)
{
    struct Case {
        const char* name;
        QByteArray contents;
        QStringList keysRead;
    };
    const QList<Case> cases{
        {"not json", "{\"a\": {\"bool\": tr", {}},
        {"not an object", R"([{"bool": true}])", {}},
        // The keys that decode are still read; the rest survives in the copy kept aside.
        {"one value unknown", R"({"good": {"bool": true}, "future": {"color": "red"}})", {"good"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's folder, so copies left by the previous case would spoil
        // the count below.
        QDir(QFileInfo(file()).absolutePath()).removeRecursively();
        writeRaw(c.contents);
        Defaults d(QStringLiteral("com.example.test"), file());
        EXPECT_EQ(d.keys(), c.keysRead);
        // Neither loading nor synchronizing may repair or replace a file that couldn't be fully
        // read, because its bytes are still the only copy.
        d.synchronize();
        EXPECT_EQ(readRaw(), c.contents) << "reading must not touch the file";
        EXPECT_TRUE(asideFiles().isEmpty());

        // The first write would lose what couldn't be decoded, so the original bytes must turn up
        // in exactly one file beside it.
        d.set("new", 1);
        const QStringList aside = asideFiles();
        ASSERT_EQ(aside.size(), 1);
        QFile kept(QFileInfo(file()).dir().filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.contents);

        Defaults next(QStringLiteral("com.example.test"), file());
        QStringList expected = c.keysRead;
        expected << "new";
        // The comparison is order-sensitive and keys() is expected in sorted order, here "good"
        // before "new".
        expected.sort();
        EXPECT_EQ(next.keys(), expected);

        // Once replaced by a good file, later writes keep nothing more aside.
        d.set("again", 2);
        EXPECT_EQ(asideFiles().size(), 1);
    }
}

// An unreadable file is not the same as an empty one. Synchronizing with garbage leaves the values
// in memory, and the next write puts them back along with the new key.
TEST_F(DefaultsTest, FileBrokenByAnotherProcessKeepsOurValuesAndIsKeptAside)
{
    Defaults d(QStringLiteral("com.example.test"), file());
    d.set("mine", QStringLiteral("value"));
    writeRaw("garbage");
    d.synchronize();
    EXPECT_EQ(d.object("mine"), QVariant(QStringLiteral("value")));
    d.set("other", true);
    ASSERT_EQ(asideFiles().size(), 1);
    Defaults next(QStringLiteral("com.example.test"), file());
    EXPECT_EQ(next.keys(), (QStringList{"mine", "other"}));
}

TEST_F(DefaultsTest, OutsideChangeIsMergedBeforeWriting)
{
    Defaults ours(QStringLiteral("com.example.test"), file());
    ours.set("shared", QStringLiteral("ours-before"));
    ours.set("doomed", 1);
    {
        // This second object plays another process. It leaves three changes on disk that the first
        // one hasn't asked for: a new key and new values for two shared ones.
        Defaults theirs(QStringLiteral("com.example.test"), file());
        theirs.set("theirs", 7);
        theirs.set("shared", QStringLiteral("theirs"));
        theirs.set("doomed", 2);
    }
    QSignalSpy spy(&ours, &Defaults::changed);
    // The write first takes in the file's state and then lays our key over it, so "theirs" arrives
    // while "shared" ends up as ours.
    ours.set("shared", QStringLiteral("ours")); // our key wins
    EXPECT_EQ(ours.object("theirs"), i64(7));   // and theirs are taken in
    ours.remove("doomed");                      // a removal is ours too

    QStringList signalled;
    for (const auto& args : spy)
        signalled << args.at(0).toString();
    EXPECT_TRUE(signalled.contains("theirs"));
    // The key changed on disk and was written by us in the same step, yet listeners hear of it
    // once.
    EXPECT_EQ(signalled.count("shared"), 1);

    Defaults next(QStringLiteral("com.example.test"), file());
    // "doomed" is gone although the other side had just set it to 2, so the merge didn't bring it
    // back.
    EXPECT_EQ(next.keys(), (QStringList{"shared", "theirs"}));
    EXPECT_EQ(next.object("shared"), QVariant(QStringLiteral("ours")));
}

TEST_F(DefaultsTest, FileAppearingAfterWeLoadedIsMerged)
{
    Defaults ours(QStringLiteral("com.example.test"), file()); // no file yet
    // The temporary object writes and is gone at the end of the statement. The first object loaded
    // when there was no file, so its next write has to look again or it would drop "b".
    Defaults(QStringLiteral("com.example.test"), file()).set("b", true);
    ours.set("a", false);
    Defaults next(QStringLiteral("com.example.test"), file());
    EXPECT_EQ(next.object("a"), QVariant(false));
    EXPECT_EQ(next.object("b"), QVariant(true));
}

TEST_F(DefaultsTest, RemovalAndChangedOnEveryWrite)
{
    Defaults d(QStringLiteral("com.example.test"), file());
    QSignalSpy spy(&d, &Defaults::changed);
    d.set("k", 1);
    d.set("k", 1); // same value: still a write callers count
    d.set("other", 2);
    d.remove("k");
    EXPECT_FALSE(d.object("k"));
    EXPECT_EQ(d.keys(), QStringList{"other"});
    d.remove("never-there");
    // Three sets and two removals make five signals. Writing an equal value counts, and so does
    // removing a key that was never there.
    ASSERT_EQ(spy.count(), 5);
    // Index 3 is the fourth signal, the removal of "k", after the three sets.
    EXPECT_EQ(spy.at(3).at(0).toString(), "k");
    EXPECT_EQ(spy.at(4).at(0).toString(), "never-there");

    Defaults next(QStringLiteral("com.example.test"), file());
    EXPECT_FALSE(next.object("k"));
    EXPECT_EQ(next.object("other"), i64(2));
}

TEST_F(DefaultsTest, RemovingFromAFreshStoreCreatesNoFile)
{
    // Nothing is stored and nothing is on disk, so a removal has nothing to record.
    Defaults d(QStringLiteral("com.example.test"), file());
    d.remove("nothing");
    EXPECT_FALSE(QFileInfo::exists(file()));
}

TEST_F(DefaultsTest, WriteCreatesTheFoldersAndTheFilePrivate)
{
    // None of these folders exist yet, so the write has to make all three.
    const QString deep = dir.path() + "/a/b/c/domain.json";
    Defaults d(QStringLiteral("domain"), deep);
    d.set("x", 1);
    EXPECT_TRUE(QFileInfo::exists(deep));
    EXPECT_EQ(Defaults(QStringLiteral("domain"), deep).object("x"), i64(1));
    // The user's settings are as private as the data home, whatever the umask.
    const auto mode = [](const QString& path) {
        struct stat st {};
        // lstat looks at the path itself and not at what a link points to. The mask keeps the
        // permission bits, and -1 on failure can't match an expected mode.
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(deep), 0600);
    // Every folder made on the way must be private, not just the innermost one.
    for (const char* folder : {"/a", "/a/b", "/a/b/c"})
        EXPECT_EQ(mode(dir.path() + folder), 0700) << folder;
}

TEST_F(DefaultsTest, ASettingsFileThatIsNoRegularFileIsSetAsideAndTheStoreStartsEmpty)
{
    // The maker puts the odd object at the path it is given, and the kind is the wording expected
    // in the log line.
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        const char* kind;
    };
    const QList<Case> cases{
        // A pipe would hang every start; a device would be read until memory runs out.
        {"a named pipe", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, "a named pipe"},
        {"a link to a device", [](const QString& p) { QFile::link("/dev/zero", p); }, "a character device"},
        {"a folder", [](const QString& p) { QDir().mkpath(p); }, "a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QFileInfo(file()).absolutePath()).removeRecursively();
        QDir().mkpath(QFileInfo(file()).absolutePath());
        c.make(file());
        QStringList lines;
        // The log handler holds a reference to a local list, so it has to be taken out again
        // before that list goes out of scope.
        platform::stored::setLog([&lines](const QString& line) { lines << line; });
        Defaults d(QStringLiteral("com.example.test"), file());
        platform::stored::setLog(nullptr);
        EXPECT_TRUE(d.keys().isEmpty());
        ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join('\n'));
        // Only the start of the line is compared, because the text after ".bad-" is chosen by the
        // store.
        EXPECT_TRUE(
            lines.first().startsWith("defaults: " + file() + " is " + c.kind + "; set aside as " + file() + ".bad-"))
            << qPrintable(lines.first());
        // exists() follows links and is false for a dangling one, so the link check is needed to
        // prove the path is really free.
        EXPECT_FALSE(QFileInfo::exists(file()) || QFileInfo(file()).isSymLink()) << "moved out of the way";
        // The System filter is what makes pipes and device links show up, and AllEntries adds
        // folders.
        const QStringList aside = QFileInfo(file()).dir().entryList(
            {QFileInfo(file()).fileName() + ".bad-*"}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(aside.size(), 1);

        // With the path free, the store works as usual and leaves a regular file there.
        d.set("k", true);
        EXPECT_TRUE(QFileInfo(file()).isFile());
        EXPECT_EQ(Defaults(QStringLiteral("com.example.test"), file()).object("k"), QVariant(true));
    }
}

TEST_F(DefaultsTest, AFileOverTheLimitIsNotReadAndIsKeptAsideBeforeTheFirstWrite)
{
    writeRaw(R"({"a": {"bool": true}})");
    // The file grows to one byte past the limit, the smallest size that must be refused.
    ASSERT_TRUE(QFile::resize(file(), Defaults::fileLimit + 1));
    QStringList lines;
    platform::stored::setLog([&lines](const QString& line) { lines << line; });
    Defaults d(QStringLiteral("com.example.test"), file());
    platform::stored::setLog(nullptr);
    EXPECT_TRUE(d.keys().isEmpty());
    // Comparing the whole list proves that there is exactly one message, with both sizes in it.
    EXPECT_EQ(lines, QStringList{QStringLiteral("stored file refused: %1 holds %2 bytes, more than %3")
                                     .arg(file())
                                     .arg(Defaults::fileLimit + 1)
                                     .arg(Defaults::fileLimit)});
    d.set("k", 1);
    EXPECT_EQ(asideFiles().size(), 1);
    // The old key "a" was never read, so the new file holds only what was set after loading. The
    // refused file lives on in the copy.
    EXPECT_EQ(Defaults(QStringLiteral("com.example.test"), file()).keys(), QStringList{"k"});
}

TEST_F(DefaultsTest, AWriteReplacesALinkInsteadOfWritingThroughIt)
{
    QTemporaryDir outside;
    const QString target = outside.filePath("elsewhere.json");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"kept": {"bool": true}})");
    }
    QDir().mkpath(QFileInfo(file()).absolutePath());
    ASSERT_TRUE(QFile::link(target, file()));
    // The target's bytes are taken before the store is built, so that a change made while loading
    // would show as well.
    const QByteArray before = [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    Defaults d(QStringLiteral("com.example.test"), file());
    d.set("k", true);
    // The write puts a regular file in the link's place. Writing through the link would have
    // changed a file outside the settings folder.
    EXPECT_FALSE(QFileInfo(file()).isSymLink());
    EXPECT_TRUE(readRaw().contains("\"k\"")) << readRaw().constData();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "the link's target is not ours to change";
}

TEST_F(DefaultsTest, SynchronizeTakesOutsideChangesAndSignalsTheKeysThatDiffer)
{
    Defaults ours(QStringLiteral("com.example.test"), file());
    ours.set("same", 1);
    ours.set("edited", 1);
    ours.set("dropped", 1);
    {
        Defaults theirs(QStringLiteral("com.example.test"), file());
        theirs.set("edited", 2);
        theirs.set("added", 3);
        theirs.remove("dropped");
        // The other side rewrites the same value, so this key must not be signalled: synchronizing
        // compares values, unlike set(), which signals every write.
        theirs.set("same", 1);
    }
    QSignalSpy spy(&ours, &Defaults::changed);
    ours.synchronize();
    QStringList signalled;
    for (const auto& args : spy)
        signalled << args.at(0).toString();
    // The order of the signals is left open, so they are sorted before comparing.
    signalled.sort();
    EXPECT_EQ(signalled, (QStringList{"added", "dropped", "edited"}));
    EXPECT_EQ(ours.object("edited"), i64(2));
    EXPECT_EQ(ours.object("added"), i64(3));
    EXPECT_FALSE(ours.object("dropped"));

    spy.clear();
    ours.synchronize(); // nothing changed since
    EXPECT_EQ(spy.count(), 0);

    // A deleted file means an emptied domain, unlike a broken one, which leaves memory alone. The
    // three keys left, "added", "edited" and "same", give three signals.
    QFile::remove(file()); // the whole domain deleted from outside
    ours.synchronize();
    EXPECT_TRUE(ours.keys().isEmpty());
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(DefaultsTest, WatcherBringsOutsideChangesIn)
{
    Defaults ours(QStringLiteral("com.example.test"), file());
    ours.set("start", true); // the folder exists from here on, and is watched
    QSignalSpy spy(&ours, &Defaults::changed);
    Defaults(QStringLiteral("com.example.test"), file()).set("fromOutside", QStringLiteral("hello"));
    spy.clear();
    // The wait runs the event loop, through which the file notice arrives, and ends early on a
    // signal. The value itself is tested each round, with about 5 seconds (100 × 50 ms) as the
    // limit.
    for (int i = 0; i < 100 && !ours.object("fromOutside"); ++i)
        spy.wait(50);
    EXPECT_EQ(ours.object("fromOutside"), QVariant(QStringLiteral("hello")));
}

// One thread writes while four read the same object. Each reader checks that the counter has its
// stored type and never falls, and that a full copy always holds both keys.
TEST_F(DefaultsTest, ReadersOnOtherThreadsSeeOldOrNewValues)
{
    Defaults d(QStringLiteral("com.example.test"), file());
    d.set("counter", 0);
    d.set("fixed", QStringLiteral("still here"));
    std::atomic<bool> done{false};
    // Readers only count what goes wrong, and the verdict is given on the main thread once they
    // have ended.
    std::atomic<int> faults{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            qint64 last = 0;
            while (!done.load()) {
                const auto v = d.object("counter");
                // Values only grow on the writer's side, so a reader never sees one go back.
                if (!v || v->typeId() != QMetaType::LongLong || v->toLongLong() < last)
                    ++faults;
                else
                    last = v->toLongLong();
                if (d.stringValue("fixed") != QLatin1String("still here") || d.dictionary().size() != 2)
                    ++faults;
            }
        });
    }
    for (int i = 1; i <= 200; ++i)
        d.set("counter", i);
    // The flag goes up after the last write, so readers run for the whole series. They must be
    // joined before the store and the counters they refer to are destroyed.
    done = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(d.object("counter"), i64(200));
}

TEST_F(DefaultsTest, PlainReadings)
{
    Defaults d(QStringLiteral("com.example.test"), file());
    // Numbers are true unless zero. Text is true for yes, true or 1, with case and surrounding
    // blanks ignored, and false for any other word. Data and lists are false whatever they
    // contain.
    const QList<std::tuple<const char*, QVariant, bool>> bools{
        {"true", true, true},
        {"false", false, false},
        {"zero", 0, false},
        {"five", 5, true},
        {"negative", -1, true},
        {"zeroDouble", 0.0, false},
        {"smallDouble", 0.1, true},
        {"YES", "YES", true},
        {"yes", " yes ", true},
        {"trueText", "true", true},
        {"TRUE", "TRUE", true},
        {"one", "1", true},
        {"no", "no", false},
        {"zeroText", "0", false},
        {"empty", "", false},
        {"word", "maybe", false},
        {"data", QByteArray("1"), false},
        {"list", QVariantList{true}, false},
    };
    for (const auto& [key, value, expected] : bools) {
        d.set(key, value);
        EXPECT_EQ(d.boolValue(key), expected) << key;
    }
    EXPECT_FALSE(d.boolValue("absent"));

    EXPECT_EQ(d.stringValue("word"), "maybe");
    // The stored 5 is not turned into text: a value of another type gives the fallback, just like
    // an absent key.
    EXPECT_EQ(d.stringValue("five", "fallback"), "fallback");
    EXPECT_EQ(d.stringValue("absent", "fallback"), "fallback");
    EXPECT_TRUE(d.contains("five"));
    EXPECT_FALSE(d.contains("absent"));
}

TEST(DefaultsFile, DomainFileUnderTheConfigRoot)
{
    EXPECT_EQ(Defaults::fileFor("/cfg", "com.corvane.hobbet"), "/cfg/zephle/defaults/com.corvane.hobbet.json");
    // A domain never reaches outside its folder.
    for (const QString domain : {"../evil", "a/b", ".hidden", ""}) {
        const QString f = Defaults::fileFor("/cfg", domain);
        // Slashes and dots in a domain must not act as path steps, so "../evil" still lands
        // directly in the defaults folder.
        EXPECT_EQ(QFileInfo(f).absolutePath(), "/cfg/zephle/defaults") << domain.toStdString();
        // Holds for the empty domain too, which would otherwise give a file named just ".json".
        EXPECT_FALSE(QFileInfo(f).fileName().startsWith('.')) << domain.toStdString();
    }
}
