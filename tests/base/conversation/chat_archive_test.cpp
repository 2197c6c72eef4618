// The chat archive: the user's two lists first, then the seven-day idle rule.
#include "base/conversation/chat_archive.h"
#include "base/agent_window/window_rules_support.h"
#include "platform/defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace windowtest;

// Decides whether a chat is archived from the user's two lists and the time since its last turn,
// then checks how a choice is stored. The table calls the rule with lists made by hand, while the
// other tests go through a Defaults store in a temporary directory. Being in the archived list
// wins over the kept list, and either one wins over the idle time.
TEST(ChatShelf, ArchiveRuleTable)
{
    const QString start = QStringLiteral("20260301-120000");
    const QDateTime t0 = at(start);
    const qint64 limit = ChatShelf::idleLimitSeconds;
    struct Case {
        const char* what;
        Conversation chat;
        ChatShelf::Lists lists;
        // Seconds after t0, the start of the last turn.
        qint64 elapsed;
        bool archived;
    };
    // The first turn is weeks older than the second. If idle time ran from it, the case exactly at
    // the limit would come out archived.
    const Conversation idle = chat("c1", {turn("20260201-000000"), turn(start)});
    const Conversation working = chat("c1", {turn(start, "working")});
    // The limit itself still counts as in use, and one second more archives. Without a readable
    // start time there is no idle time to measure, so such chats stay even at ten times the limit.
    const Case cases[] = {
        {"exactly at the limit", idle, {}, limit, false},
        {"one second past", idle, {}, limit + 1, true},
        {"past but working", working, {}, limit + 100, false},
        {"fresh", idle, {}, 60, false},
        {"no turns", chat("c1", {}), {}, limit * 10, false},
        {"turn without a start time", chat("c1", {turn("garbage")}), {}, limit * 10, false},
        {"user archived a fresh one", idle, {{"c1"}, {}}, 0, true},
        {"user kept an old one", idle, {{}, {"c1"}}, limit * 100, false},
        {"in both lists", idle, {{"c1"}, {"c1"}}, 0, true},
        {"another id in the lists", idle, {{"c2"}, {"c2"}}, limit + 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatShelf::isArchived(c.chat, c.lists, t0.addSecs(c.elapsed)), c.archived) << c.what;
}

TEST(ChatShelf, ChoicesReplaceEachOtherAndAreStored)
{
    QTemporaryDir dir;
    platform::Defaults defaults(QStringLiteral("com.example.chats"), dir.path() + "/d.json");
    const QDateTime t0 = at("20260301-120000");
    const Conversation old = chat("c1", {turn("20260301-120000")});
    // Well past the idle limit, so the chat starts out archived by age alone, with both lists
    // empty.
    const QDateTime later = t0.addDays(30);

    EXPECT_TRUE(ChatShelf::isArchived(old, defaults, later));
    ChatShelf::set(old, false, defaults); // unarchive: kept however old it gets
    EXPECT_EQ(ChatShelf::read(defaults), (ChatShelf::Lists{{}, {"c1"}}));
    EXPECT_FALSE(ChatShelf::isArchived(old, defaults, later.addYears(2)));
    ChatShelf::set(old, true, defaults); // archive again: back to the archived list only
    EXPECT_EQ(ChatShelf::read(defaults), (ChatShelf::Lists{{"c1"}, {}}));
    ChatShelf::set(old, true, defaults); // no duplicate
    EXPECT_EQ(ChatShelf::read(defaults).archived, QStringList{"c1"});

    // A reopened store (the next launch) reads the same lists.
    platform::Defaults again(QStringLiteral("com.example.chats"), dir.path() + "/d.json");
    EXPECT_EQ(ChatShelf::read(again), (ChatShelf::Lists{{"c1"}, {}}));
}

TEST(ChatShelf, MistypedListsReadAsEmpty)
{
    QTemporaryDir dir;
    platform::Defaults defaults(QStringLiteral("com.example.chats"), dir.path() + "/d.json");
    // A plain string where a list belongs reads as an empty list, even though it names a chat.
    defaults.set(ChatShelf::archivedKey, QStringLiteral("c1"));
    // Within a list, entries are judged one by one: the number is dropped and the string beside it
    // survives.
    defaults.set(ChatShelf::keptKey, QVariantList{qint64(3), QStringLiteral("c2")});
    EXPECT_EQ(ChatShelf::read(defaults), (ChatShelf::Lists{{}, {"c2"}}));
}
