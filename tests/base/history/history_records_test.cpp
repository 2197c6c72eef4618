// The history records as the engine's answers and the user's files give them: strict decoding,
// the computed folder, date and shown answer, and identities by the first 40 characters.
#include "base/history/history_folder.h"
#include "base/history/history_session.h"
#include "base/history/history_turn.h"
#include "base/history/pinned_turn.h"
#include "support/qt_printers.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Feeds JSON text and hand-filled records to the history types and checks what they decode to,
// what they compute and when they are equal. One complete session is the baseline, and sessionWith
// changes a single member of it, so a failing row points at that member. Single objects go through
// fromJson and whole engine answers through listFromJson; both return an optional, empty when the
// input is refused. Computed values are tested on default-made records with just the fields they
// need.
const char* const goodSession = R"({"id": "s1", "path": "/p/s1.jsonl", "project": "/home/ann/shop", "title": "T",
  "first": "Hello", "prompts": 2, "images": 0, "requests": 3,
  "tokens": {"in": 1, "out": 2, "cache_write": 3, "cache_read": 4}})";

// Malformed text gives an empty object here, so a typing slip in a test's JSON shows up as a
// refused record and not as a parse error.
QJsonObject object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

// The good session with one member replaced (or removed, for an empty value).
QByteArray sessionWith(const char* key, const char* value)
{
    QJsonObject o = object(goodSession);
    // An empty value means removal, so a JSON empty string has to be passed with its quotes. Other
    // values are wrapped in brackets to make an array QJsonDocument can parse, then taken out as
    // element 0: 2.5 becomes [2.5] and then the number.
    if (QByteArray(value).isEmpty())
        o.remove(key);
    else
        o.insert(key, QJsonDocument::fromJson(QByteArray("[") + value + "]").array().at(0));
    return QJsonDocument(o).toJson();
}

} // namespace

TEST(HistoryRecords, SessionDecodesStrictly)
{
    struct Case {
        const char* key;
        const char* value; // empty: the key is removed
        bool decodes;
    };
    // Required members must be present with the right type, and a count must be whole, so 2.5 is
    // refused. Optional ones may be missing, and headless may also be null, but a wrong type still
    // fails the record. An unknown member is ignored, so an engine that adds one stays readable.
    const Case cases[] = {
        {"id", "", false},
        {"prompts", "\"2\"", false},
        {"prompts", "2.5", false},
        {"title", "null", false},
        {"tokens", R"({"in": 1, "out": 2, "cache_write": 3})", false},
        {"tokens", R"({"in": 1, "out": 2, "cache_write": 3, "cache_read": "4"})", false},
        {"headless", "null", true},
        {"parts", "", true},
        {"parts", R"(["a", 1])", false},
        {"inApp", "\"no\"", false},
        {"end", "17", false},
        {"somethingNew", "{}", true},
    };
    for (const Case& c : cases) {
        const auto s = HistorySession::fromJson(object(sessionWith(c.key, c.value)));
        EXPECT_EQ(s.has_value(), c.decodes) << c.key << " = " << c.value;
    }
    const auto s = HistorySession::fromJson(object(sessionWith("headless", "null")));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->headless.has_value());
    EXPECT_FALSE(s->parts.has_value());
    // Four different numbers, so two swapped token fields would show.
    EXPECT_EQ(s->tokens, (HistorySession::Tokens{1, 2, 3, 4}));
}

TEST(HistoryRecords, OneBadRecordFailsTheWholeAnswer)
{
    const QByteArray good = QByteArray(goodSession);
    // The same id twice is kept as two records: the decoder does not remove duplicates.
    EXPECT_EQ(HistorySession::listFromJson("[" + good + "," + good + "]")->size(), 2);
    EXPECT_FALSE(HistorySession::listFromJson("[" + good + "," + sessionWith("tokens", "") + "]"));
    EXPECT_FALSE(HistorySession::listFromJson("[" + good + ", 3]"));
    EXPECT_FALSE(HistorySession::listFromJson("{}"));
    EXPECT_FALSE(HistorySession::listFromJson("[" + good));
    // An empty list is a valid answer with nothing in it, unlike the empty optional of the
    // refusals above.
    EXPECT_EQ(HistorySession::listFromJson("[]")->size(), 0);

    const char* turn = R"({"prompt": "p", "answer": "", "images": [], "tools": 0, "out": 0, "in": 0})";
    EXPECT_EQ(HistoryTurn::listFromJson(QByteArray("[") + turn + "]")->size(), 1);
    EXPECT_FALSE(HistoryTurn::listFromJson(
        R"([{"prompt": "p", "answer": "", "images": ["a", null], "tools": 0, "out": 0, "in": 0}])"));
    // images may be an empty list but may not be left out.
    EXPECT_FALSE(HistoryTurn::listFromJson(R"([{"prompt": "p", "answer": "", "tools": 0, "out": 0, "in": 0}])"));
    // The engine's mark of an under-recorded answer is read whole or fails the turn.
    const auto marked = HistoryTurn::listFromJson(R"([{"prompt": "p", "answer": "", "images": [], "tools": 0,
        "out": 3, "in": 0, "outShort": {"replies": 1, "out": 3, "chars": 7899}}])");
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->at(0).outShort, (HistoryTurn::ShortOutput{1, 3, 7899}));
    EXPECT_FALSE(HistoryTurn::listFromJson(R"([{"prompt": "p", "answer": "", "images": [], "tools": 0, "out": 3,
        "in": 0, "outShort": {"replies": 1, "out": "3", "chars": 7899}}])"));
}

TEST(HistoryRecords, FolderNamesTheRepositoryOfAWorktree)
{
    // The expected name is the last part of the path once everything from the first
    // /.claude/worktrees/ on is cut. In the nested row, a cut at the last one would give "a".
    // Projects in different places can share a name, so it doesn't identify a project.
    const struct {
        const char* project;
        const char* folder;
    } cases[] = {
        {"/home/ann/shop", "shop"},
        {"/home/ann/shop/", "shop"},
        {"/home/ann/shop/.claude/worktrees/fix-login", "shop"},
        {"/home/ann/shop/.claude/worktrees/a/.claude/worktrees/b", "shop"},
        {"/home/bob/elsewhere/shop", "shop"},
        {"shop", "shop"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        HistorySession s;
        s.project = c.project;
        EXPECT_EQ(s.folder(), QString(c.folder)) << c.project;
    }
}

TEST(HistoryRecords, EndReadsWithOrWithoutFractionalSeconds)
{
    // Offsets are converted to UTC: 10:30:05+02:00 and 08:30:05Z are both 1757838605000 ms, and .5
    // adds 500. A time without a zone, a date without a time and a day that doesn't exist give no
    // date.
    const struct {
        const char* end; // null: absent
        qint64 ms;       // -1: no date
    } cases[] = {
        {"2025-09-14T08:30:05.250Z", 1757838605250},
        {"2025-09-14T08:30:05Z", 1757838605000},
        {"2025-09-14T10:30:05+02:00", 1757838605000},
        {"2025-09-14T10:30:05.5+02:00", 1757838605500},
        {"2025-09-14", -1},
        {"2025-09-14T08:30:05", -1},
        {"2025-02-30T08:30:05Z", -1},
        {"yesterday", -1},
        {nullptr, -1},
    };
    for (const auto& c : cases) {
        HistorySession s;
        if (c.end)
            s.end = QString(c.end);
        const auto d = s.date();
        EXPECT_EQ(d ? d->toMSecsSinceEpoch() : -1, c.ms) << (c.end ? c.end : "(absent)");
    }
    // A turn's time is read only with its fraction.
    HistoryTurn t;
    t.at = QStringLiteral("2025-09-14T08:30:05Z");
    EXPECT_FALSE(t.time());
    t.at = QStringLiteral("2025-09-14T08:30:05.001Z");
    EXPECT_EQ(t.time()->toMSecsSinceEpoch(), 1757838605001);
}

TEST(HistoryRecords, ShownAnswerSaysWhyThereIsNone)
{
    // A written answer wins even while the turn is marked as working. Without one, working set to
    // true gives the progress text with the tool count, and an interruption prompt gives the
    // stopped text. The rest get the tools-only text, with 0 tools as well as with 4, and whether
    // working is unset or false.
    const struct {
        const char* prompt;
        const char* answer;
        std::optional<bool> working;
        qint64 tools;
        const char* shown;
    } cases[] = {
        {"Fix it", "Done.", true, 3, "Done."},
        {"Fix it", "", true, 1,
         "_Claude is still working on this (1 tool calls so far). Open the session again for the answer._"},
        {"[Request interrupted by user]", "", false, 0, "_Stopped._"},
        {"[Request interrupted by user for tool use]", "", std::nullopt, 2, "_Stopped._"},
        {"Fix it", "", std::nullopt, 0, "_No written answer: this turn only used tools._"},
        {"Fix it", "", false, 4, "_No written answer: this turn only used tools._"},
    };
    for (const auto& c : cases) {
        HistoryTurn t;
        t.prompt = c.prompt;
        t.answer = c.answer;
        t.working = c.working;
        t.tools = c.tools;
        EXPECT_EQ(t.shownAnswer(), QString(c.shown)) << c.prompt;
    }
}

TEST(HistoryRecords, IdentitiesTakeTheFirstFortyCharactersInComposedForm)
{
    // The emoji is three code points held together by two joiners, 8 UTF-16 units, so this text
    // has 47 units but 40 characters as a reader counts them. A cut at 40 units would split the
    // first surrogate pair.
    const QString forty = QString(39, u'a') + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    HistoryTurn a;
    a.at = QStringLiteral("2025-09-14T08:30:05.250Z");
    a.prompt = forty + QStringLiteral(" and more");
    HistoryTurn b = a;
    b.prompt = forty + QStringLiteral(" but different");
    b.answer = QStringLiteral("another answer");
    EXPECT_EQ(a.id(), b.id()); // the family emoji is the fortieth character, whole
    EXPECT_EQ(a.id(), *a.at + forty);
    // Same id, yet unequal: records with one identity can still differ in content.
    EXPECT_NE(a, b);

    HistoryTurn untimed;
    untimed.prompt = QStringLiteral("short");
    EXPECT_EQ(untimed.id(), QStringLiteral("short"));

    // "é" written as e and a combining accent is the same text as the composed letter.
    HistoryTurn composed, decomposed;
    composed.prompt = QStringLiteral("caf\u00e9");
    decomposed.prompt = QStringLiteral("cafe\u0301");
    EXPECT_EQ(composed.id(), decomposed.id());
    EXPECT_EQ(composed, decomposed);
    // Equal turns must hash alike, or a QSet or QHash could hold both spellings.
    EXPECT_EQ(qHash(composed), qHash(decomposed));

    HistorySession s;
    s.id = QStringLiteral("s1");
    s.title = QStringLiteral("Title");
    const PinnedTurn pin = PinnedTurn::of(s, untimed);
    EXPECT_EQ(pin.id(), QStringLiteral("s1|short"));
    // A missing time is left out of the JSON, not written as null.
    EXPECT_FALSE(pin.toJson().contains("at"));
    EXPECT_EQ(PinnedTurn::fromJson(pin.toJson()), pin);
    const PinnedTurn timed = PinnedTurn::of(s, a);
    EXPECT_EQ(timed.id(), QStringLiteral("s1|") + a.id());
    EXPECT_EQ(timed.toJson().value("at").toString(), *a.at);
    EXPECT_FALSE(PinnedTurn::fromJson(object(R"({"session": "s", "sessionTitle": "t", "answer": ""})")));
}

TEST(HistoryRecords, EqualityCoversEveryField)
{
    HistorySession a = *HistorySession::fromJson(object(goodSession));
    HistorySession b = a;
    EXPECT_EQ(a, b);
    b.tokens.cache_read += 1;
    EXPECT_NE(a, b);
    b = a;
    b.headless = false; // absent equals only absent
    EXPECT_NE(a, b);

    const HistoryFolder folder{QStringLiteral("F1"), QStringLiteral("Work")};
    HistoryFolder renamed = folder;
    renamed.name = QStringLiteral("Play");
    EXPECT_NE(folder, renamed);
    EXPECT_EQ(HistoryFolder::fromJson(folder.toJson()), folder);
    EXPECT_FALSE(HistoryFolder::fromJson(object(R"({"id": "F1", "name": 3})")));
}
