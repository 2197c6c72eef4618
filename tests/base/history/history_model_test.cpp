// The history model over a stand-in engine (a shell script answering each subcommand from files
// the test writes): loading and its generations, selection and turns, the settings it keeps,
// the find's counter across sessions, and the pins and folders files.
#include "base/history/history_model.h"
#include "base/foundation/clock.h"
#include "base/history/history_rig.h"
#include "platform/defaults.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using namespace historytest;

namespace {

// Reduces the sessions to their ids, so one comparison checks both which are listed and in what
// order.
QStringList ids(const QList<HistorySession>& list)
{
    QStringList out;
    for (const HistorySession& s : list)
        out << s.id;
    return out;
}

} // namespace

TEST(HistoryModel, AnswerThatDoesNotDecodeEmptiesTheList)
{
    // The second answer holds one complete session and one that lacks its fields. A single bad
    // entry rejects the whole list, so the good session must not show either.
    for (const QByteArray& bad :
         {QByteArray("not json"), list({session("a", "2025-09-17T10:00:00Z"), R"({"id": "b"})"})}) {
        HistoryModelRig rig;
        rig.answer("history", list({session("a", "2025-09-17T10:00:00Z")}));
        rig.load();
        // The list has to be filled first, or its being empty later would prove nothing about the
        // bad answer.
        ASSERT_EQ(rig.m().sessions().size(), 1);
        rig.answer("history", bad);
        rig.load();
        EXPECT_TRUE(rig.m().sessions().isEmpty()) << bad.constData();
        EXPECT_FALSE(rig.m().loading());
    }
}

TEST(HistoryModel, FirstLoadSelectsThePinnedSessionElseTheFirstShown)
{
    HistoryModelRig rig;
    // b is the older session and comes second in the list, so only its pin can make it the one
    // chosen.
    rig.file("home/history/pins.json", R"({"sessions": ["b"], "turns": []})");
    rig.answer("history", list({session("a", "2025-09-17T10:00:00Z"), session("b", "2025-09-16T10:00:00Z")}));
    rig.answer("turns-b", list({turn("one"), turn("two")}));
    rig.load();
    ASSERT_TRUE(rig.m().selected());
    EXPECT_EQ(rig.m().selected()->id, "b");
    // The turns come from an engine call of their own, made once a session is selected, so the end
    // of the load does not mean they are there.
    rig.waitTurns(2);
    // Newest first, and the newest is the chosen turn.
    EXPECT_EQ(rig.m().turns().first().prompt, "two");
    EXPECT_EQ(rig.m().turn()->prompt, "two");

    // A pinned session the search leaves out does not count; the first shown one is chosen.
    HistoryModelRig other;
    other.file("home/history/pins.json", R"({"sessions": ["b"], "turns": []})");
    other.answer("history", list({session("a", "2025-09-17T10:00:00Z"), session("b", "2025-09-16T10:00:00Z")}));
    other.m().setSearch("first of a");
    other.load();
    EXPECT_EQ(other.m().selected()->id, "a");

    // This rig has no answer for the history call and nothing pinned, so there is nothing to
    // select and no turns to ask for.
    HistoryModelRig empty;
    empty.load();
    EXPECT_FALSE(empty.m().selected());
    EXPECT_TRUE(empty.m().turns().isEmpty());
}

TEST(HistoryModel, ANewListKeepsTheSelectionAndItsTurns)
{
    HistoryModelRig rig;
    rig.answer("history", list({session("a", "2025-09-17T10:00:00Z")}));
    rig.answer("turns-a", list({turn("one")}));
    rig.load();
    rig.waitTurns(1);
    const HistorySession before = *rig.m().selected();
    // The new copy of a ends at 12:00 instead of 10:00, which lets the comparison below tell the
    // kept value from the new one. c now stands first but must not take over the selection.
    rig.answer("history", list({session("c", "2025-09-17T11:00:00Z"), session("a", "2025-09-17T12:00:00Z")}));
    rig.load();
    // Leaves time for a needless second request for turns to show up in the calls, which must
    // still list just one.
    rig.settle();
    EXPECT_EQ(ids(rig.m().sessions()), (QStringList{"c", "a"}));
    EXPECT_EQ(*rig.m().selected(), before); // the same value, not the new copy
    EXPECT_EQ(rig.m().turns().size(), 1);
    EXPECT_EQ(rig.calls().filter(QRegularExpression("^session")).size(), 1);
}

TEST(HistoryModel, TurnsOfASessionLeftBehindAreDropped)
{
    HistoryModelRig rig;
    rig.answer("history", list({session("a", "2025-09-17T10:00:00Z"), session("b", "2025-09-16T10:00:00Z")}));
    rig.answer("turns-a", list({turn("from a")}));
    // b has two turns and a has one, so the number of turns shows whose answer was taken.
    rig.answer("turns-b", list({turn("from b 1"), turn("from b 2")}));
    rig.slow("turns-a", 0.6);
    rig.load();
    rig.m().setSelected(rig.m().sessions().at(1));
    rig.waitTurns(2);
    // a's turns are held back for 0.6 seconds, so after another 900 milliseconds they have come in
    // and had their chance to replace those of b.
    rig.settle(900);
    EXPECT_EQ(rig.m().turns().size(), 2);
    EXPECT_EQ(rig.m().turns().first().prompt, "from b 2");
}

TEST(HistoryModel, TurnsAreAskedForByPartsElseByPath)
{
    // A list of parts wins over the path whenever it is present. An empty one does so too, and the
    // call then names no file at all, whereas a missing one falls back to the path.
    const struct {
        const char* extra;
        const char* call;
    } cases[] = {
        {"", "session /t/a.jsonl"},
        {R"(, "parts": ["/t/p1.jsonl", "/t/p2.jsonl", "/t/p3.jsonl"])", "session /t/p1.jsonl /t/p2.jsonl /t/p3.jsonl"},
        {R"(, "parts": [])", "session"},
    };
    for (const auto& c : cases) {
        HistoryModelRig rig;
        rig.answer("history", list({session("a", "2025-09-17T10:00:00Z", c.extra)}));
        rig.load();
        // The request for turns follows the load, so the test waits until it appears among the
        // calls.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !rig.calls().filter(QRegularExpression("^session")).isEmpty(); }, 20000));
        EXPECT_EQ(rig.calls().filter(QRegularExpression("^session")), QStringList{c.call}) << c.extra;
    }
}

TEST(HistoryModel, SidebarAndAccountsAnswers)
{
    const struct {
        const char* sidebar;
        const char* accounts;
        std::optional<QString> group, sort;
        qint64 other;
    } cases[] = {
        {R"({"group": "project", "sort": "alpha"})", R"({"other": 3})", "project", "alpha", 3},
        {R"({"group": "project"})", R"({"other": "3"})", "project", "kept", 0},
        {R"({"group": 1, "sort": "recency"})", "[]", "kept", "recency", 0},
        {"nonsense", "nonsense", "kept", "kept", 0},
    };
    for (const auto& c : cases) {
        HistoryModelRig rig;
        // Stored beforehand so that a setting left alone reads "kept" and can be told from one
        // that was cleared or replaced.
        rig.defaults.set("history.appGroup", QStringLiteral("kept"));
        rig.defaults.set("history.appSort", QStringLiteral("kept"));
        // Fields of one answer are judged one by one: with a number as group and "recency" as
        // sort, the group is kept and the sort is taken. The account count has no former value to
        // keep, so "3" as a string, or an answer that is not an object, gives 0.
        rig.answer("app-sidebar", c.sidebar);
        rig.answer("app-accounts", c.accounts);
        rig.load();
        // The sidebar and accounts answers come from their own engine calls, so they get extra
        // time beyond the load.
        rig.settle();
        EXPECT_EQ(rig.m().filters().appGroup, c.group) << c.sidebar;
        EXPECT_EQ(rig.m().filters().appSort, c.sort) << c.sidebar;
        // A group taken from the answer is written to the settings as well, where the next model
        // will find it.
        EXPECT_EQ(rig.defaults.stringValue("history.appGroup"), *c.group);
        EXPECT_EQ(rig.m().otherAccount(), c.other) << c.accounts;
    }
}

TEST(HistoryModel, ChoicesAreKeptInTheirSettings)
{
    HistoryModelRig rig;
    EXPECT_EQ(rig.m().filters().status, "active");
    EXPECT_EQ(rig.m().filters().groupBy, "app");
    // filters() holds the choice as made, here "app", while group() and sort() resolve it: "app"
    // stands for the sidebar's own value, and without one they fall back to "date" and "recency".
    EXPECT_EQ(rig.m().group(), "date"); // no sidebar answer yet
    EXPECT_EQ(rig.m().sort(), "recency");
    rig.m().setStatus("all");
    rig.m().setNotInApp(true);
    rig.m().setGroupBy("project");
    rig.m().setSortBy("alpha");
    rig.m().setCollapsed({"F1", "F2"});
    // Having no value removes the key instead of storing an empty one, so the fallback applies
    // again.
    rig.m().setAppGroup(std::nullopt);
    EXPECT_FALSE(rig.defaults.contains("history.appGroup"));

    // Builds a new model over the same settings, so what it reports below can only have come from
    // the store.
    rig.make();
    EXPECT_EQ(rig.m().filters().status, "all");
    EXPECT_TRUE(rig.m().filters().notInApp);
    EXPECT_EQ(rig.m().group(), "project");
    EXPECT_EQ(rig.m().sort(), "alpha");
    EXPECT_EQ(rig.m().collapsed(), (QSet<QString>{"F1", "F2"}));
    EXPECT_TRUE(rig.m().filtered());

    // A stored value of another type counts as absent.
    rig.defaults.set("history.collapsed", QStringLiteral("F1"));
    // The string "true" is not converted: only a real boolean turns the filter on.
    rig.defaults.set("history.notInApp", QStringLiteral("true"));
    rig.make();
    EXPECT_TRUE(rig.m().collapsed().isEmpty());
    EXPECT_FALSE(rig.m().filters().notInApp);
}

TEST(HistoryModel, NoEngineNeverLeavesItReading)
{
    HistoryModelRig rig;
    // Without a program no engine can be started, yet the load still has to come to its end.
    rig.program.reset();
    rig.load();
    EXPECT_TRUE(rig.m().sessions().isEmpty());

    // A program that cannot run, and one stopped at its limit, end the load too.
    HistoryModelRig broken;
    broken.program = broken.dir.filePath("nowhere");
    broken.load();
    HistoryModelRig stuck;
    stuck.slow("history", 30);
    HistoryModel::Deps d = stuck.deps();
    // The engine would answer after 30 seconds and is stopped after 300 milliseconds, so the load
    // ends through the limit and not through an answer.
    d.engineLimitMs = 300;
    // The limit is part of what a model is built from, so the rig's model is replaced by one made
    // from the changed values.
    stuck.model = std::make_unique<HistoryModel>(d);
    stuck.load();
    EXPECT_EQ(stuck.log.filter("helper history stopped at its time limit").size(), 1)
        << stuck.log.join(QLatin1Char(10)).toStdString();
}

TEST(HistoryModel, WhatTheEngineSaysOfWhatItPassedOverIsLogged)
{
    HistoryModelRig rig;
    rig.answer("history", list({session("a", "2025-09-17T14:00:00Z")}));
    rig.file("engine/history.err", "zephle: transcript /t/a.jsonl: passed over 1 line(s) of 16 MiB or more\n"
                                   "zephle: history: passed over /t/caf\\xe9.jsonl: its name is not UTF-8\n");
    rig.load();
    // Messages on the error output do not spoil the answer, and the list is still taken.
    EXPECT_EQ(rig.m().sessions().size(), 1);
    EXPECT_EQ(rig.log.filter("history: helper history said: zephle: transcript /t/a.jsonl: passed over").size(), 1)
        << rig.log.join(QLatin1Char(10)).toStdString();
    EXPECT_EQ(rig.log.filter("caf\\xe9.jsonl: its name is not UTF-8").size(), 1);
}

TEST(HistoryModel, AnOlderLoadsAnswerNeverReplacesANewerOne)
{
    HistoryModelRig rig;
    rig.answer("history", list({session("old", "2025-09-17T10:00:00Z")}));
    rig.answer("app-accounts", R"({"other": 1})");
    rig.slow("history", 1.0);
    rig.slow("app-accounts", 1.0);
    rig.m().load();
    // The first load's engines have started (and read their answers' files) before the second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.calls().size() == 3; }, 20000));
    rig.answer("history", list({session("new", "2025-09-17T10:00:00Z")}));
    rig.answer("app-accounts", R"({"other": 2})");
    // Without the wait files the second load's engines answer at once, so they overtake the first
    // load's, which are still waiting.
    QFile::remove(rig.dir.filePath("engine/history.wait"));
    QFile::remove(rig.dir.filePath("engine/app-accounts.wait"));
    rig.m().load();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.m().loading(); }, 20000));
    EXPECT_EQ(ids(rig.m().sessions()), QStringList{"new"});
    // Longer than the one second the first engines wait, so their answers have come in by now and
    // must have been dropped, for the accounts as well as for the sessions.
    rig.settle(1500);
    EXPECT_EQ(ids(rig.m().sessions()), QStringList{"new"});
    EXPECT_EQ(rig.m().otherAccount(), 2);
    // The end of the older load must not put the model back into reading either.
    EXPECT_FALSE(rig.m().loading());
}

TEST(HistoryModel, FindFollowsTheTurnsOfTheNextSession)
{
    HistoryModelRig rig;
    rig.answer("history", list({session("a", "2025-09-17T10:00:00Z"), session("b", "2025-09-16T10:00:00Z")}));
    // Three of the four match: case does not matter, and the last turn matches through its answer,
    // not its prompt.
    rig.answer("turns-a", list({turn("deploy one"), turn("other"), turn("DEPLOY two"), turn("x", "we deploy")}));
    rig.answer("turns-b", list({turn("nothing"), turn("deploy here")}));
    rig.load();
    rig.waitTurns(4);

    rig.m().setFind("deploy");
    EXPECT_EQ(rig.m().findCounter(), "1 of 3");
    EXPECT_EQ(rig.m().turn()->answer, "we deploy"); // newest first: the engine's last turn
    // Stepping back from the first match wraps round to the last, which is the oldest turn because
    // the list runs newest first.
    rig.m().nextMatch(-1);
    EXPECT_EQ(rig.m().findCounter(), "3 of 3");
    EXPECT_EQ(rig.m().turn()->prompt, "deploy one");
    EXPECT_EQ(*rig.m().turnTag(), rig.m().turn()->id());
    rig.m().nextMatch(1);
    EXPECT_EQ(rig.m().findCounter(), "1 of 3");

    // Moves to the third match before the session changes. b has only one match, so an index
    // carried over would point past its end.
    rig.m().nextMatch(-1);
    rig.m().setSelected(rig.m().sessions().at(1));
    rig.waitTurns(2);
    // The index counts from 0 and the counter from 1, so index 0 reads "1 of 1"; -1 means that
    // there is no current match.
    EXPECT_EQ(rig.m().findIndex(), 0);
    EXPECT_EQ(rig.m().findCounter(), "1 of 1");
    EXPECT_EQ(rig.m().turn()->prompt, "deploy here");

    // No match: "None", no index, the selection stays.
    rig.m().setFind("absent");
    EXPECT_EQ(rig.m().findCounter(), "None");
    EXPECT_EQ(rig.m().findIndex(), -1);
    EXPECT_EQ(rig.m().turn()->prompt, "deploy here");
    rig.m().setFind(QString());
    EXPECT_EQ(rig.m().findIndex(), -1);
    EXPECT_EQ(rig.m().turn()->prompt, "deploy here");
}

TEST(HistoryModel, PinsAreWrittenOnOneLineNewestFirst)
{
    HistoryModelRig rig;
    rig.answer("history", list({session("a", "2025-09-17T10:00:00Z"), session("b", "2025-09-16T10:00:00Z")}));
    // "same start " and the 40 letters make 51 equal characters, so the prompts differ only beyond
    // the first 40 that a pin's identity looks at.
    rig.answer("turns-a", list({turn("same start " + QString(40, 'x') + " one"),
                                turn("same start " + QString(40, 'x') + " two")}));
    rig.load();
    rig.waitTurns(2);
    const HistorySession a = rig.m().sessions().at(0), b = rig.m().sessions().at(1);
    rig.m().togglePin(a);
    rig.m().togglePin(b);
    EXPECT_EQ(rig.m().pinnedSessions(), (QStringList{"b", "a"}));
    const QByteArray written = rig.read("home/history/pins.json");
    EXPECT_FALSE(written.contains('\n'));
    EXPECT_EQ(QJsonDocument::fromJson(written).object().value("sessions").toArray(), (QJsonArray{"b", "a"}));
    // Toggling a pinned session takes it out and leaves the order of the others alone.
    rig.m().togglePin(a);
    EXPECT_EQ(rig.m().pinnedSessions(), QStringList{"b"});

    // Two turns sharing their time and first 40 characters share one pin.
    const HistoryTurn one = rig.m().turns().at(0);
    rig.m().togglePin(one);
    // One pin is stored, but it marks both turns. Toggling the second turn therefore removes the
    // pin made from the first instead of adding another.
    EXPECT_EQ(rig.m().pinnedHere().size(), 2);
    rig.m().togglePin(rig.m().turns().at(1));
    EXPECT_TRUE(rig.m().pinnedTurns().isEmpty());
    rig.m().togglePin(one);
    ASSERT_EQ(rig.m().pinnedTurns().size(), 1);
    // The pin keeps the session's title with it, so a pinned answer can be labelled without its
    // session being selected.
    EXPECT_EQ(rig.m().pinnedTurns().first().sessionTitle, "a");

    // Unpinning what is not pinned still writes the file.
    QFile::remove(rig.dir.filePath("home/history/pins.json"));
    rig.m().unpin(PinnedTurn{"zz", "t", std::nullopt, "p", "a"});
    EXPECT_TRUE(QFileInfo::exists(rig.dir.filePath("home/history/pins.json")));
    EXPECT_EQ(rig.m().pinnedTurns().size(), 1);

    // Without a selection a turn cannot be pinned.
    rig.m().setSelected(std::nullopt);
    // A pin belongs to the selected session, so without one the toggle does nothing and isPinned()
    // is false even for a turn whose pin is still stored.
    rig.m().togglePin(one);
    EXPECT_EQ(rig.m().pinnedTurns().size(), 1);
    EXPECT_FALSE(rig.m().isPinned(one));
}

TEST(HistoryModel, AFileThatDoesNotReadIsKeptAsideNotOverwritten)
{
    // Valid JSON, but its turn lacks a prompt. That makes the whole file unreadable, the good list
    // of sessions included.
    const QByteArray damaged
        = R"({"sessions": ["a", "b"], "turns": [{"session": "a", "sessionTitle": "t", "answer": "x"}]})";
    const QByteArray goodFolders = R"({"folders": [{"id": "F1", "name": "Work"}], "sessions": {"a": "F1"}})";
    HistoryModelRig rig;
    rig.file("home/history/pins.json", damaged);
    rig.file("home/history/folders.json", "{\"folders\": [");
    rig.answer("history", list({session("a", "2025-09-17T10:00:00Z")}));
    rig.load();
    EXPECT_TRUE(rig.m().pinnedSessions().isEmpty());
    EXPECT_EQ(rig.read("home/history/pins.json"), damaged); // reading never changes it

    // The first write moves the damaged file aside and then starts from what is in memory. The new
    // file therefore holds only a, and b survives in the kept copy alone.
    rig.m().togglePin(rig.m().sessions().at(0));
    const QStringList kept = QDir(rig.dir.filePath("home/history")).entryList({"pins.json.bad-*"});
    ASSERT_EQ(kept.size(), 1);
    // The suffix is the rig's clock, 15:00 on 17 September 2025, written as date and time.
    EXPECT_EQ(kept.first(), "pins.json.bad-20250917-150000");
    EXPECT_EQ(rig.read("home/history/" + kept.first()), damaged);
    EXPECT_EQ(QJsonDocument::fromJson(rig.read("home/history/pins.json")).object().value("sessions").toArray(),
              QJsonArray{"a"});
    // folders.json is damaged too, but nothing has written it yet, so only the pins file has been
    // moved.
    EXPECT_EQ(rig.log.filter("kept aside").size(), 1);

    // After a good read, a later damage keeps what was in memory until the next write.
    rig.file("home/history/folders.json", goodFolders);
    rig.load();
    EXPECT_EQ(rig.m().folders().size(), 1);
    // Well-formed JSON, but not an object, so it counts as unreadable just like broken text.
    rig.file("home/history/folders.json", "[]");
    rig.load();
    EXPECT_EQ(rig.m().folders().size(), 1);
    rig.m().newFolder("Play");
    EXPECT_EQ(QDir(rig.dir.filePath("home/history")).entryList({"folders.json.bad-*"}).size(), 1);
    // Work from memory and the new Play: the write saves the folders of the last good read, not an
    // empty set with one addition.
    EXPECT_EQ(QJsonDocument::fromJson(rig.read("home/history/folders.json")).object().value("folders").toArray().size(),
              2);
}

TEST(HistoryModel, FoldersFileIsSortedAndOnlyKnownSessionsAreFiled)
{
    HistoryModelRig rig;
    rig.answer("history", list({session("a", "2025-09-17T10:00:00Z"), session("b", "2025-09-16T10:00:00Z"),
                                session("c", "2025-09-15T10:00:00Z")}));
    rig.load();
    const QString work = rig.m().newFolder("Work");
    // The id is a UUID in capitals, so turning it to upper case must change nothing.
    EXPECT_EQ(work, work.toUpper());
    EXPECT_FALSE(QUuid::fromString(work).isNull());
    rig.m().setCollapsed({work});
    // Ids that name no listed session are dropped before anything is stored, so only a, b and c
    // reach the file.
    rig.m().move({"a", "b", "c", "not a session", "/etc/passwd"}, work);
    EXPECT_EQ(rig.m().inFolder(), (QHash<QString, QString>{{"a", work}, {"b", work}, {"c", work}}));
    EXPECT_TRUE(rig.m().collapsed().isEmpty()); // the folder dropped into opens
    EXPECT_EQ(ids(rig.m().sessionsIn(rig.m().folders().first())), (QStringList{"a", "b", "c"}));
    // A filed session leaves the ungrouped list, and with all three in Work nothing remains there.
    EXPECT_TRUE(rig.m().shown().isEmpty());

    const QByteArray written = rig.read("home/history/folders.json");
    // Unlike the pins file this one is spread over several lines, with its keys in alphabetical
    // order: folders before sessions, id before name.
    EXPECT_TRUE(written.contains('\n'));
    EXPECT_LT(written.indexOf("\"folders\""), written.indexOf("\"sessions\""));
    EXPECT_LT(written.indexOf("\"id\""), written.indexOf("\"name\""));

    rig.m().setCollapsed({work});
    // No target means out of any folder, so c goes back to the ungrouped list while a and b stay
    // filed.
    rig.m().move({"c"}, std::nullopt);
    EXPECT_EQ(rig.m().collapsed(), QSet<QString>{work}); // moving out folds nothing open
    EXPECT_EQ(ids(rig.m().shown()), QStringList{"c"});

    // A copy from before the renaming. A folder is looked up by its whole value, name included, so
    // the copy stops matching once the name is "Job" and the second rename does nothing.
    const HistoryFolder folder = rig.m().folders().first();
    rig.m().rename(folder, "Job");
    rig.m().rename(folder, "Stale"); // the value named "Work" is gone
    EXPECT_EQ(rig.m().folders().first().name, "Job");

    // Takes the current value, since the older copy would no longer match. Deleting the folder
    // also removes its entries for a and b, and both return to the ungrouped list.
    rig.m().deleteFolder(rig.m().folders().first());
    EXPECT_TRUE(rig.m().folders().isEmpty());
    EXPECT_TRUE(
        QJsonDocument::fromJson(rig.read("home/history/folders.json")).object().value("sessions").toObject().isEmpty());
    EXPECT_EQ(ids(rig.m().shown()), (QStringList{"a", "b", "c"}));
}

TEST(HistoryModel, TypedFolderNames)
{
    // Blanks at both ends go and those between words stay. If nothing is left there is no name at
    // all, which differs from an empty one.
    const struct {
        const char* typed;
        std::optional<QString> name;
    } cases[] = {{"  Work \t", "Work"}, {"Two words", "Two words"}, {" \t ", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(HistoryModel::typedName(c.typed), c.name) << c.typed;
}
