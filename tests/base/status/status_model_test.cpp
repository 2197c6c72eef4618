// The live status model on a manual clock and scheduler, with the first read handed to the test
// instead of a worker thread: what is published from a reader, the 300-second quiet rule, the
// one-second timer and its end, and a session chosen while the previous first read is out.
#include "base/status/status_model.h"
#include "support/status_rig.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using MState = StatusRow::State;
using namespace lines;

// Stands in for the newest line's time in the case where the reader has none.
const QDateTime modelT0 = QDateTime::fromString(at(0), Qt::ISODateWithMs);

using ModelRig = support::StatusRig;

QStringList modelTitles(const QList<StatusRow>& rows)
{
    QStringList out;
    for (const StatusRow& r : rows)
        out << r.title;
    return out;
}

// Writes n Bash calls with no results, so every step stays working. The number of a step is also
// its second: steps(2, 50) gives step50 at second 50 and step51 at second 51.
QByteArray steps(int n, int from = 1)
{
    QByteArray out;
    for (int i = from; i < from + n; ++i)
        out += call("Bash", QString("c%1").arg(i), {{"command", QString("step%1").arg(i)}}, at(i));
    return out;
}

// The titles that steps() leads to, with both ends included. "Run " is what the reader puts before
// a Bash command that has no description.
QStringList stepTitles(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString("Run step%1").arg(i);
    return out;
}

TEST(StatusModelPublish, TheNewestStepsAndWholeTaskLists)
{
    // Each task needs its call and the result of that call, since the reader adds the row only at
    // the result.
    QByteArray twenty;
    for (int i = 1; i <= 20; ++i)
        twenty += call("TaskCreate", QString("c%1").arg(i), {{"subject", QString("task %1").arg(i)}}, at(i))
                  + result(QString("c%1").arg(i), false, at(i));
    QStringList twentyTitles;
    for (int i = 1; i <= 20; ++i)
        twentyTitles << QString("task %1").arg(i);
    // Steps are cut to the newest 12 and the rest are counted: 15 steps show 4 to 15 with 3
    // earlier, and 13 show 2 to 13 with 1. A task list is shown whole, and the 15 steps beside it
    // neither appear nor count as earlier.
    const struct {
        const char* name;
        QByteArray transcript;
        bool tasks;
        QStringList rows;
        int earlier;
    } cases[] = {
        {"15 steps", prompt("go", at(0)) + steps(15), false, stepTitles(4, 15), 3},
        {"12 steps", prompt("go", at(0)) + steps(12), false, stepTitles(1, 12), 0},
        {"13 steps", steps(13), false, stepTitles(2, 13), 1},
        {"no steps", prompt("go", at(0)), false, {}, 0},
        {"a task list of 20", twenty + steps(15, 30), true, twentyTitles, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript t;
        t.append(c.transcript);
        StatusReader reader(t.path);
        reader.update();
        // A fresh model for each case, so no rows or counts are left over from the one before.
        ModelRig rig;
        rig.model.publish(reader);
        EXPECT_EQ(rig.model.tasks(), c.tasks);
        EXPECT_EQ(modelTitles(rig.model.rows()), c.rows);
        EXPECT_EQ(rig.model.earlier(), c.earlier);
    }
}

TEST(StatusModelPublish, RunningRowsOfAQuietTranscriptAreStopped)
{
    // The limit is strict: a row is stopped after more than 300 s, not at 300 s. In the second
    // case the result "zz" matches no call, so it only moves the newest time to second 30. In the
    // last case neither stamp is usable, so there is no time to measure from and even a full day
    // stops nothing.
    const struct {
        const char* name;
        QByteArray transcript;
        qint64 sinceLastMs;
        QList<MState> states;
    } cases[] = {
        {"301 s after the last line",
         call("Bash", "a", {}, at(10)) + call("Bash", "b", {}, at(20)) + result("b", false, at(30)),
         301'000,
         {MState::stopped, MState::done}},
        {"exactly 300 s", call("Bash", "a", {}, at(10)) + result("zz", false, at(30)), 300'000, {MState::working}},
        {"no time stamps at all",
         call("Bash", "a", {}, "") + call("Bash", "b", {}, "2025-06-01T09:30:00Z"),
         86'400'000,
         {MState::working, MState::working}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript t;
        t.append(c.transcript);
        StatusReader reader(t.path);
        reader.update();
        ModelRig rig;
        // The clock is set relative to the newest line, not to the start of the step. In the first
        // case that is 30 s + 301 s after the base time.
        rig.clock.set((reader.lastAt() ? *reader.lastAt() : modelT0).toMSecsSinceEpoch() + c.sinceLastMs);
        rig.model.publish(reader);
        QList<MState> shown;
        for (const StatusRow& r : rig.model.rows())
            shown << r.state;
        EXPECT_EQ(shown, c.states);
        for (const StatusRow& r : rig.model.rows())
            if (r.state == MState::stopped) {
                EXPECT_EQ(r.ended, reader.lastAt()) << "a stopped row ends at the newest line";
            }
        // publish() marks the rows it shows and leaves the reader's rows as they are. Were the
        // reader's row changed too, a later line could not bring the step back to working.
        EXPECT_EQ(reader.steps().first().state, MState::working) << "the reader's own row still runs";
    }
}

// A todo list of one running item, written at 09:30:05.
QByteArray todosLine()
{
    return call("TodoWrite", "t", {{"todos", QJsonArray{QJsonObject{{"content", "build"}, {"status", "in_progress"}}}}},
                at(5));
}

TEST(StatusModelPublish, AStoppedTaskRunsAgainWhenANewerLineComes)
{
    Transcript t;
    t.append(todosLine());
    StatusReader reader(t.path);
    reader.update();
    ModelRig rig;
    // 400 s after the only line, which is past the quiet limit.
    rig.clock.set(QDateTime::fromString(at(5), Qt::ISODateWithMs).toMSecsSinceEpoch() + 400'000);
    rig.model.publish(reader);
    ASSERT_EQ(rig.model.rows().size(), 1);
    EXPECT_EQ(rig.model.rows()[0].state, MState::stopped);
    // The line's text begins with "<", so it is no ask and starts no new turn. All it brings is a
    // time equal to the clock's, which takes the quiet time back to 0.
    t.append(prompt("<meta>", QDateTime::fromMSecsSinceEpoch(rig.clock.nowMs()).toUTC().toString(Qt::ISODateWithMs)));
    reader.update();
    rig.model.publish(reader);
    EXPECT_EQ(rig.model.rows()[0].state, MState::working);
    // The end set while the row was stopped must go as well, or the running time would stand
    // still.
    EXPECT_FALSE(rig.model.rows()[0].ended.has_value());
}

TEST(StatusModelWatch, FirstReadThenEverySecond)
{
    Transcript t;
    t.append(prompt("do it", at(0)) + steps(2));
    ModelRig rig;
    int changes = 0;
    QObject::connect(&rig.model, &StatusModel::changed, [&] { ++changes; });
    // watch() sets the session and starts the timer at once, but the rig holds the first read back
    // until finishFirstRead(), so ready() stays false until then.
    rig.model.watch({"s", "Session", t.path, ""});
    EXPECT_EQ(rig.model.session()->title, "Session");
    EXPECT_TRUE(rig.model.following());
    EXPECT_FALSE(rig.model.ready());
    rig.second();
    EXPECT_EQ(rig.model.tick(), 0u) << "the timer leaves the reader alone until its first read is in";
    EXPECT_TRUE(rig.model.rows().isEmpty());

    rig.finishFirstRead();
    EXPECT_TRUE(rig.model.ready());
    EXPECT_EQ(rig.model.ask(), "do it");
    EXPECT_EQ(modelTitles(rig.model.rows()), stepTitles(1, 2));

    // Nothing new: only the tick moves.
    const QList<StatusRow> before = rig.model.rows();
    // A second without complete lines raises the tick and publishes nothing.
    rig.second();
    EXPECT_EQ(rig.model.tick(), 1u);
    EXPECT_EQ(rig.model.rows(), before);
    // Part of a line: still nothing to publish.
    const QByteArray next = call("Bash", "c3", {{"command", "step3"}}, at(3));
    // These 20 bytes hold no line feed, so the reader keeps them and update() reports no lines.
    t.append(next.left(20));
    rig.second();
    EXPECT_EQ(rig.model.tick(), 2u);
    EXPECT_EQ(rig.model.rows(), before);
    // The line completes: published, the tick stays.
    t.append(next.mid(20));
    // Counted from zero here, so that the check below covers this second alone: one publish gives
    // one signal.
    changes = 0;
    rig.second();
    EXPECT_EQ(rig.model.tick(), 2u);
    EXPECT_EQ(modelTitles(rig.model.rows()), stepTitles(1, 3));
    EXPECT_EQ(changes, 1);
}

TEST(StatusModelWatch, AQuietTranscriptStopsOnlyAtAPublish)
{
    Transcript t;
    t.append(steps(1));
    ModelRig rig;
    rig.model.watch({"s", "S", t.path, ""});
    rig.finishFirstRead();
    ASSERT_EQ(rig.model.rows().size(), 1);
    // Runs 400 one-second timer calls, none of which finds a new line.
    rig.scheduler.advance(400'000);
    EXPECT_EQ(rig.model.tick(), 400u);
    EXPECT_EQ(rig.model.rows()[0].state, MState::working) << "waiting alone publishes nothing";
    // A line of no use still counts as a read with complete lines, so it publishes.
    t.append("{}\n");
    rig.second();
    // The "{}" line has no time, so the quiet time still counts from the step at second 1.
    EXPECT_EQ(rig.model.rows()[0].state, MState::stopped);
}

TEST(StatusModelWatch, AMissingTranscriptIsReadOnceItExists)
{
    Transcript t;
    ModelRig rig;
    rig.model.watch({"s", "S", t.path, ""});
    // A first read that finds no file still counts as finished, and the timer goes on to look for
    // the file each second.
    rig.finishFirstRead();
    EXPECT_TRUE(rig.model.rows().isEmpty());
    EXPECT_TRUE(rig.model.ask().isEmpty());
    rig.second();
    rig.second();
    EXPECT_EQ(rig.model.tick(), 2u);
    t.append(prompt("now", at(1)) + steps(1));
    rig.second();
    EXPECT_EQ(rig.model.ask(), "now");
    EXPECT_EQ(rig.model.rows().size(), 1);
}

TEST(StatusModelWatch, AnotherSessionChosenDuringTheFirstReadShowsOnlyItsOwnRows)
{
    // The two transcripts share no step numbers, so a row from the wrong one would show in the
    // titles.
    Transcript a, b;
    a.append(prompt("ask of a", at(0)) + steps(5));
    b.append(prompt("ask of b", at(0)) + steps(2, 50));
    ModelRig rig;
    rig.model.watch({"a", "A", a.path, ""});
    // The second watch() replaces the session and its timer, but the read for the first is already
    // out and will still come back. Its outcome must be dropped then, or the rows of a would show
    // under b.
    rig.model.watch({"b", "B", b.path, ""});
    EXPECT_EQ(rig.scheduler.pending(), 1u) << "one timer";
    rig.finishFirstRead(); // a's, late
    EXPECT_FALSE(rig.model.ready());
    EXPECT_TRUE(rig.model.rows().isEmpty());
    rig.finishFirstRead(); // b's
    EXPECT_EQ(rig.model.ask(), "ask of b");
    EXPECT_EQ(modelTitles(rig.model.rows()), stepTitles(50, 51));
    EXPECT_EQ(rig.model.session()->id, "b");
}

TEST(StatusModelWatch, TheTimerEnds)
{
    Transcript t;
    t.append(steps(1));
    ModelRig rig;
    rig.model.watch({"s", "S", t.path, ""});
    rig.finishFirstRead();
    rig.second();
    ASSERT_EQ(rig.model.tick(), 1u);
    rig.model.stop();
    EXPECT_FALSE(rig.model.following());
    EXPECT_EQ(rig.scheduler.pending(), 0u);
    // A new line is there to be read, so unchanged rows prove that nothing reads any more.
    t.append(steps(1, 2));
    rig.scheduler.advance(10'000);
    EXPECT_EQ(rig.model.tick(), 1u);
    EXPECT_EQ(rig.model.rows().size(), 1) << "what was shown stays";

    // Watching again starts a new timer; the model's end ends it.
    {
        // This model shares the rig's scheduler, so pending() counts its timer. The block ends its
        // life with the first read still out and without a call to stop().
        StatusModel other(rig.deps());
        other.watch({"s", "S", t.path, ""});
        EXPECT_EQ(rig.scheduler.pending(), 1u);
    }
    // A timer left behind would call into a model that no longer exists.
    EXPECT_EQ(rig.scheduler.pending(), 0u);
}

} // namespace
