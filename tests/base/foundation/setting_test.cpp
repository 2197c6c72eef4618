#include "base/foundation/setting.h"
#include "platform/defaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A defaults file written by hand, so the values on disk are exactly the tagged forms given.
struct StoredFile {
    QTemporaryDir dir;
    QString path = dir.path() + "/d.json";

    explicit StoredFile(const QByteArray& json)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
};

const QByteArray mixed = R"({
    "flag": {"bool": true},
    "count": {"int": "42"},
    "ratio": {"double": 0.5},
    "name": {"string": "Ada"},
    "yesText": {"string": "YES"},
    "oneText": {"string": "1"},
    "numberZero": {"int": "0"}
})";

TEST(Setting, ReadsAValueStoredWithItsOwnType)
{
    StoredFile file(mixed);
    platform::Defaults d("t", file.path);
    EXPECT_EQ(Setting<bool>{"flag"}.get(d), true);
    EXPECT_EQ(Setting<qint64>{"count"}.get(d), 42);
    EXPECT_DOUBLE_EQ(Setting<double>{"ratio"}.get(d), 0.5);
    EXPECT_EQ(Setting<QString>{"name"}.get(d), "Ada");
}

// A value of another type on disk is not coerced: the setting's fallback stands in and stored()
// says nothing is there.
TEST(Setting, AValueOfAnotherTypeFallsBack)
{
    StoredFile file(mixed);
    platform::Defaults d("t", file.path);
    EXPECT_EQ(Setting<bool>("yesText", false).get(d), false);
    EXPECT_EQ(Setting<bool>("oneText", false).get(d), false);
    EXPECT_EQ(Setting<bool>("numberZero", true).get(d), true);
    EXPECT_FALSE(Setting<bool>{"count"}.stored(d));
    EXPECT_EQ(Setting<qint64>("ratio", 7).get(d), 7);
    EXPECT_EQ(Setting<qint64>("name", 7).get(d), 7);
    EXPECT_DOUBLE_EQ(Setting<double>("count", 1.5).get(d), 1.5);
    EXPECT_EQ(Setting<QString>("flag", "x").get(d), "x");
    EXPECT_EQ(Setting<QString>("count", "x").get(d), "x");
}

TEST(Setting, AnAbsentKeyGivesTheFallback)
{
    QTemporaryDir dir;
    platform::Defaults d("t", dir.path() + "/none.json");
    EXPECT_EQ(Setting<bool>("missing", true).get(d), true);
    EXPECT_EQ(Setting<qint64>("missing", -3).get(d), -3);
    EXPECT_DOUBLE_EQ(Setting<double>("missing", 2.25).get(d), 2.25);
    EXPECT_EQ(Setting<QString>("missing", "dflt").get(d), "dflt");
    EXPECT_FALSE(Setting<QString>{"missing"}.stored(d));
}

// Each kind written through the setting reads back the same, from memory and from a fresh
// store over the same file.
TEST(Setting, EachKindRoundTrips)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/d.json";
    {
        platform::Defaults d("t", path);
        Setting<bool>{"b"}.set(d, true);
        Setting<qint64>{"i"}.set(d, -9007199254740993LL);
        Setting<double>{"f"}.set(d, 0.1);
        Setting<QString>{"s"}.set(d, QStringLiteral("ünï \"q\""));
        Setting<QString>{"empty", "fallback"}.set(d, QString(""));
        EXPECT_EQ(Setting<bool>{"b"}.get(d), true);
        EXPECT_EQ(Setting<qint64>{"i"}.get(d), -9007199254740993LL);
    }
    platform::Defaults again("t", path);
    EXPECT_EQ(Setting<bool>("b", false).get(again), true);
    EXPECT_EQ(Setting<qint64>("i", 0).get(again), -9007199254740993LL);
    EXPECT_DOUBLE_EQ(Setting<double>("f", 0).get(again), 0.1);
    EXPECT_EQ(Setting<QString>{"s"}.get(again), QStringLiteral("ünï \"q\""));
    // A stored empty text is a value, not an absence.
    EXPECT_EQ(Setting<QString>("empty", "fallback").get(again), QString());
}

// Lists: a list of texts is a QStringList only when every item is a text; a QVariantList takes
// any list and leaves its items to the reader. Neither takes a lone text.
TEST(Setting, ListsKeepTheirItemsTypes)
{
    QTemporaryDir dir;
    platform::Defaults d("t", dir.path() + "/d.json");
    d.set("texts", QVariantList{QStringLiteral("a"), QStringLiteral("b")});
    d.set("mixed", QVariantList{QStringLiteral("a"), qint64(3)});
    d.set("empty", QVariantList{});
    d.set("text", QStringLiteral("a"));
    struct Case {
        const char* key;
        std::optional<QStringList> texts;
        std::optional<qsizetype> items;
    };
    const Case cases[] = {
        {"texts", QStringList{"a", "b"}, 2},
        {"mixed", std::nullopt, 2},
        {"empty", QStringList{}, 0},
        {"text", std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Setting<QStringList>{c.key}.stored(d), c.texts);
        const auto list = Setting<QVariantList>{c.key}.stored(d);
        EXPECT_EQ(list ? std::optional(list->size()) : std::nullopt, c.items);
    }
    Setting<QStringList>{"written"}.set(d, QStringList{"x", "y"});
    platform::Defaults again("t", dir.path() + "/d.json");
    EXPECT_EQ(Setting<QStringList>{"written"}.get(again), (QStringList{"x", "y"}));
    EXPECT_EQ(again.object("written")->typeId(), QMetaType::QVariantList);
}

} // namespace
