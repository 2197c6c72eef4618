/*
 * Checks how the bridge's settings file is written, read back and judged, and how the on/off
 * setting depends on it. The tests work in temporary directories, where a file comes either from
 * raw bytes or from save, and is then read through load, configured and hasOwner. The token
 * decides whether a file loads at all, while a wrong type in another field costs just that field.
 * The last test adds a stored preference, which overrides the default taken from the file.
 */
#include "base/telegram/telegram_file.h"

#include "base/telegram/telegram_settings.h"
#include "platform/defaults.h"
#include "support/files.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// WriteOnly empties an existing file, so a second call replaces the contents, which the settings
// test at the end relies on. The file is closed when f goes out of scope, so callers can read it
// at once.
QString telegramFileIn(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath("telegram.json");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

TEST(TelegramFile, SavesEveryFieldSortedAndPrivateAndLoadsThemBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("telegram.json");
    TelegramFile file;
    file.token = "123:abc";
    // Passed through a double, this would come back as 9007199254740992, one too low.
    file.ownerID = 9007199254740993; // beyond 2^53: must survive as digits
    file.ownerName = "Ada";
    file.chatID = -42;
    file.groupID = -100123;
    file.topics = {{"news", 7}, {"digest", 12}};
    file.sessionID = "s-1";
    file.businessID = "b-1";
    // Under umask 022 an ordinary new file would be readable by group and others, so the 0600
    // checked below must come from save itself. The mask belongs to the whole process and is put
    // back afterwards.
    const mode_t before = ::umask(022);
    ASSERT_TRUE(file.save(path));
    ::umask(before);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QByteArray bytes = support::readAll(path);
    // Compared byte for byte: keys in alphabetical order at both levels, though "news" was listed
    // before "digest", and a newline at the end.
    EXPECT_EQ(bytes, QByteArray("{\n"
                                "    \"business\": \"b-1\",\n"
                                "    \"chat\": -42,\n"
                                "    \"group\": -100123,\n"
                                "    \"owner\": 9007199254740993,\n"
                                "    \"owner_name\": \"Ada\",\n"
                                "    \"session\": \"s-1\",\n"
                                "    \"token\": \"123:abc\",\n"
                                "    \"topics\": {\n"
                                "        \"digest\": 12,\n"
                                "        \"news\": 7\n"
                                "    }\n"
                                "}\n"));

    const auto back = TelegramFile::load(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->token, file.token);
    EXPECT_EQ(back->ownerID, file.ownerID);
    EXPECT_EQ(back->ownerName, file.ownerName);
    EXPECT_EQ(back->chatID, file.chatID);
    EXPECT_EQ(back->groupID, file.groupID);
    EXPECT_EQ(back->topics, file.topics);
    EXPECT_EQ(back->sessionID, file.sessionID);
    EXPECT_EQ(back->businessID, file.businessID);
}

TEST(TelegramFile, ReplacesAWiderFileWithAPrivateOne)
{
    QTemporaryDir dir;
    const QString path = telegramFileIn(dir, R"({"token":"1:a"})");
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));
    TelegramFile file;
    file.token = "2:b";
    ASSERT_TRUE(file.save(path));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TelegramFile, WhatLoadsAndWhatDoesNot)
{
    struct Case {
        const char* name;
        QByteArray bytes; // empty: no file
        bool loads;
        bool configured;
        bool hasOwner;
    };
    // A file loads only with a string token that contains a colon, and configured agrees with load
    // in each row. hasOwner needs such a token too, but then just the presence of an owner, so the
    // string "x" counts.
    const Case cases[] = {
        {"no file", {}, false, false, false},
        {"not JSON", "token: 1:a", false, false, false},
        {"an array", R"(["1:a"])", false, false, false},
        {"no token", R"({"owner": 5})", false, false, false},
        {"token without a colon", R"({"token": "abc", "owner": 5})", false, false, false},
        {"empty token", R"({"token": "", "owner": 5})", false, false, false},
        {"token of another type", R"({"token": 12, "owner": 5})", false, false, false},
        {"token, no owner", R"({"token": "1:a"})", true, true, false},
        {"token and owner", R"({"token": "1:a", "owner": 5})", true, true, true},
        {"owner of another type still counts as named", R"({"token": "1:a", "owner": "x"})", true, true, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = c.bytes.isEmpty() ? dir.filePath("telegram.json") : telegramFileIn(dir, c.bytes);
        EXPECT_EQ(TelegramFile::load(path).has_value(), c.loads) << c.name;
        EXPECT_EQ(TelegramFile::configured(path), c.configured) << c.name;
        EXPECT_EQ(TelegramFile::hasOwner(path), c.hasOwner) << c.name;
    }
}

TEST(TelegramFile, WrongTypesReadAsAbsentAndTheRestStands)
{
    QTemporaryDir dir;
    // Nothing is converted: the string "5" gives no owner ID and 7.5 gives no chat ID. Topics are
    // judged entry by entry, so "b" is dropped while "a" stays.
    const QString path = telegramFileIn(
        dir, R"({"token": "1:a", "owner": "5", "owner_name": 3, "chat": 7.5, "group": 9, "topics": {"a": 1, "b": "2"},
                 "session": true, "business": "b"})");
    const auto file = TelegramFile::load(path);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->ownerID);
    EXPECT_FALSE(file->ownerName);
    EXPECT_FALSE(file->chatID);
    EXPECT_EQ(file->groupID, 9);
    EXPECT_EQ(file->topics, (QMap<QString, qint64>{{"a", 1}}));
    EXPECT_FALSE(file->sessionID);
    EXPECT_EQ(file->businessID, "b");
}

TEST(TelegramFile, TopicsWithoutAGroupLoadButAreNotWrittenBack)
{
    QTemporaryDir dir;
    const QString path = telegramFileIn(dir, R"({"token": "1:a", "topics": {"news": 4}})");
    auto file = TelegramFile::load(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->topics.value("news"), 4);
    // Saving leaves the topics out because no group is set, so a load followed by a save loses
    // them. The other unset fields get no key either.
    ASSERT_TRUE(file->save(path));
    EXPECT_EQ(support::readAll(path), QByteArray("{\n    \"token\": \"1:a\"\n}\n"));
}

TEST(TelegramFile, SavingWithoutATokenWritesAnEmptyOneThatDoesNotLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("telegram.json");
    TelegramFile file;
    file.ownerID = 5;
    // A true result says that the file was written, not that it can be loaded again.
    ASSERT_TRUE(file.save(path));
    EXPECT_TRUE(support::readAll(path).contains("\"token\": \"\""));
    EXPECT_FALSE(TelegramFile::load(path));
    EXPECT_FALSE(TelegramFile::configured(path));
}

TEST(TelegramSettings, TheBridgeIsOnByDefaultOnlyWithAnOwner)
{
    QTemporaryDir dir;
    platform::Defaults defaults("zephle-telegram-test", dir.filePath("defaults.json"));
    const QString path = telegramFileIn(dir, R"({"token": "1:a"})");
    EXPECT_FALSE(telegram_settings::enabled(defaults, path));
    // The same path gets new contents, and the answer changes with nothing stored, so the default
    // follows the file as it is now.
    telegramFileIn(dir, R"({"token": "1:a", "owner": 5})");
    EXPECT_TRUE(telegram_settings::enabled(defaults, path));
    // A stored Bool wins; anything else counts as unset.
    defaults.set(telegram_settings::enabledKey, false);
    EXPECT_FALSE(telegram_settings::enabled(defaults, path));
    // A string is no Bool, so the default applies again, and that is on because the file names
    // owner 5.
    defaults.set(telegram_settings::enabledKey, QStringLiteral("no"));
    EXPECT_TRUE(telegram_settings::enabled(defaults, path));
}
