// `checklist`: the board of a mission or a repository, changed one verb at a time and shown as
// one JSON object; refusals as one plain sentence; two writers at once and a writer killed
// mid-write never cost the board a change or its whole file.
#include "engine_home.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

#include <csignal>

using namespace enginetest;

namespace {

// Just a path, as no test creates the folder. Its board file is named by the percent-encoded
// scope: "repo:/work/projects/parcels" becomes repo%3A%2Fwork%2Fprojects%2Fparcels.json, which the
// tests below spell out when they read or plant the file.
const QString checklistRepo = QStringLiteral("/work/projects/parcels");

// Flags go before "--" and the verb with its words after it, so a text that starts with dashes is
// never taken for an option. Passing {} as the scope leaves out the default repository, which is
// how the refusals test a command with no scope.
QStringList checklistArgs(const QStringList& flags, const QStringList& verb,
                          const QStringList& scope = {"--repo", checklistRepo})
{
    return QStringList{"checklist", "--by", "bram"} + scope + flags + QStringList{"--"} + verb;
}

QJsonObject checklistShow(const EngineHome& h, const QStringList& scope = {"--repo", checklistRepo})
{
    const EngineResult r
        = h.run(QStringList{"checklist", "--by", "bram", "--json"} + scope + QStringList{"--", "show"});
    // EXPECT and not ASSERT, as a fatal assertion can only stand in a function that returns void.
    // After a failure the caller gets an empty object in most cases and its own checks fail in
    // turn.
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.out.endsWith("}\n")) << r.out.constData();
    return QJsonDocument::fromJson(r.out).object();
}

// Gives an empty object when no row has the number. Looking up a key in that yields Undefined, the
// same as a key missing from a row that is there.
QJsonObject checklistRow(const QJsonObject& board, qint64 id)
{
    for (const QJsonValue& v : board.value("items").toArray())
        if (v.toObject().value("id").toInteger() == id)
            return v.toObject();
    return {};
}

// Whole seconds in UTC, such as 2026-12-15T09:30:00Z. A fraction of a second or an offset like
// +01:00 does not match.
bool checklistStamp(const QJsonValue& v)
{
    static const QRegularExpression re("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$");
    return v.isString() && re.match(v.toString()).hasMatch();
}

// The ASSERT ends only this helper, not the test that calls it, so a failed add is reported here
// and the test goes on. A change that succeeds prints nothing.
void checklistAdd(const EngineHome& h, const QString& text, const QStringList& flags = {})
{
    const EngineResult r = h.run(checklistArgs(flags, {"add", text}));
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
}

TEST(ChecklistCommand, EachVerbChangesTheRowAsTheBoardThenShowsIt)
{
    EngineHome h;
    checklistAdd(h, "Track the parcel");
    checklistAdd(h, "--why is this text"); // free text after "--" is text, whatever it looks like
    checklistAdd(h, "Write the label");

    // Ids are given from 1 in the order of the adds, and every check looks at the row through a
    // separate `show`, not at what the changing command answered.
    QJsonObject row = checklistRow(checklistShow(h), 1);
    EXPECT_EQ(row.value("text").toString(), "Track the parcel");
    EXPECT_EQ(row.value("list").toString(), "backlog");
    EXPECT_EQ(row.value("by").toString(), "bram");
    EXPECT_TRUE(checklistStamp(row.value("added"))) << row.value("added").toString().toStdString();
    EXPECT_EQ(row.value("notes").toArray(), QJsonArray());
    EXPECT_EQ(row.value("words").toArray(), QJsonArray());
    EXPECT_EQ(checklistRow(checklistShow(h), 2).value("text").toString(), "--why is this text");

    // The steps all work on row 1 and each starts from what the one before left. An estimate of
    // 30m is shown as the number 30, and `estimate` without a value removes it. `start` leaves the
    // row in detours. `reopen` puts it in now, although it came from detours, and the list is
    // checked in the step after it.
    struct Step {
        QStringList flags;
        QStringList verb;
        const char* key;
        QJsonValue expected; // the row's value of `key` after the step; undefined: absent
    } steps[] = {
        {{"--to", "now", "--estimate", "8h"}, {"accept", "1"}, "list", "now"},
        {{}, {"estimate", "1"}, "estimate", QJsonValue::Undefined},
        {{"--estimate", "30m"}, {"estimate", "1"}, "estimate", 30},
        {{"--to", "detours"}, {"move", "1"}, "list", "detours"},
        {{}, {"start", "1"}, "list", "detours"},
        {{}, {"done", "1"}, "list", "done"},
        {{}, {"reopen", "1"}, "finished", QJsonValue::Undefined},
        {{}, {"note", "1", "-- a note that looks like a flag"}, "list", "now"},
        {{"--about", "--to now"}, {"edit", "1", "Track both parcels"}, "about", "--to now"},
        {{"--about", ""}, {"reword", "1", "Track every parcel"}, "about", QJsonValue::Undefined},
        {{"--for", "--x"}, {"retag", "1"}, "repo", "--x"},
        {{"--why", "-- not needed"}, {"drop", "1"}, "why", "-- not needed"},
    };
    for (const Step& s : steps) {
        const EngineResult r = h.run(checklistArgs(s.flags, s.verb));
        // Fatal, because a step that failed would leave the row in the wrong state for all the
        // steps after it.
        ASSERT_EQ(r.code, 0) << s.verb.join(' ').toStdString() << ": " << r.err.constData();
        row = checklistRow(checklistShow(h), 1);
        // A missing key reads as Undefined, so this one comparison covers both a changed value and
        // a value that has to be gone.
        EXPECT_EQ(row.value(s.key), s.expected) << s.verb.join(' ').toStdString();
    }
    EXPECT_EQ(row.value("list").toString(), "dropped");
    EXPECT_EQ(row.value("text").toString(), "Track every parcel");
    // `edit` replaced "Track the parcel" without a trace, and `reword` then kept "Track both
    // parcels", so exactly one old wording is expected.
    EXPECT_EQ(row.value("words").toArray(), QJsonArray{"Track both parcels"}) << "reword keeps the old wording";
    // Both stamps were set early on and have to outlast done, reopen and drop, whereas the
    // finished stamp was removed by `reopen`.
    EXPECT_TRUE(checklistStamp(row.value("accepted")));
    EXPECT_TRUE(checklistStamp(row.value("started")));
    const QJsonArray notes = row.value("notes").toArray();
    // Fatal, since at(0) on an empty array is out of range.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.at(0).toObject().value("text").toString(), "-- a note that looks like a flag");
    EXPECT_EQ(notes.at(0).toObject().value("by").toString(), "bram");
    EXPECT_TRUE(checklistStamp(notes.at(0).toObject().value("at")));

    // The board names its folder and keeps its rows in id order; the other rows were not touched.
    const QJsonObject board = checklistShow(h);
    EXPECT_EQ(board.value("name").toString(), checklistRepo);
    // These two keys belong to workspace boards. A repository outside any workspace has neither.
    EXPECT_FALSE(board.contains("workspace"));
    EXPECT_FALSE(board.contains("repo"));
    QList<qint64> ids;
    for (const QJsonValue& v : board.value("items").toArray())
        ids << v.toObject().value("id").toInteger();
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(checklistRow(board, 3).value("list").toString(), "backlog");
}

TEST(ChecklistCommand, RefusesInOnePlainSentenceAndChangesNothing)
{
    EngineHome h;
    checklistAdd(h, "Track the parcel");
    // Item 1 is moved to now first, so that accepting it again and reopening it are both refused
    // for the list it is in.
    ASSERT_EQ(h.run(checklistArgs({"--to", "now"}, {"accept", "1"})).code, 0);
    // The raw bytes are kept, not the parsed rows, so that a refusal which merely rewrote the file
    // differently would also be noticed.
    const QByteArray before = EngineHome::read(h.dataHome() + "/checklist/repo%3A%2Fwork%2Fprojects%2Fparcels.json");
    ASSERT_FALSE(before.isEmpty());

    // Code 1 is a well-formed command that the board turns down, such as an unknown item or an
    // empty reason. Code 2 is a command line that is wrong in itself: an unknown verb or option,
    // one given twice, or a missing part.
    struct Case {
        QStringList args;
        int code;
        const char* says; // the start of the sentence
    } cases[] = {
        {checklistArgs({}, {"done", "42"}), 1, "No item #42."},
        {checklistArgs({}, {"done", "one"}), 1, "No item #one."},
        {checklistArgs({"--to", "backlog"}, {"move", "1"}), 1, "Items go to now or detours"},
        {checklistArgs({"--to", "now"}, {"accept", "1"}), 1, "#1 is not in the backlog."},
        {checklistArgs({"--why", "  "}, {"drop", "1"}), 1, "Say why #1 is dropped."},
        {checklistArgs({"--estimate", "soon"}, {"estimate", "1"}), 1, "An estimate is minutes or hours"},
        {checklistArgs({}, {"reopen", "1"}), 1, "#1 is neither done nor dropped."},
        {checklistArgs({}, {"add", " "}), 1, "Say what the item is."},
        {checklistArgs({}, {"edit", "1", ""}), 1, "#1 needs a title."},
        // An empty folder is refused: never the engine's own working folder.
        {checklistArgs({}, {"add", "x"}, {"--repo", ""}), 1, "No repository or mission given."},
        {checklistArgs({}, {"show"}, {"--repo", ""}), 1, "No repository or mission given."},
        {checklistArgs({}, {"add", "x"}, {}), 1, "No repository or mission given."},
        {checklistArgs({}, {"add", "x"}, {"--mission", ""}), 1, "No repository or mission given."},
        {checklistArgs({}, {"add", "x"}, {"--repo", "projects/parcels"}), 1, "The repository has to be given"},
        {checklistArgs({"--why", "x"}, {"done", "1"}), 2, "done does not take --why."},
        {checklistArgs({}, {"accept", "1"}), 2, "accept needs --to."},
        {checklistArgs({"--colour", "red"}, {"done", "1"}), 2, "The checklist has no option --colour."},
        {checklistArgs({}, {"paint", "1"}), 2, "The checklist has no verb \"paint\"."},
        {checklistArgs({}, {"done", "1", "2"}), 2, "done takes one word after it."},
        {{"checklist", "--by", "bram", "--repo", checklistRepo, "--repo", checklistRepo, "--", "done", "1"},
         2,
         "--repo is given twice."},
        {{"checklist", "--by", "bram", "--repo", checklistRepo}, 2, "The checklist needs \"--\" and a verb"},
        {{"checklist", "--repo", checklistRepo, "--", "done", "1"}, 2, "The checklist needs --by"},
    };
    for (const Case& c : cases) {
        const EngineResult r = h.run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(c.says)) << c.args.join(' ').toStdString() << ": " << r.err.constData();
        EXPECT_TRUE(r.err.endsWith('\n') && r.err.count('\n') == 1) << "one line: " << r.err.constData();
        // The other commands put this prefix before their errors, as `board` does, but here the
        // sentence has to stand on its own.
        EXPECT_FALSE(r.err.startsWith("zephle: ")) << "the app shows it as it is";
    }
    EXPECT_EQ(EngineHome::read(h.dataHome() + "/checklist/repo%3A%2Fwork%2Fprojects%2Fparcels.json"), before);
    // Nothing of the current folder's name ever became a board.
    EXPECT_EQ(QDir(h.dataHome() + "/checklist").entryList({"*.json"}, QDir::Files),
              QStringList{"repo%3A%2Fwork%2Fprojects%2Fparcels.json"});
}

TEST(ChecklistCommand, ItemNumbersPastTheLastAreDamageAndTheLastIsTheLastGiven)
{
    // 2^53 - 1 is the last number; counting on from 2^63 - 1 would overflow.
    const QByteArray row = R"({"text": "Old", "list": "backlog", "added": "2026-12-15T09:30:00Z", "by": "bram",
                               "notes": [], "words": [], "id": )";
    // The two refusals are told apart because they mean different things: the first board cannot
    // be read at all, while the second reads well and only has no number left to give.
    const QByteArray unreadable = "This board's checklist file cannot be read; it is left as it is.\n";
    const QByteArray usedUp = "This board has used up its item numbers.\n";
    // `given` may be empty, in which case the first add is already the refused one.
    struct Case {
        const char* what;
        QByteArray board;
        QList<qint64> given; // the numbers the next adds get, before they are refused
        QByteArray refusal;  // why the add after those is refused
        bool shown;          // whether `show` reads the board
    };
    // The last number is 9007199254740991. A board whose `next` is 1 but which has a row of that
    // number is used up, so numbering looks at the rows as well as at `next`. Starting from
    // 9007199254740990, two adds get that number and the last one, and the third is refused.
    const Case cases[] = {
        {"a next of 2^63 - 1", R"({"next": 9223372036854775807, "items": []})", {}, unreadable, false},
        {"a row of 2^63 - 1", R"({"next": 1, "items": [)" + row + "9223372036854775807}]}", {}, unreadable, false},
        {"a row far past every whole number", R"({"next": 1, "items": [)" + row + "1e300}]}", {}, unreadable, false},
        {"a next of 2^53 + 1", R"({"next": 9007199254740993, "items": []})", {}, unreadable, false},
        {"a row of the last number", R"({"next": 1, "items": [)" + row + "9007199254740991}]}", {}, usedUp, true},
        {"a next just before the last",
         R"({"next": 9007199254740990, "items": [)" + row + "5}]}",
         {9007199254740990, 9007199254740991},
         usedUp,
         true},
    };
    for (const Case& c : cases) {
        EngineHome h;
        const QString file = h.dataHome() + "/checklist/repo%3A%2Fwork%2Fprojects%2Fparcels.json";
        // The file is planted before any command has run, so its folder has to be made by hand.
        QDir().mkpath(h.dataHome() + "/checklist");
        ASSERT_TRUE(EngineHome::write(file, c.board)) << c.what;
        for (const qint64 id : c.given) {
            checklistAdd(h, "New " + QString::number(id));
            EXPECT_EQ(checklistRow(checklistShow(h), id).value("text").toString(), "New " + QString::number(id))
                << c.what;
        }
        // Read after the adds that succeed, so the comparison covers the refused add alone.
        const QByteArray before = EngineHome::read(file);
        const EngineResult r = h.run(checklistArgs({}, {"add", "One more"}));
        EXPECT_EQ(r.code, 1) << c.what << ": " << r.out.constData();
        EXPECT_EQ(r.err.toStdString(), c.refusal.toStdString()) << c.what;
        EXPECT_TRUE(EngineHome::read(file) == before) << c.what << ": the board is left as it was";
        const EngineResult shown = h.run({"checklist", "--by", "bram", "--repo", checklistRepo, "--", "show"});
        // A used-up board can still be shown, while a damaged one fails here too and is not passed
        // off as an empty board.
        EXPECT_EQ(shown.code, c.shown ? 0 : 1) << c.what << ": " << shown.err.constData();
    }
}

TEST(ChecklistCommand, AMissionBoardIsNamedByItsTitleAndKeptApartFromRepositories)
{
    EngineHome h;
    h.addAgent("mission-parcels", R"({"title": "Parcel watch"})");
    const QStringList mission{"--mission", "mission-parcels"};
    ASSERT_EQ(h.run(checklistArgs({}, {"add", "Ask the courier"}, mission)).code, 0);
    const QJsonObject board = checklistShow(h, mission);
    EXPECT_EQ(board.value("name").toString(), "Parcel watch");
    EXPECT_EQ(board.value("items").toArray().size(), 1);
    // A repository that never had an item is shown as an empty board with exit code 0, not
    // refused, so this works without an add before it.
    EXPECT_EQ(checklistShow(h).value("items").toArray(), QJsonArray()) << "a repository's board is another";
    // A mission the home does not hold is refused in one sentence, and no board is made for it.
    for (const QStringList& verb : {QStringList{"show"}, QStringList{"add", "Ask the courier"}}) {
        // Reading is tried as well as writing: `show` must not answer with an empty board for a
        // mission that does not exist, as it does for a new repository.
        const EngineResult r = h.run(checklistArgs({}, verb, {"--mission", "no-such-mission"}));
        EXPECT_EQ(r.code, 1) << verb.join(' ').toStdString();
        EXPECT_EQ(r.err, "There is no mission named \"no-such-mission\".\n");
        EXPECT_TRUE(r.out.isEmpty());
    }
    // The last part names a mission that exists, but a name with a path in it is still refused.
    EXPECT_EQ(h.run(checklistArgs({}, {"add", "x"}, {"--mission", "../mission-parcels"})).code, 1);
    EXPECT_EQ(QDir(h.dataHome() + "/checklist").entryList({"mission*.json"}, QDir::Files).size(), 1)
        << "only the board of the mission there is";
}

TEST(ChecklistCommand, SaysHowItIsUsedAndShowsABoardToAPersonWithoutJson)
{
    EngineHome h;
    // Asked for help, wherever the flag stands before "--": the usage and every verb, exit 0.
    for (const QStringList& args : {QStringList{"checklist", "--help"}, QStringList{"checklist", "-h"},
                                    QStringList{"checklist", "--by", "bram", "--help", "--", "show"}}) {
        // Help is an answer and not an error, so it goes to standard output. The first two
        // commands have no --by and no scope, which would otherwise be refused with code 2, and in
        // the third the flag wins over the verb.
        const EngineResult r = h.run(args);
        EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty());
        EXPECT_TRUE(r.out.startsWith("Usage: checklist --by <who>")) << r.out.constData();
        for (const char* verb : {"show", "add", "accept", "estimate", "move", "start", "done", "reopen", "drop",
                                 "retag", "note", "edit", "reword"})
            EXPECT_TRUE(r.out.contains(QByteArray("  ") + verb)) << verb;
    }
    // An empty board, then one with rows in several lists: lines to read, never JSON.
    EngineResult r = h.run(checklistArgs({}, {"show"}));
    // Without --json the same verb prints text, headed by the folder's path.
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(r.out, checklistRepo.toUtf8() + "\nNothing on the board yet.\n");
    checklistAdd(h, "Track the parcel");
    checklistAdd(h, "Write the label");
    // Item 2 collects an estimate, a start and a note, and item 1 a reason, so that the text below
    // has every kind of detail in its brackets.
    ASSERT_EQ(h.run(checklistArgs({"--to", "now", "--estimate", "2h"}, {"accept", "2"})).code, 0);
    ASSERT_EQ(h.run(checklistArgs({}, {"start", "2"})).code, 0);
    ASSERT_EQ(h.run(checklistArgs({}, {"note", "2", "Ask at the desk"})).code, 0);
    ASSERT_EQ(h.run(checklistArgs({"--why", "the courier tracks it"}, {"drop", "1"})).code, 0);
    r = h.run(checklistArgs({}, {"show"}));
    ASSERT_EQ(r.code, 0) << r.err.constData();
    // Lists without rows are left out, which is why no Backlog heading appears, and each heading
    // carries the count of its rows.
    EXPECT_EQ(r.out, checklistRepo.toUtf8()
                         + "\n"
                           "Now (1)\n"
                           "  #2 Write the label (2h, started, 1 note)\n"
                           "Dropped (1)\n"
                           "  #1 Track the parcel (why: the courier tracks it)\n")
        << r.out.constData();
    // "--help" after "--" is the text of an idea.
    checklistAdd(h, "--help");
    // The idea becomes item 3 although one item was dropped, as a dropped row keeps its number.
    EXPECT_TRUE(h.run(checklistArgs({}, {"show"})).out.contains("Backlog (1)\n  #3 --help\n"));
}

TEST(ChecklistCommand, AWorkspaceBoardListsItsRepositoriesAndARepositoryInItSharesIt)
{
    EngineHome h;
    const QString ws = h.scratch("ws");
    for (const char* repo : {"api", "web"})
        QDir().mkpath(ws + "/" + repo + "/.git");
    // What makes api and web repositories is the .git folder inside them. This one has none, so it
    // may not be named with --for.
    QDir().mkpath(ws + "/notes"); // not a repository
    EngineHome::write(h.dataHome() + "/workspaces.json",
                      QJsonDocument(QJsonObject{{"Shop", QJsonObject{{"folder", ws}}}}).toJson());

    // The same board is reached through two scopes in this test: the workspace's own folder here
    // and a folder inside one repository further down.
    const QStringList whole{"--repo", ws};
    ASSERT_EQ(h.run(checklistArgs({"--for", "api"}, {"add", "Rate limits"}, whole)).code, 0);
    // On a workspace board the name after --for has to be one of its repositories. A board outside
    // a workspace takes any text, as the retag to "--x" shows.
    const EngineResult unknown = h.run(checklistArgs({"--for", "notes"}, {"add", "x"}, whole));
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.err, "Shop has no repository named notes.\n");

    QJsonObject board = checklistShow(h, whole);
    // The name remains the folder's path, and the workspace's own name has a key to itself.
    EXPECT_EQ(board.value("name").toString(), ws);
    EXPECT_EQ(board.value("workspace").toString(), "Shop");
    EXPECT_EQ(board.value("repos").toArray(), (QJsonArray{"api", "web"}));
    // The key tells from which repository the board is looked at, so it is missing when the whole
    // workspace is asked for.
    EXPECT_FALSE(board.contains("repo"));
    EXPECT_EQ(checklistRow(board, 1).value("repo").toString(), "api");

    // A folder inside one of its repositories is that repository's view of the same board.
    const QStringList inside{"--repo", ws + "/web/src"};
    ASSERT_EQ(h.run(checklistArgs({"--for", "web"}, {"add", "Dark mode"}, inside)).code, 0);
    board = checklistShow(h, inside);
    EXPECT_EQ(board.value("repo").toString(), "web");
    EXPECT_EQ(board.value("workspace").toString(), "Shop");
    // The view from web holds the row for api too: the scope names the repository one looks from
    // and does not filter the rows.
    EXPECT_EQ(board.value("items").toArray().size(), 2);
    // Changed through the workspace and read back through the repository, which proves that both
    // scopes lead to one board and not to two copies.
    ASSERT_EQ(h.run(checklistArgs({"--for", "web"}, {"retag", "1"}, whole)).code, 0);
    EXPECT_EQ(checklistRow(checklistShow(h, inside), 1).value("repo").toString(), "web");
}

// Starts `count` engine processes at once, each adding one row, and waits for them all.
QList<int> checklistAddAtOnce(const EngineHome& h, int count, const QString& prefix)
{
    // Held by pointer because a QProcess can be neither copied nor moved, which a vector needs of
    // its elements when it grows.
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(h.env());
        // start() returns without waiting for the process to finish, so the writers overlap.
        // Waiting inside this loop would run them one after another and leave nothing to race.
        p->start(engineBinary, checklistArgs({}, {"add", prefix + QString::number(i)}));
        running.push_back(std::move(p));
    }
    QList<int> codes;
    for (auto& p : running) {
        p->waitForFinished(60000);
        codes << p->exitCode();
    }
    return codes;
}

TEST(ChecklistCommand, WritersAtOnceLoseNoChange)
{
    EngineHome h;
    // Two rounds of sixteen writers started together: each round's changes race for one file.
    for (int round = 0; round < 2; ++round) {
        // The round is part of the text, so all 32 rows differ and a lost one cannot hide behind
        // another with the same words.
        const QList<int> codes = checklistAddAtOnce(h, 16, QStringLiteral("round %1 row ").arg(round));
        EXPECT_EQ(codes, QList<int>(16, 0));
    }
    const QJsonArray items = checklistShow(h).value("items").toArray();
    ASSERT_EQ(items.size(), 32);
    // The two sets catch different losses. A writer that saves over another's change leaves a text
    // missing, and two that take the same next number leave fewer ids than rows.
    QSet<QString> texts;
    QSet<qint64> ids;
    for (const QJsonValue& v : items) {
        texts.insert(v.toObject().value("text").toString());
        ids.insert(v.toObject().value("id").toInteger());
    }
    EXPECT_EQ(texts.size(), 32) << "every writer's row is there";
    EXPECT_EQ(ids.size(), 32) << "no two rows share a number";
}

TEST(ChecklistCommand, AWriterKilledMidWriteLeavesTheBoardWhole)
{
    EngineHome h;
    // A big board, so a write takes long enough to be cut into.
    const QString file = h.dataHome() + "/checklist/repo%3A%2Fwork%2Fprojects%2Fparcels.json";
    QJsonArray rows;
    for (int i = 1; i <= 3000; ++i)
        rows.append(QJsonObject{{"id", i},
                                {"text", QString("Row %1 ").arg(i) + QString(120, 'x')},
                                {"list", "backlog"},
                                {"added", "2026-12-15T09:30:00Z"},
                                {"by", "bram"},
                                {"notes", QJsonArray()},
                                {"words", QJsonArray()}});
    QDir().mkpath(h.dataHome() + "/checklist");
    // `next` carries on after the last planted row, so the first late row to get through becomes
    // item 3001.
    ASSERT_TRUE(EngineHome::write(file, QJsonDocument(QJsonObject{{"next", 3001}, {"items", rows}}).toJson()));

    int before = 3000;
    // A fixed seed gives the same series of delays in each run of the test, though where in the
    // write each kill lands still depends on the machine.
    QRandomGenerator random(59);
    for (int round = 0; round < 40; ++round) {
        QProcess p;
        p.setProcessEnvironment(h.env());
        p.start(engineBinary, checklistArgs({}, {"add", "late row"}));
        // Must come before the kill: processId() is 0 for a process that is not running, and a
        // kill sent to 0 reaches the whole process group of the caller, the test itself included.
        ASSERT_TRUE(p.waitForStarted(10000));
        // Between 2 and just under 40 milliseconds, so that over the rounds some kills may come
        // before the write, some during it and some after it.
        QThread::usleep(random.bounded(2000, 40000));
        ::kill(pid_t(p.processId()), SIGKILL);
        // Waits until the writer is really gone, so the file cannot change any more while it is
        // read.
        p.waitForFinished(10000);
        // Whichever moment it died at, the board reads whole: the rows before, or one more.
        const QJsonDocument doc = QJsonDocument::fromJson(EngineHome::read(file));
        ASSERT_TRUE(doc.isObject()) << "round " << round;
        const int now = int(doc.object().value("items").toArray().size());
        // The count is unchanged when the kill came before the new board was in place, and one
        // higher when it came after. Fewer rows would mean lost ones.
        EXPECT_TRUE(now == before || now == before + 1) << "round " << round << ": " << now;
        // The next round is measured against what this one left, as the writers that got through
        // add up: after three of them the count is 3003.
        before = now;
    }
    // And the next writer finds it free.
    checklistAdd(h, "after the kills");
    // Whatever a killed writer held or left behind must not block this add, and it has to bring
    // exactly one more row.
    EXPECT_EQ(checklistShow(h).value("items").toArray().size(), before + 1);
}

} // namespace
