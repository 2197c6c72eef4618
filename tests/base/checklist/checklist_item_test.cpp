// The checklist row record: strict decoding (one bad row or note voids the list), equality and
// hashing over every member.
#include "base/checklist/checklist_item.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// A row with every member given, parsed anew at each call so a test may spoil its copy. It also
// carries odd cases a decoder meets: finished is null, started is not a time, and "extra" is a key
// that must not stop the decoding.
QJsonObject checklistGoodRow()
{
    return QJsonDocument::fromJson(R"({"id": 7, "text": "Track it", "list": "now", "added": "2026-12-15T09:30:00Z",
        "by": "bram", "notes": [{"at": "2026-12-15T10:00:00Z", "by": "ann", "text": "Rang"}], "words": ["Track"],
        "about": "The blue one", "repo": "web", "estimate": 90, "proof": "Photo", "why": "x", "quote": "yes",
        "accepted": "2026-12-15T09:40:00Z", "started": "not a time", "finished": null, "extra": [1, 2]})")
        .object();
}

TEST(ChecklistItem, DecodesEveryMember)
{
    const auto row = ChecklistItem::fromJson(checklistGoodRow());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, 7);
    EXPECT_EQ(row->text, "Track it");
    EXPECT_EQ(row->about, "The blue one");
    EXPECT_EQ(row->repo, "web");
    EXPECT_EQ(row->list, "now");
    EXPECT_EQ(row->added, "2026-12-15T09:30:00Z");
    EXPECT_EQ(row->by, "bram");
    ASSERT_EQ(row->notes.size(), 1);
    EXPECT_EQ(row->notes.at(0), (ChecklistItem::Note{"2026-12-15T10:00:00Z", "ann", "Rang"}));
    EXPECT_EQ(row->estimate, 90);
    EXPECT_EQ(row->proof, "Photo");
    EXPECT_EQ(row->why, "x");
    EXPECT_EQ(row->quote, "yes");
    EXPECT_EQ(row->accepted, "2026-12-15T09:40:00Z");
    EXPECT_EQ(row->started, "not a time") << "a time that does not read still decodes";
    // Null reads as no value, not as an empty text.
    EXPECT_EQ(row->finished, std::nullopt);
    EXPECT_EQ(row->words, QStringList{"Track"});
}

TEST(ChecklistItem, OneBadRowVoidsTheWholeList)
{
    // Each case spoils one thing in an otherwise good row. An estimate may be missing or null but,
    // when given, must be a whole number; notes and words may be empty but must be there.
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> spoil;
        bool decodes;
    } cases[] = {
        {"nothing spoiled", [](QJsonObject&) {}, true},
        {"no estimate key", [](QJsonObject& o) { o.remove("estimate"); }, true},
        {"a null estimate", [](QJsonObject& o) { o.insert("estimate", QJsonValue::Null); }, true},
        {"empty notes and words",
         [](QJsonObject& o) {
             o.insert("notes", QJsonArray());
             o.insert("words", QJsonArray());
         },
         true},
        {"an estimate as text", [](QJsonObject& o) { o.insert("estimate", "90"); }, false},
        {"a fractional estimate", [](QJsonObject& o) { o.insert("estimate", 1.5); }, false},
        {"no notes", [](QJsonObject& o) { o.remove("notes"); }, false},
        {"no words", [](QJsonObject& o) { o.remove("words"); }, false},
        {"a null text", [](QJsonObject& o) { o.insert("text", QJsonValue::Null); }, false},
        {"an id as text", [](QJsonObject& o) { o.insert("id", "7"); }, false},
        {"a number among the words",
         [](QJsonObject& o) {
             // One wrong element is enough: the number is neither skipped nor turned into text.
             o.insert("words", QJsonArray{"a", 1});
         },
         false},
        {"a note without its author",
         [](QJsonObject& o) {
             // Only "by" is missing, so the refusal comes from the note's missing author.
             o.insert("notes", QJsonArray{QJsonObject{{"at", "x"}, {"text", "y"}}});
         },
         false},
        {"a repository as a number", [](QJsonObject& o) { o.insert("repo", 3); }, false},
        {"no list", [](QJsonObject& o) { o.remove("list"); }, false},
    };
    for (const Case& c : cases) {
        QJsonObject spoiled = checklistGoodRow();
        c.spoil(spoiled);
        // The good row stands first with id 8, so a decoder that skipped bad rows would still
        // return one row; the whole list has to be nullopt instead.
        QJsonObject other = checklistGoodRow();
        other.insert("id", 8);
        const auto list = ChecklistItem::listFromJson(QJsonArray{other, spoiled});
        EXPECT_EQ(list.has_value(), c.decodes) << c.what;
        if (list) {
            EXPECT_EQ(list->size(), 2) << c.what;
        }
    }
    // An object, even an empty one, is not read as an empty list.
    EXPECT_FALSE(ChecklistItem::listFromJson(QJsonObject()).has_value()) << "not an array";
}

TEST(ChecklistItem, EqualOverEveryMemberAndHashedAlike)
{
    // Two separate decodings, so equality has to come from the values and not from a shared
    // object.
    const auto a = ChecklistItem::fromJson(checklistGoodRow());
    const auto b = ChecklistItem::fromJson(checklistGoodRow());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(qHash(*a), qHash(*b));
    QJsonObject changed = checklistGoodRow();
    // Time and author stay as they were and only "Rang" becomes "Rang twice", so equality has to
    // look inside the notes.
    changed.insert("notes",
                   QJsonArray{QJsonObject{{"at", "2026-12-15T10:00:00Z"}, {"by", "ann"}, {"text", "Rang twice"}}});
    const auto c = ChecklistItem::fromJson(changed);
    ASSERT_TRUE(c);
    EXPECT_NE(*a, *c) << "one note's text tells them apart";
    QJsonObject noAbout = checklistGoodRow();
    // The empty text replaces "The blue one". Only inequality is tested: unequal rows may still
    // share a hash.
    noAbout.insert("about", "");
    EXPECT_NE(*a, *ChecklistItem::fromJson(noAbout));
}

} // namespace
