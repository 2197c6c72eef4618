// Following a run's events.jsonl by byte offset: after every change to the file the follower
// must hold exactly what a full read of its complete lines gives, read only what is new, wait
// for a partial last line, and start over when the file shrinks, is replaced or is rewritten.
#include "base/agents/run_events.h"
#include "base/agents/agent_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray toolUse(const QString& id, const QString& query)
{
    return QStringLiteral(
               R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"%1","name":"WebSearch","input":{"query":"%2"}}]}})")
               .arg(id, query)
               .toUtf8()
           + '\n';
}

QByteArray toolResult(const QString& id, const QString& text, bool error = false)
{
    return QStringLiteral(
               R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"%1","content":"%2","is_error":%3}]}})")
               .arg(id, text, error ? "true" : "false")
               .toUtf8()
           + '\n';
}

QByteArray delta(const QString& text)
{
    return QStringLiteral(R"({"type":"stream_event","event":{"delta":{"text":"%1"}}})").arg(text).toUtf8() + '\n';
}

struct Folder {
    QTemporaryDir tmp;
    QString dir() const { return tmp.path(); }
    QString file() const { return tmp.path() + "/events.jsonl"; }
    QByteArray bytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void append(const QByteArray& b) const
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write(b);
    }
    // Same file, new contents.
    void rewrite(const QByteArray& b) const
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    }
    // Another file put in its place.
    void replace(const QByteArray& b) const
    {
        const QString next = file() + ".new";
        agenttest::write(next, b);
        ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(file()).constData()), 0);
    }
    void remove() const { QFile::remove(file()); }
};

// What a full read gives: of the complete lines while the run works, of everything once ended.
QByteArray completeLines(const QByteArray& all, bool finished)
{
    if (finished)
        return all;
    const qsizetype nl = all.lastIndexOf('\n');
    return nl < 0 ? QByteArray() : all.left(nl + 1);
}

// Run::steps() and Run::log() over those bytes: nothing for a stream that is not UTF-8.
QStringList fullSteps(const QByteArray& bytes)
{
    return QByteArrayView(bytes).isValidUtf8() ? Run::stepsFrom(bytes) : QStringList();
}
QList<Run::LogEntry> fullLog(const QByteArray& bytes)
{
    return QByteArrayView(bytes).isValidUtf8() ? Run::logFrom(bytes) : QList<Run::LogEntry>();
}

enum class Op { append, rewrite, replace, remove };

struct Step {
    Op op;
    QByteArray bytes;
    bool finished = false;
    int restarts = 0; // the follower's restart count after this step
};

struct Case {
    const char* name;
    QList<Step> steps;
};

} // namespace

TEST(RunEvents, MatchesAFullReadAfterEveryChange)
{
    const QByteArray a = toolUse("t1", "alpha");
    const QByteArray b = toolUse("t2", "beta");
    const QByteArray c = toolUse("t3", "gamma");
    const QList<Case> cases{
        {"appending lines",
         {{Op::append, a}, {Op::append, delta("x") + toolResult("t1", "found")}, {Op::append, b}, {Op::append, ""}}},
        {"a line written in pieces",
         {{Op::append, a.left(20)}, {Op::append, a.mid(20, 30)}, {Op::append, a.mid(50)}, {Op::append, b.left(5)}}},
        {"a result lines after its call",
         {{Op::append, a + b}, {Op::append, delta("y").repeated(3)}, {Op::append, toolResult("t2", "late", true)}}},
        {"cut shorter", {{Op::append, a + b + c}, {Op::rewrite, a, false, 1}, {Op::append, c, false, 1}}},
        {"replaced by another file", {{Op::append, a + b}, {Op::replace, c + a, false, 1}, {Op::append, b, false, 1}}},
        {"rewritten to a longer text", {{Op::append, a}, {Op::rewrite, b + c + toolResult("t2", "again"), false, 1}}},
        {"removed and written again", {{Op::append, a}, {Op::remove, "", false, 1}, {Op::append, b, false, 1}}},
        {"a run that ends without a final newline", {{Op::append, a + b.chopped(1)}, {Op::append, "", true}}},
        {"a UTF-8 character split between writes",
         {{Op::append, toolUse("t1", QStringLiteral("caf\u00e9 \U0001F600")).left(95)},
          {Op::append, toolUse("t1", QStringLiteral("caf\u00e9 \U0001F600")).mid(95)}}},
        {"a line that is not UTF-8 spoils the stream", {{Op::append, a}, {Op::append, "\xff\xfe\n"}, {Op::append, b}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Folder f;
        RunEvents events(f.dir());
        for (qsizetype i = 0; i < k.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& s = k.steps[i];
            switch (s.op) {
            case Op::append:
                f.append(s.bytes);
                break;
            case Op::rewrite:
                f.rewrite(s.bytes);
                break;
            case Op::replace:
                f.replace(s.bytes);
                break;
            case Op::remove:
                f.remove();
                break;
            }
            const QStringList before = events.steps();
            const QList<::Run::LogEntry> beforeLog = events.log();
            const quint64 stepsVersion = events.stepsVersion();
            const quint64 logVersion = events.logVersion();
            const bool changed = events.update(s.finished);
            const QByteArray seen = completeLines(f.bytes(), s.finished);
            EXPECT_EQ(events.steps(), fullSteps(seen));
            EXPECT_EQ(events.log(), fullLog(seen));
            const bool differs = before != events.steps() || beforeLog != events.log();
            EXPECT_EQ(changed, differs);
            EXPECT_EQ(events.stepsVersion() != stepsVersion, before != events.steps());
            EXPECT_EQ(events.logVersion() != logVersion, beforeLog != events.log());
            EXPECT_EQ(events.restarts(), s.restarts);
            EXPECT_EQ(events.offset(), s.op == Op::remove ? 0 : f.bytes().size());
        }
    }
}

TEST(RunEvents, ReadsOnlyTheBytesAddedSinceTheLastUpdate)
{
    Folder f;
    const QByteArray first = toolUse("t1", "one") + delta("filler ").repeated(20) + toolUse("t2", "two");
    f.append(first);
    RunEvents events(f.dir());
    ASSERT_TRUE(events.update(false));
    ASSERT_EQ(events.steps(), (QStringList{"Searched: one", "Searched: two"}));

    // Spoil the first line in place (same size, same file, its last bytes untouched): a follower
    // that read from the start again would lose the first step.
    {
        QFile file(f.file());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(0);
        file.write(QByteArray(10, 'x'));
    }
    f.append(toolUse("t3", "three"));
    EXPECT_TRUE(events.update(false));
    EXPECT_EQ(events.steps(), (QStringList{"Searched: one", "Searched: two", "Searched: three"}));
    EXPECT_EQ(events.restarts(), 0);
    // Nothing new, nothing changes.
    EXPECT_FALSE(events.update(false));
}

TEST(RunEvents, AFinishedRunIsReadToItsEndAndReadOnWhenItGrows)
{
    Folder f;
    f.append(toolUse("t1", "one") + toolUse("t2", "two").chopped(1));
    RunEvents events(f.dir());
    events.update(false);
    EXPECT_EQ(events.steps(), QStringList{"Searched: one"}); // the partial line waits
    EXPECT_FALSE(events.complete());
    events.update(true);
    EXPECT_EQ(events.steps(), (QStringList{"Searched: one", "Searched: two"}));
    EXPECT_TRUE(events.complete());
    // Nothing new: only the file's stamp is looked at.
    const qint64 read = events.offset();
    EXPECT_FALSE(events.update(true));
    EXPECT_EQ(events.offset(), read);
    EXPECT_TRUE(events.complete());
    // A file that grows after that is read on from where it was, as a full read would give it.
    f.append("\n" + toolUse("t3", "three"));
    EXPECT_TRUE(events.update(true));
    EXPECT_EQ(events.steps(), fullSteps(f.bytes()));
    EXPECT_EQ(events.steps().size(), 3);
    EXPECT_TRUE(events.complete());
    EXPECT_EQ(events.restarts(), 0);
}

// An ended run whose file comes after the first look (written late, or its folder copied in),
// or is put in anew, is read then: no look at a run is kept for the life of the process.
TEST(RunEvents, AnEndedRunsFileThatAppearsOrIsReplacedLaterIsRead)
{
    Folder f;
    RunEvents events(f.dir());
    EXPECT_FALSE(events.update(true));
    EXPECT_TRUE(events.complete());
    EXPECT_TRUE(events.log().isEmpty());
    EXPECT_FALSE(events.update(true)) << "still no file";
    f.append(toolUse("t1", "one") + toolResult("t1", "found it"));
    EXPECT_TRUE(events.update(true));
    ASSERT_EQ(events.log().size(), 1);
    EXPECT_EQ(events.log().first().result, "found it");
    EXPECT_TRUE(events.complete());
    f.replace(toolUse("t2", "two"));
    EXPECT_TRUE(events.update(true));
    EXPECT_EQ(events.steps(), QStringList{"Searched: two"});
    f.remove();
    EXPECT_TRUE(events.update(true));
    EXPECT_TRUE(events.steps().isEmpty());
}

TEST(RunEvents, AMissingFileGivesNothingAndAFinishedOneIsNotWaitedFor)
{
    Folder f;
    RunEvents events(f.dir());
    EXPECT_FALSE(events.update(false));
    EXPECT_TRUE(events.steps().isEmpty());
    EXPECT_TRUE(events.log().isEmpty());
    EXPECT_FALSE(events.complete());
    f.append(toolUse("t1", "one"));
    EXPECT_TRUE(events.update(false));
    EXPECT_EQ(events.log().size(), 1);
    EXPECT_EQ(events.log().first().result, "(no answer)");
}

TEST(RunEvents, AHugeStreamIsFollowedLikeASmallOne)
{
    Folder f;
    // About 24 MB of text deltas with a tool call now and then, past the reader's chunk size.
    QByteArray body;
    const QByteArray filler = delta(QString(200, u'a')).repeated(1000);
    for (int i = 0; i < 100; ++i)
        body += filler + toolUse(QStringLiteral("t%1").arg(i), QStringLiteral("q%1").arg(i));
    f.append(body);
    RunEvents events(f.dir());
    // Taken a budget at a time, so no single update holds the window long.
    int updates = 0;
    do {
        events.update(false);
        ++updates;
    } while (events.behind());
    EXPECT_EQ(updates, (body.size() + RunEvents::defaultBudget - 1) / RunEvents::defaultBudget);
    EXPECT_EQ(events.steps().size(), 100);
    EXPECT_EQ(events.steps().last(), "Searched: q99");
    EXPECT_EQ(events.offset(), body.size());
    f.append(toolResult("t99", "done") + delta("tail").repeated(10));
    EXPECT_TRUE(events.update(false));
    EXPECT_EQ(events.log().last(), (::Run::LogEntry{"WebSearch: q99", "done", false}));
    EXPECT_EQ(events.offset(), f.bytes().size());
    EXPECT_EQ(events.restarts(), 0);
}

TEST(RunEvents, ViewsOfOneRunShareOneFollower)
{
    Folder f, g;
    const auto one = RunEvents::of(f.dir());
    EXPECT_EQ(RunEvents::of(f.dir()).get(), one.get());
    EXPECT_NE(RunEvents::of(g.dir()).get(), one.get());
}

TEST(RunEvents, ALongStreamIsTakenInPiecesOfTheBudget)
{
    Folder f;
    QByteArray body;
    for (int i = 0; i < 20; ++i)
        body += toolUse(QStringLiteral("t%1").arg(i), QStringLiteral("q%1").arg(i)) + delta("x")
                + toolResult(QStringLiteral("t%1").arg(i), "r");
    body += toolUse("last", "unterminated").chopped(1);
    f.append(body);
    for (const qint64 budget : {qint64(7), qint64(300), qint64(5000), body.size()}) {
        SCOPED_TRACE(budget);
        RunEvents events(f.dir());
        events.setBudget(budget);
        int updates = 0;
        do {
            events.update(true);
            ++updates;
            EXPECT_EQ(events.complete(), !events.behind());
        } while (events.behind() && updates < 100000);
        EXPECT_EQ(updates, (body.size() + budget - 1) / budget);
        EXPECT_EQ(events.steps(), fullSteps(body));
        EXPECT_EQ(events.log(), fullLog(body));
        EXPECT_EQ(events.steps().last(), "Searched: unterminated");
    }
}
