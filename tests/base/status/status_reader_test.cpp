// The transcript reader fed as Claude Code writes: lines in pieces, the offset and the carried
// start of a line, a file cut shorter, the line cap, the task and todo tools, the steps of a
// turn, and the step labels.
#include "base/status/status_reader.h"
#include "support/transcript_lines.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>

namespace {

using RState = StatusRow::State;
using namespace lines;

// Titles, states and ids are compared as separate lists, so a failing case shows which of them
// differs.
QStringList titles(const QList<StatusRow>& rows)
{
    QStringList out;
    for (const StatusRow& r : rows)
        out << r.title;
    return out;
}

QList<RState> states(const QList<StatusRow>& rows)
{
    QList<RState> out;
    for (const StatusRow& r : rows)
        out << r.state;
    return out;
}

QStringList ids(const QList<StatusRow>& rows)
{
    QStringList out;
    for (const StatusRow& r : rows)
        out << r.id;
    return out;
}

// Turns the stamp text of a given second into the time the reader should have taken from it.
QDateTime time(int seconds) { return QDateTime::fromString(at(seconds), Qt::ISODateWithMs); }

// --- Reading by offset.

struct Piece {
    QByteArray bytes; // appended before the update
    bool lines;       // what update() answers
    QByteArray carry; // held afterwards
    QString ask;      // the ask afterwards
};

// After each piece, the offset counts every byte read, also those of an unfinished line, while the
// carry holds just that unfinished part. Together they let the next read go on without taking a
// byte twice or losing one.
TEST(StatusReaderRead, PiecesAreCarriedToTheirLineFeed)
{
    const QByteArray hi = prompt("hello there", at(1));
    const QByteArray bye = prompt("bye now", at(2));
    // update() answers whether a line ended, not whether it was of use: empty lines and broken
    // JSON also give true. The split over four reads takes 3 bytes, then 5, then size - 9, which
    // makes size - 1, so that the last piece is the line feed alone.
    const struct {
        const char* name;
        std::vector<Piece> pieces;
    } cases[] = {
        {"a whole line", {{hi, true, "", "hello there"}}},
        {"a line split in two", {{hi.left(10), false, hi.left(10), ""}, {hi.mid(10), true, "", "hello there"}}},
        {"a line over four reads",
         {{hi.left(3), false, hi.left(3), ""},
          {hi.mid(3, 5), false, hi.left(8), ""},
          {hi.mid(8, hi.size() - 9), false, hi.chopped(1), ""},
          {"\n", true, "", "hello there"}}},
        {"nothing new after a line", {{hi, true, "", "hello there"}, {"", false, "", "hello there"}}},
        {"one line and the start of the next",
         {{hi + bye.left(5), true, bye.left(5), "hello there"}, {bye.mid(5), true, "", "bye now"}}},
        {"empty lines only", {{"\n\n", true, "", ""}, {"\n", true, "", ""}}},
        {"an unfinished line after empty ones", {{"\n" + hi.chopped(1), true, hi.chopped(1), ""}}},
        {"a line that is not JSON, then a good one", {{"{not json\n", true, "", ""}, {hi, true, "", "hello there"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript t;
        t.append("");
        StatusReader reader(t.path);
        // Total bytes appended so far, which the offset must match after each update.
        qint64 written = 0;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            SCOPED_TRACE(i);
            // The pieces of a case build on each other: one reader and one file serve them all, so
            // their order matters.
            const Piece& p = c.pieces[i];
            t.append(p.bytes);
            written += p.bytes.size();
            EXPECT_EQ(reader.update(), p.lines);
            EXPECT_EQ(reader.offset(), quint64(written));
            EXPECT_EQ(reader.carry(), p.carry);
            EXPECT_EQ(reader.ask(), p.ask);
        }
    }
}

TEST(StatusReaderRead, OnlyTheNewBytesAreRead)
{
    Transcript t;
    const QByteArray first = call("Bash", "c1", {{"command", "ls"}}, at(1));
    const QByteArray second = call("Bash", "c2", {{"command", "pwd"}}, at(2));
    t.append(first);
    StatusReader reader(t.path);
    ASSERT_TRUE(reader.update());
    // bytesRead() adds up over all updates, so a second reading of old bytes would show as a
    // larger number.
    EXPECT_EQ(reader.bytesRead(), quint64(first.size()));
    EXPECT_FALSE(reader.update());
    EXPECT_EQ(reader.bytesRead(), quint64(first.size())) << "nothing new, nothing read";
    t.append(second);
    ASSERT_TRUE(reader.update());
    EXPECT_EQ(reader.bytesRead(), quint64(first.size() + second.size()));
    // Compares the steps as well as the byte count, since a line handled twice would add a second
    // "Run ls".
    EXPECT_EQ(titles(reader.steps()), QStringList({"Run ls", "Run pwd"})) << "the first line is not taken twice";
}

TEST(StatusReaderRead, AMissingFileIsReadFromItsStartOnceItExists)
{
    Transcript t;
    StatusReader reader(t.path);
    // A failed look must leave the offset at 0 and the reader usable, because the same reader
    // picks the file up later.
    EXPECT_FALSE(reader.update());
    EXPECT_EQ(reader.offset(), 0u);
    t.append(prompt("first ask", at(1)));
    EXPECT_TRUE(reader.update());
    EXPECT_EQ(reader.ask(), "first ask");
}

TEST(StatusReaderRead, AFileCutShorterIsReadAgainFromItsStart)
{
    Transcript t;
    // These lines fill every kind of state the reader keeps, so that the checks after the cut can
    // tell what is cleared and what stays.
    t.append(prompt("the ask", at(1)));
    t.append(call("TodoWrite", "c0", {{"todos", QJsonArray{QJsonObject{{"content", "plan"}}}}}, at(2)));
    t.append(call("TaskCreate", "c1", {{"subject", "write it"}}, at(3)));
    // The task gets the id "7" from the result. A counted id would have been "1".
    t.append(result("c1", false, at(4), {{"toolUseResult", QJsonObject{{"task", QJsonObject{{"id", "7"}}}}}}));
    t.append(call("Bash", "c2", {{"command", "make"}}, at(5)));
    StatusReader reader(t.path);
    ASSERT_TRUE(reader.update());
    ASSERT_EQ(reader.todos().size(), 1);
    ASSERT_EQ(reader.taskOrder(), QStringList({"7"}));
    ASSERT_EQ(reader.steps().size(), 1);

    // Replaced by a shorter file holding one line without a time.
    t.cut(0);
    // The empty stamp keeps this line from moving the newest time, which would hide whether the
    // old one was kept.
    const QByteArray other = call("Read", "c9", {{"file_path", "/a/b.txt"}}, "");
    // No update runs between the cut and this line. The reader can notice the change only because
    // the file is now shorter than its offset, which holds since this one line is shorter than the
    // five before it.
    t.append(other);
    ASSERT_TRUE(reader.update());
    // The offset equals the size of the new line alone, so reading began again at 0 and did not
    // add to the old offset.
    EXPECT_EQ(reader.offset(), quint64(other.size()));
    EXPECT_TRUE(reader.todos().isEmpty());
    EXPECT_TRUE(reader.taskOrder().isEmpty());
    EXPECT_TRUE(reader.taskRows().isEmpty());
    EXPECT_EQ(titles(reader.steps()), QStringList({"Read b.txt"}));
    EXPECT_EQ(reader.ask(), "the ask") << "the ask stays until a new prompt";
    EXPECT_EQ(reader.lastAt(), time(5)) << "the newest time stays until a newer line";
}

TEST(StatusReaderRead, OnlyARegularFileIsRead)
{
    // A named pipe or a folder in the transcript's place gives nothing, at once: opening a pipe
    // for reading would otherwise wait for a writer on the GUI thread.
    Transcript t;
    // The call must succeed, or the path would stay empty and the test would only repeat the case
    // of a missing file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(t.path).constData(), 0600), 0);
    StatusReader pipe(t.path);
    EXPECT_FALSE(pipe.update());
    EXPECT_EQ(pipe.offset(), 0u);
    // Uses the directory that holds the transcript, so the path exists but is no file.
    StatusReader folder(t.dir.path());
    EXPECT_FALSE(folder.update());
    EXPECT_EQ(folder.offset(), 0u);
}

TEST(StatusReaderRead, ALineWithNoEndIsCappedNotHeld)
{
    // A cap of 100 bytes stands for the real one; the rule is the same.
    const struct {
        const char* name;
        QList<QByteArray> pieces; // before the good line
    } cases[] = {
        {"one long piece", {QByteArray(500, 'x')}},
        {"many short pieces", QList<QByteArray>(50, QByteArray(30, 'y'))},
        {"binary bytes", {QByteArray("\x00\xff\x01\xfe", 4).repeated(200)}},
        {"the start of a real line that grows past the cap",
         {call("Bash", "c1", {{"command", QString(300, u'z')}}, at(1)).left(250)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript t;
        // The second argument is the cap on what the reader holds of an unfinished line.
        StatusReader reader(t.path, 100);
        for (const QByteArray& piece : c.pieces) {
            t.append(piece);
            // Still false after the cap is passed: dropping bytes is not the end of a line.
            EXPECT_FALSE(reader.update());
            // Checked after each piece, since the carry must stay within the cap at every moment
            // and not just at the end.
            EXPECT_LE(reader.carry().size(), 100);
        }
        // The overlong line ends; what follows is read as usual.
        t.append("tail of the long line\n" + prompt("after it", at(2)));
        // The tail up to the line feed belongs to the dropped line and is skipped with it. The
        // prompt behind it is the first line taken.
        EXPECT_TRUE(reader.update());
        EXPECT_EQ(reader.ask(), "after it");
        // The last case began as a genuine Bash call, so a step here would mean that part of a
        // dropped line was parsed.
        EXPECT_TRUE(reader.steps().isEmpty()) << "nothing of the overlong line was taken";
        EXPECT_TRUE(reader.carry().isEmpty());
    }
}

TEST(StatusReaderRead, ABigFileIsReadInPiecesWithinTheCap)
{
    // Far more than one read's piece with no line feed: the reader never holds more than its cap.
    Transcript t;
    t.append(QByteArray(3 * StatusReader::chunkBytes + 17, 'q'));
    // The file has over three pieces of data and 17 bytes more, so one update() has to loop over
    // full reads and a short last one.
    StatusReader reader(t.path, 4096);
    EXPECT_FALSE(reader.update());
    // Dropped bytes still move the offset, or the next update would read them all again.
    EXPECT_EQ(reader.offset(), quint64(3 * StatusReader::chunkBytes + 17));
    EXPECT_TRUE(reader.carry().isEmpty());
}

TEST(StatusReaderRead, TimeStamps)
{
    // A stamp counts only as text with a fraction of a second. An offset is worked in:
    // 11:30:12.345+02:00 is 09:30:12.345Z. The line's type plays no part, so a summary or a line
    // with no type moves the time too.
    const struct {
        const char* name;
        QByteArray line;
        // Whether the line gives the reader a newest time. The lines that do all name the same
        // moment, so one expected value serves them.
        bool moves;
    } cases[] = {
        {"with a fraction", prompt("x", "2025-06-01T09:30:12.345Z"), true},
        {"with an offset", prompt("x", "2025-06-01T11:30:12.345+02:00"), true},
        {"without a fraction", prompt("x", "2025-06-01T09:30:12Z"), false},
        {"a date alone", prompt("x", "2025-06-01"), false},
        {"not a text", json({{"type", "user"}, {"timestamp", 12}}), false},
        {"a line of another type", json({{"type", "summary"}, {"timestamp", "2025-06-01T09:30:12.345Z"}}), true},
        {"a line of no type", json({{"timestamp", "2025-06-01T09:30:12.345Z"}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript t;
        t.append(c.line);
        StatusReader reader(t.path);
        reader.update();
        // When a stamp is refused the time stays unset, rather than becoming an invalid date.
        if (c.moves)
            EXPECT_EQ(reader.lastAt(), QDateTime::fromString("2025-06-01T09:30:12.345Z", Qt::ISODateWithMs));
        else
            EXPECT_FALSE(reader.lastAt().has_value());
    }
}

// --- The task tools.

QByteArray created(const QString& call, const std::optional<QString>& id, const QString& stamp)
{
    // Without an id this stays empty and the result has no "toolUseResult", which makes the reader
    // number the task itself.
    QJsonObject extra;
    if (id)
        extra.insert("toolUseResult", QJsonObject{{"task", QJsonObject{{"id", *id}}}});
    return result(call, false, stamp, extra);
}

// The expected titles, states and ids run in parallel: entry n of each describes row n.
struct TaskCase {
    const char* name;
    QList<QByteArray> lines;
    QStringList titles;
    QList<RState> states;
    QStringList ids;
};

TEST(StatusReaderTasks, Flows)
{
    // The call carries the subject and its result the id. The two are joined by the call id "ca",
    // which is not the id "a1" that later updates use.
    const QByteArray a = call("TaskCreate", "ca", {{"subject", "Alpha"}}, at(1)) + created("ca", "a1", at(2));
    const QByteArray b = call("TaskCreate", "cb", {{"subject", "Beta"}}, at(3)) + created("cb", "b2", at(4));
    // A row appears at the result of its create call, in the order of the results. An update
    // changes just the fields it names, and an unknown status or unknown task changes nothing.
    // Tasks without an id are numbered "1", "2", "3", and an update with the number 1 finds the
    // task "1". A call in a side chain is not remembered, so its later result adds no row either.
    const TaskCase cases[] = {
        {"created on its result", {a, b}, {"Alpha", "Beta"}, {RState::pending, RState::pending}, {"a1", "b2"}},
        {"no row before the result", {call("TaskCreate", "ca", {{"subject", "Alpha"}}, at(1))}, {}, {}, {}},
        {"no subject",
         {call("TaskCreate", "c", {}, at(1)) + created("c", "t", at(2))},
         {"Task"},
         {RState::pending},
         {"t"}},
        {"ids counted when the result has none",
         {call("TaskCreate", "c1", {{"subject", "one"}}, at(1)) + created("c1", std::nullopt, at(2)),
          call("TaskCreate", "c2", {{"subject", "two"}}, at(3)) + created("c2", std::nullopt, at(4)),
          call("TaskCreate", "c3", {{"subject", "three"}}, at(5)) + created("c3", std::nullopt, at(6))},
         {"one", "two", "three"},
         {RState::pending, RState::pending, RState::pending},
         {"1", "2", "3"}},
        {"started, then completed",
         {a, b, call("TaskUpdate", "u1", {{"taskId", "a1"}, {"status", "in_progress"}}, at(5)),
          call("TaskUpdate", "u2", {{"taskId", "b2"}, {"status", "in_progress"}}, at(6)),
          call("TaskUpdate", "u3", {{"taskId", "a1"}, {"status", "completed"}}, at(7))},
         {"Alpha", "Beta"},
         {RState::done, RState::working},
         {"a1", "b2"}},
        {"renamed and put back",
         {a, call("TaskUpdate", "u", {{"taskId", "a1"}, {"subject", "Alpha 2"}, {"status", "in_progress"}}, at(5)),
          call("TaskUpdate", "u", {{"taskId", "a1"}, {"status", "pending"}}, at(6))},
         {"Alpha 2"},
         {RState::pending},
         {"a1"}},
        {"an unknown status leaves the state",
         {a, call("TaskUpdate", "u", {{"taskId", "a1"}, {"status", "in_progress"}}, at(5)),
          call("TaskUpdate", "u", {{"taskId", "a1"}, {"status", "blocked"}}, at(6))},
         {"Alpha"},
         {RState::working},
         {"a1"}},
        {"deleted at once",
         {a, b, call("TaskUpdate", "u", {{"taskId", "a1"}, {"status", "deleted"}}, at(5))},
         {"Beta"},
         {RState::pending},
         {"b2"}},
        {"an update of a task never created",
         {a, call("TaskUpdate", "u", {{"taskId", "zz"}, {"status", "completed"}}, at(5))},
         {"Alpha"},
         {RState::pending},
         {"a1"}},
        {"a numeric id",
         {call("TaskCreate", "c1", {{"subject", "one"}}, at(1)) + created("c1", std::nullopt, at(2)),
          call("TaskUpdate", "u", {{"taskId", 1}, {"status", "completed"}}, at(3))},
         {"one"},
         {RState::done},
         {"1"}},
        {"a side-chain call is not a task",
         {assistant(QJsonArray{toolUse("TaskCreate", "s", {{"subject", "side"}})}, at(1), {{"isSidechain", true}})
          + created("s", "x", at(2))},
         {},
         {},
         {}},
    };
    for (const TaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript t;
        for (const QByteArray& l : c.lines)
            t.append(l);
        StatusReader reader(t.path);
        reader.update();
        const QList<StatusRow> rows = reader.taskRows();
        EXPECT_EQ(titles(rows), c.titles);
        EXPECT_EQ(states(rows), c.states);
        EXPECT_EQ(ids(rows), c.ids);
        EXPECT_TRUE(reader.steps().isEmpty()) << "task tools are not steps";
    }
}

TEST(StatusReaderTasks, TimesOfAnUpdatedTask)
{
    Transcript t;
    // The creation at seconds 1 and 2 sets no start. A task starts when an update puts it in
    // progress.
    t.append(call("TaskCreate", "c", {{"subject", "A"}}, at(1)) + created("c", "a", at(2)));
    t.append(call("TaskUpdate", "u", {{"taskId", "a"}, {"status", "in_progress"}}, at(10)));
    t.append(call("TaskUpdate", "u", {{"taskId", "a"}, {"status", "in_progress"}}, at(20)));
    t.append(call("TaskUpdate", "u", {{"taskId", "a"}, {"status", "completed"}}, at(30)));
    t.append(call("TaskUpdate", "u", {{"taskId", "a"}, {"status", "completed"}}, at(40)));
    StatusReader reader(t.path);
    reader.update();
    ASSERT_EQ(reader.taskRows().size(), 1);
    const StatusRow row = reader.taskRows().first();
    EXPECT_EQ(row.started, time(10)) << "the first start stays";
    EXPECT_EQ(row.ended, time(40)) << "a completion takes the newest time";

    // A completion on a line without a time leaves no end.
    t.append(call("TaskUpdate", "u", {{"taskId", "a"}, {"status", "completed"}}, ""));
    // The same reader goes on and takes just the new line, so the end seen above is overwritten
    // with none.
    reader.update();
    EXPECT_FALSE(reader.taskRows().first().ended.has_value());
}

// --- The todo tool.

QJsonObject todo(const QString& content, const QString& status)
{
    QJsonObject o{{"status", status}};
    // A null text leaves the key out, which is how the test writes an item without content. An
    // empty text that is not null would still be written.
    if (!content.isNull())
        o.insert("content", content);
    return o;
}

QByteArray todos(const QJsonArray& items, const QString& stamp)
{
    // Each list uses the same call id "t". The reader takes the list from the call itself and
    // needs no result for it.
    return call("TodoWrite", "t", {{"todos", items}}, stamp);
}

TEST(StatusReaderTodos, Flows)
{
    // Items are matched by their content from one call to the next. A kept row brings its id
    // along, and a new one gets its position as id: "b" stays "1" after moving to the front. Ids
    // can therefore repeat, as when "new" gets "0" at the front and the kept "a" still has "0". An
    // item without content is named by its position counted from 1, so the second is "Step 2".
    const struct {
        const char* name;
        QList<QByteArray> lines;
        QStringList titles;
        QList<RState> states;
        QStringList ids;
    } cases[] = {
        {"a list",
         {todos({todo("a", "completed"), todo("b", "in_progress"), todo("c", "pending")}, at(1))},
         {"a", "b", "c"},
         {RState::done, RState::working, RState::pending},
         {"0", "1", "2"}},
        {"an item without content",
         {todos({todo("a", "pending"), todo(QString(), "pending")}, at(1))},
         {"a", "Step 2"},
         {RState::pending, RState::pending},
         {"0", "1"}},
        {"an unknown status is to do", {todos({todo("a", "whatever")}, at(1))}, {"a"}, {RState::pending}, {"0"}},
        {"each call replaces the list",
         {todos({todo("a", "pending"), todo("b", "pending")}, at(1)), todos({todo("b", "completed")}, at(2))},
         {"b"},
         {RState::done},
         {"1"}},
        {"a renamed item is a new row",
         {todos({todo("a", "in_progress"), todo("b", "pending")}, at(1)),
          todos({todo("a", "in_progress"), todo("b renamed", "pending")}, at(2))},
         {"a", "b renamed"},
         {RState::working, RState::pending},
         {"0", "1"}},
        {"a kept row keeps its id beside a new one",
         {todos({todo("a", "pending")}, at(1)), todos({todo("new", "pending"), todo("a", "pending")}, at(2))},
         {"new", "a"},
         {RState::pending, RState::pending},
         {"0", "0"}},
        {"todos win over tasks",
         {call("TaskCreate", "c", {{"subject", "task"}}, at(1)) + created("c", "x", at(2)),
          todos({todo("todo", "pending")}, at(3))},
         {"todo"},
         {RState::pending},
         {"0"}},
        {"a list that is not a list of objects empties it",
         {todos({todo("a", "pending")}, at(1)), call("TodoWrite", "t", {{"todos", QJsonArray{"a"}}}, at(2))},
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript t;
        for (const QByteArray& l : c.lines)
            t.append(l);
        StatusReader reader(t.path);
        // One update reads every line of the case, so the rows show the state after the last call.
        reader.update();
        EXPECT_EQ(titles(reader.taskRows()), c.titles);
        EXPECT_EQ(states(reader.taskRows()), c.states);
        EXPECT_EQ(ids(reader.taskRows()), c.ids);
    }
}

TEST(StatusReaderTodos, AKeptItemKeepsItsFirstTimes)
{
    Transcript t;
    t.append(todos({todo("a", "in_progress")}, at(10)));
    t.append(todos({todo("a", "in_progress")}, at(20)));
    t.append(todos({todo("a", "completed")}, at(30)));
    t.append(todos({todo("a", "completed")}, at(40)));
    // The last call lists just "b", so "a" and its times are gone. Since "b" was never in
    // progress, its start is taken from the same line as its end.
    t.append(todos({todo("b", "completed")}, at(50)));
    StatusReader reader(t.path);
    reader.update();
    // Must hold before the reads by index below.
    ASSERT_EQ(reader.todos().size(), 1);
    EXPECT_EQ(reader.todos()[0].title, "b");
    EXPECT_EQ(reader.todos()[0].started, time(50)) << "done at once: started and ended together";
    EXPECT_EQ(reader.todos()[0].ended, time(50));

    // The same item without the later replacement, to see the times that a kept row holds on to.
    Transcript u;
    u.append(todos({todo("a", "in_progress")}, at(10)));
    u.append(todos({todo("a", "completed")}, at(30)));
    u.append(todos({todo("a", "completed")}, at(40)));
    StatusReader kept(u.path);
    kept.update();
    EXPECT_EQ(kept.todos()[0].started, time(10));
    // The completion at second 40 repeats a state the row already has, so the end from second 30
    // stays.
    EXPECT_EQ(kept.todos()[0].ended, time(30));
}

// --- The steps of a turn.

TEST(StatusReaderSteps, Flows)
{
    // Steps are matched to results by call id, and a result with an unknown id is ignored. A
    // prompt clears the steps and becomes the ask unless it is meta, belongs to a side chain or
    // begins with "<". The meta mark counts for prompts alone: a result that carries it still ends
    // its step. After a new prompt, a late result for an old step finds nothing and adds nothing.
    const struct {
        const char* name;
        QList<QByteArray> lines;
        QStringList titles;
        QList<RState> states;
        QString ask;
    } cases[] = {
        {"running", {call("Bash", "c1", {{"command", "make"}}, at(1))}, {"Run make"}, {RState::working}, ""},
        {"ended",
         {call("Bash", "c1", {{"command", "make"}}, at(1)), result("c1", false, at(2))},
         {"Run make"},
         {RState::done},
         ""},
        {"failed",
         {call("Bash", "c1", {{"command", "make"}}, at(1)), result("c1", true, at(2))},
         {"Run make"},
         {RState::failed},
         ""},
        {"a result marked meta still ends its step",
         {call("Bash", "c1", {{"command", "make"}}, at(1)), result("c1", false, at(2), {{"isMeta", true}})},
         {"Run make"},
         {RState::done},
         ""},
        {"a result for a call never seen",
         {call("Bash", "c1", {}, at(1)), result("zz", true, at(2))},
         {"Run a command"},
         {RState::working},
         ""},
        {"a new prompt begins a new turn",
         {prompt("one", at(0)), call("Read", "c1", {{"file_path", "/a/b/c.txt"}}, at(1)), prompt("two", at(2)),
          call("Grep", "c2", {{"pattern", "needle"}}, at(3))},
         {"Search for needle"},
         {RState::working},
         "two"},
        {"a result for a step the new turn cleared",
         {call("Bash", "c1", {}, at(1)), prompt("two", at(2)), result("c1", true, at(3))},
         {},
         {},
         "two"},
        {"a prompt that begins with < is not the user's",
         {prompt("one", at(0)), call("Bash", "c1", {}, at(1)), prompt("<command-name>/clear</command-name>", at(2))},
         {"Run a command"},
         {RState::working},
         "one"},
        {"a meta prompt",
         {prompt("one", at(0)), call("Bash", "c1", {}, at(1)), prompt("meta", at(2), {{"isMeta", true}})},
         {"Run a command"},
         {RState::working},
         "one"},
        {"a side-chain prompt",
         {prompt("one", at(0)), call("Bash", "c1", {}, at(1)), prompt("side", at(2), {{"isSidechain", true}})},
         {"Run a command"},
         {RState::working},
         "one"},
        {"a side-chain call",
         {assistant(QJsonArray{toolUse("Bash", "s")}, at(1), {{"isSidechain", true}})},
         {},
         {},
         ""},
        {"a prompt of blocks takes the first text",
         {prompt(QJsonArray{QJsonObject{{"type", "image"}}, QJsonObject{{"type", "text"}, {"text", "look"}},
                            QJsonObject{{"type", "text"}, {"text", "later"}}},
                 at(1))},
         {},
         {},
         "look"},
        {"several calls in one line, in order",
         {assistant(QJsonArray{QJsonObject{{"type", "text"}, {"text", "hm"}},
                               toolUse("Glob", "g", {{"pattern", "*.h"}}),
                               toolUse("Write", "w", {{"file_path", "/x/y.md"}})},
                    at(1))},
         {"Find *.h", "Write y.md"},
         {RState::working, RState::working},
         ""},
    };
    // Each case has its own file and reader, so the call ids used again and again, such as "c1",
    // can't meet across cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript t;
        for (const QByteArray& l : c.lines)
            t.append(l);
        StatusReader reader(t.path);
        reader.update();
        EXPECT_EQ(titles(reader.steps()), c.titles);
        EXPECT_EQ(states(reader.steps()), c.states);
        // An empty ask in the table means that no prompt of the user's was seen.
        EXPECT_EQ(reader.ask(), c.ask);
        // Other tools must not end up in the task list, the counterpart of the check that task
        // tools are not steps.
        EXPECT_TRUE(reader.taskRows().isEmpty());
    }
}

TEST(StatusReaderSteps, TimesAndTheAskCut)
{
    Transcript t;
    // 154 characters in all. The cut at 140 falls within the run of "a", so nothing of "tail" is
    // left.
    const QString long_ = QString(150, u'a') + "tail";
    t.append(prompt(long_, at(0)));
    t.append(call("Bash", "c1", {}, at(5)));
    t.append(result("c1", false, at(9)));
    t.append(call("Bash", "c2", {}, "2025-06-01T09:30:12Z")); // no fraction: no time
    StatusReader reader(t.path);
    reader.update();
    EXPECT_EQ(reader.ask(), QString(140, u'a'));
    ASSERT_EQ(reader.steps().size(), 2);
    // A step starts with the time of its call and ends with the time of its result.
    EXPECT_EQ(reader.steps()[0].started, time(5));
    EXPECT_EQ(reader.steps()[0].ended, time(9));
    EXPECT_FALSE(reader.steps()[1].started.has_value());
    // Without a start there is nothing to count from, so took() is empty even though a current
    // time is given.
    EXPECT_FALSE(reader.steps()[1].took(time(100)).has_value());
}

TEST(StatusReaderSteps, Labels)
{
    // A description that isn't empty wins over the tool's own wording, even one of blanks. Cuts
    // differ by tool: 60 characters of a command, 40 of a pattern, 50 of a web address. A path is
    // reduced to its last name, also with a slash at the end: "/a/b/" gives "b". A value that is
    // not text, such as the command 5, counts as missing.
    const struct {
        QString name;
        QJsonObject input;
        QString label;
    } cases[] = {
        {"Bash", {{"command", "ls -la"}, {"description", "List the files"}}, "List the files"},
        {"Read", {{"file_path", "/a/b/c.txt"}, {"description", "  "}}, "  "},
        {"Bash", {{"command", "ls"}, {"description", ""}}, "Run ls"},
        {"Bash", {{"command", QString(70, u'x')}}, "Run " + QString(60, u'x')},
        {"Bash", {{"command", 5}}, "Run a command"},
        {"Read", {{"file_path", "/a/b/c.txt"}}, "Read c.txt"},
        {"Read", {{"file_path", "/a/b/"}}, "Read b"},
        {"Read", {}, "Read "},
        {"Edit", {{"file_path", "src/main.cpp"}}, "Edit main.cpp"},
        {"MultiEdit", {{"file_path", "/x/y.h"}}, "Edit y.h"},
        {"Write", {{"file_path", "notes.md"}}, "Write notes.md"},
        {"Grep", {{"pattern", QString(45, u'p')}}, "Search for " + QString(40, u'p')},
        {"Grep", {}, "Search for "},
        {"Glob", {{"pattern", "**/*.cpp"}}, "Find **/*.cpp"},
        {"WebFetch",
         {{"url", "https://example.org/" + QString(40, u'u')}},
         "Read " + ("https://example.org/" + QString(40, u'u')).left(50)},
        {"WebFetch", {}, "Read a web page"},
        {"WebSearch", {{"query", "qt timers"}}, "Search the web: qt timers"},
        {"mcp__files__read_file", {}, "Read File"},
        {"mcp__", {}, "Mcp"},
        {"my_tool", {}, "My Tool"},
        {"TodoRead", {}, "Todoread"},
        {"Task", {{"description", "Explore the code"}, {"prompt", "..."}}, "Explore the code"},
    };
    // describe() is called on the class with a name and an input, so no reader or transcript is
    // needed here.
    for (const auto& c : cases)
        EXPECT_EQ(StatusReader::describe(c.name, c.input), c.label) << c.name.toStdString();
}

} // namespace
