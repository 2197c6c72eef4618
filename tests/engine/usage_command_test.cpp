// `usage` and `limits`: the usage report made from the engine's own run records, its cached
// copy, and a limits check that owns up to having no reading.
#include "engine_home.h"
#include "support/synced_replacement.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

namespace {

// A run id is the day as yyyyMMdd, a hyphen and six digits of time, so 5 January 2026 with the
// default time gives "20260105-101500". Runs of one agent on one day need different times here, or
// the second would be written into the first one's folder.
QString runId(const QDate& day, const char* time = "101500") { return day.toString("yyyyMMdd") + "-" + time; }

// Lays out a run folder by hand, without starting the engine. An empty `meta` means a run still
// going: its status is "working" and it gets no meta.json. An empty `model` leaves the model file
// out. A failed ASSERT returns from this helper only, so the calling test goes on.
void addRun(EngineHome& h, const QString& agent, const QString& id, const QByteArray& meta,
            const QByteArray& model = {})
{
    const QString dir = h.runDir(agent, id);
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(h.write(dir + "/input.md", "Pull\n"));
    ASSERT_TRUE(h.write(dir + "/status", meta.isEmpty() ? "working\n" : "done\n"));
    if (!meta.isEmpty()) {
        ASSERT_TRUE(h.write(dir + "/meta.json", meta));
    }
    if (!model.isEmpty()) {
        ASSERT_TRUE(h.write(dir + "/model", model + "\n"));
    }
}

// Takes the counts in the same order as the expected token lists, so meta(10, 5, 0, 2) should come
// back as {10, 5, 0, 2}. Each arg() fills the lowest marker left, which is why the chain must
// follow the order %1 to %4.
QByteArray meta(int input, int output, int cacheWrite, int cacheRead)
{
    return QStringLiteral(R"({"total_cost_usd": 0.01, "usage": {"input_tokens": %1, "output_tokens": %2,
        "cache_creation_input_tokens": %3, "cache_read_input_tokens": %4}})")
        .arg(input)
        .arg(output)
        .arg(cacheWrite)
        .arg(cacheRead)
        .toUtf8();
}

// The token record as the usage window decodes it: exactly four whole numbers.
QList<qint64> tokens(const QJsonValue& v)
{
    // The checks are EXPECTs because gtest's ASSERTs cannot be used in a function that returns a
    // value. A malformed record is reported as a failure, and the list still comes back with four
    // entries.
    EXPECT_TRUE(v.isObject());
    const QJsonObject o = v.toObject();
    EXPECT_EQ(o.size(), 4);
    QList<qint64> out;
    // The list follows this order, not that of the object, which Qt sorts by key and would start
    // with cache_read.
    for (const char* key : {"input", "output", "cache_write", "cache_read"}) {
        const QJsonValue n = o.value(QLatin1String(key));
        // JSON has a single number type, so wholeness is tested by value: 7.0 passes, while 2.5
        // fails because its floor is 2.
        EXPECT_TRUE(n.isDouble() && n.toDouble() == std::floor(n.toDouble())) << key;
        out.append(n.toInteger());
    }
    return out;
}

QJsonObject report(const EngineResult& r)
{
    QJsonParseError error;
    // On unreadable output the document is null and object() gives an empty object, so later
    // checks fail one by one instead of crashing, with the raw output in the message.
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.constData();
    return doc.object();
}

// A breakdown as key -> token list.
QMap<QString, QList<qint64>> parts(const QJsonValue& v)
{
    // Every entry passes through tokens(), so the shape of each record in a breakdown is checked
    // as well. Comparing whole maps also catches rows that should not be there.
    QMap<QString, QList<qint64>> out;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), tokens(*it));
    return out;
}

} // namespace

TEST(UsageCommand, CountsTheEnginesOwnRunsByPeriod)
{
    EngineHome h;
    h.addAgent("mission-a", R"({"title": "A"})");
    h.addAgent("chat");
    // Read once, so that the run ids and the expected days are all counted from the same date.
    const QDate today = QDate::currentDate();
    addRun(h, "mission-a", runId(today, "000001"), meta(10, 5, 0, 2), "claude-sonnet-5-5");
    addRun(h, "chat", runId(today, "000002"), meta(100, 50, 7, 3)); // no model file
    addRun(h, "chat", runId(today, "000003"), {});                  // still working
    addRun(h, "chat", runId(today, "000004"), R"({"usage": {"input_tokens": 2.5, "output_tokens": -4,
        "cache_read_input_tokens": "9"}})",
           "claude-haiku-5-5"); // counts that are not counts
    // The older runs differ by powers of ten in their input count, so a wrong total shows which
    // run was wrongly counted or missed: 1000 and 20000 belong to the seven days, 300000 does not.
    addRun(h, "mission-a", runId(today.addDays(-3)), meta(1000, 0, 0, 0), "claude-sonnet-5-5");
    addRun(h, "mission-a", runId(today.addDays(-6)), meta(20000, 0, 0, 0), "claude-sonnet-5-5");
    addRun(h, "mission-a", runId(today.addDays(-7)), meta(300000, 0, 0, 0), "claude-sonnet-5-5"); // too old
    // The shelf of deleted missions and stray folders are not agents' runs.
    QDir().mkpath(h.dataHome() + "/agents/_trash/mission-old");
    // Shelved under a name with a slash, this run is dated today and would add 4000000 to the
    // input if the shelf were searched.
    addRun(h, "_trash/mission-old", runId(today), meta(4000000, 0, 0, 0));
    // A folder among the runs whose name is not a run id must be passed over without an error.
    QDir().mkpath(h.runDir("chat", "notes"));

    // Claude Code's key of a folder: every character but ASCII letters and digits as "-".
    const auto claudeKey = [](QString path) {
        // `path` is a copy, so changing it in place leaves the caller's string alone. The test
        // against 128 is needed because isLetterOrNumber() also accepts letters such as é, which
        // the key replaces.
        for (QChar& c : path)
            if (!(c.isLetterOrNumber() && c.unicode() < 128))
                c = u'-';
        return path;
    };
    const QString aKey = claudeKey(h.agentDir("mission-a"));
    const QString chatKey = claudeKey(h.agentDir("chat"));

    {
        const EngineResult r = h.run({"usage", "today"});
        ASSERT_EQ(r.code, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty());
        const QJsonObject o = report(r);
        EXPECT_EQ(o.value("days").toInteger(), 1);
        EXPECT_EQ(o.value("from").toString(), today.toString("yyyy-MM-dd"));
        EXPECT_EQ(o.value("period").toString(), "today");
        // Input is 10 + 100, output 5 + 50, cache writes 0 + 7 and cache reads 2 + 3. The working
        // run and the one with unusable counts add nothing.
        EXPECT_EQ(tokens(o.value("total")), (QList<qint64>{110, 55, 7, 5}));
        EXPECT_EQ(parts(o.value("by_day")),
                  (QMap<QString, QList<qint64>>{{today.toString("yyyy-MM-dd"), {110, 55, 7, 5}}}));
        EXPECT_EQ(parts(o.value("by_source")), (QMap<QString, QList<qint64>>{{"zephle", {110, 55, 7, 5}}}));
        // The finished run without a model file lands under "unknown". The run with counts of 2.5,
        // -4 and "9" keeps its row, with each of them taken as 0, while the working run has no row
        // at all.
        EXPECT_EQ(parts(o.value("by_model")), (QMap<QString, QList<qint64>>{{"claude-sonnet-5-5", {10, 5, 0, 2}},
                                                                            {"claude-haiku-5-5", {0, 0, 0, 0}},
                                                                            {"unknown", {100, 50, 7, 3}}}));
        // The two finished chat runs share one project row although their models differ: {100, 50,
        // 7, 3} plus four zeros.
        EXPECT_EQ(parts(o.value("by_project")),
                  (QMap<QString, QList<qint64>>{{aKey, {10, 5, 0, 2}}, {chatKey, {100, 50, 7, 3}}}));
        // The expected keys come from the lambda above, so this pins one of them to a literal: the
        // slashes around "agents" must have become hyphens.
        EXPECT_TRUE(aKey.contains("-agents-mission-a")) << aKey.toStdString();
        EXPECT_TRUE(o.value("ties_out").toBool());
        EXPECT_TRUE(o.value("ties_out").isBool());
        // Without Claude Code's folder nothing counts requests, and no limits were read: those
        // are left out, not made up.
        for (const char* absent : {"requests_24h", "requests_7d", "period_requests", "limits", "history"})
            EXPECT_FALSE(o.contains(absent)) << absent;
        // The same report, kept for the next opening of the usage window.
        EXPECT_EQ(h.read(h.dataHome() + "/usage/last-today.json"), r.out);
    }
    {
        const EngineResult r = h.run({"usage", "7"});
        ASSERT_EQ(r.code, 0) << r.err.constData();
        const QJsonObject o = report(r);
        EXPECT_EQ(o.value("days").toInteger(), 7);
        // The span counts today as one of its days, so seven days begin six days back, and the run
        // seven days back falls just outside.
        EXPECT_EQ(o.value("from").toString(), today.addDays(-6).toString("yyyy-MM-dd"));
        EXPECT_EQ(o.value("period").toString(), "7");
        // 20000 + 1000 from the older days and 110 from today make 21110.
        EXPECT_EQ(tokens(o.value("total")), (QList<qint64>{21110, 55, 7, 5}));
        const auto days = parts(o.value("by_day"));
        EXPECT_EQ(days.size(), 7); // every day of the span, empty ones too
        EXPECT_EQ(days.value(today.addDays(-3).toString("yyyy-MM-dd")), (QList<qint64>{1000, 0, 0, 0}));
        // value() gives an empty list for a missing key, which differs from four zeros, so this
        // also proves that the idle day is present.
        EXPECT_EQ(days.value(today.addDays(-1).toString("yyyy-MM-dd")), (QList<qint64>{0, 0, 0, 0}));
        EXPECT_FALSE(days.contains(today.addDays(-7).toString("yyyy-MM-dd")));
        EXPECT_TRUE(o.value("ties_out").toBool());
        EXPECT_EQ(h.read(h.dataHome() + "/usage/last-7.json"), r.out);
        // Each period keeps its own file.
        EXPECT_TRUE(QFileInfo::exists(h.dataHome() + "/usage/last-today.json"));
    }
}

TEST(UsageCommand, NothingToReportIsAnEmptyReport)
{
    EngineHome h;
    const EngineResult r = h.run({"usage", "today"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const QJsonObject o = report(r);
    EXPECT_EQ(tokens(o.value("total")), (QList<qint64>{0, 0, 0, 0}));
    // The one day of the period is listed even though no run fell on it.
    EXPECT_EQ(parts(o.value("by_day")).size(), 1);
    for (const char* key : {"by_source", "by_model", "by_project"}) {
        // toObject() turns a missing value into an empty object, so the type is checked first: the
        // key must be there and hold {}.
        EXPECT_TRUE(o.value(key).isObject()) << key;
        EXPECT_TRUE(o.value(key).toObject().isEmpty()) << key;
    }
    EXPECT_TRUE(o.value("ties_out").toBool());
    EXPECT_EQ(h.read(h.dataHome() + "/usage/last-today.json"), r.out);
}

TEST(UsageCommand, ARunTheEngineMadeIsCounted)
{
    EngineHome h;
    h.addAgent("scout");
    const EngineResult started = h.run({"run", "scout", "Hello"});
    ASSERT_EQ(started.code, 0) << started.err.constData();
    // The counts are asked for only once the run has ended, since a run still working adds nothing
    // to the report.
    ASSERT_EQ(h.waitForEnd("scout", started.runId()), "done");
    // The name is taken from the run's own record, so the test does not depend on which model is
    // the default.
    const QString model = QString::fromUtf8(h.read(h.runDir("scout", started.runId()) + "/model")).trimmed();
    ASSERT_FALSE(model.isEmpty());

    const QJsonObject o = report(h.run({"usage", "today"}));
    // The scripted agent reports 10 in, 5 out, 2 read from the cache.
    EXPECT_EQ(tokens(o.value("total")), (QList<qint64>{10, 5, 0, 2}));
    EXPECT_EQ(parts(o.value("by_model")).keys(), QStringList{model});
}

TEST(UsageCommand, TheSavedLimitReadingsGoWithTheReport)
{
    EngineHome h;
    QDir().mkpath(h.dataHome() + "/usage");
    // Only the first and the sixth line are readings. Between them stand text that is not JSON, a
    // percentage given as a string, an array and a blank line, and each must be skipped without
    // losing the readings around it.
    ASSERT_TRUE(h.write(h.dataHome() + "/usage/limits.jsonl",
                        "{\"at\": 1767500000, \"5-hour limit\": 10}\n"
                        "not json\n"
                        "{\"at\": 1767550000, \"5-hour limit\": \"high\"}\n"
                        "[1, 2]\n"
                        "\n"
                        "{\"at\": 1767600000.5, \"5-hour limit\": 23, \"Weekly \xc2\xb7 all models\": 41.6}\n"
                        "\n"));
    const EngineResult r = h.run({"usage", "7"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const QJsonObject o = report(r);

    const QJsonArray history = o.value("history").toArray();
    ASSERT_EQ(history.size(), 2); // the lines that are readings, oldest first
    EXPECT_EQ(history[0].toObject().value("at").toDouble(), 1767500000.0);
    EXPECT_EQ(history[1].toObject().value("5-hour limit").toDouble(), 23.0);

    const QJsonObject limits = o.value("limits").toObject();
    // The current limits come from the newest reading, fraction of a second included.
    EXPECT_EQ(limits.value("at").toDouble(), 1767600000.5);
    QMap<QString, qint64> windows;
    for (const QJsonValue& w : limits.value("windows").toArray()) {
        const QJsonObject window = w.toObject();
        // The saved readings hold no reset times, yet the field must still be a string.
        EXPECT_TRUE(window.value("resets").isString());
        // A window's percentage is a whole number (a reading's may not be).
        EXPECT_EQ(window.value("pct").toDouble(), double(window.value("pct").toInteger()));
        windows.insert(window.value("name").toString(), window.value("pct").toInteger());
    }
    // 41.6 is rounded to 42, where cutting it off would give 41. The whole map is compared, so the
    // reading's "at" must not turn up as a window.
    EXPECT_EQ(windows,
              (QMap<QString, qint64>{{"5-hour limit", 23}, {QString::fromUtf8("Weekly \xc2\xb7 all models"), 42}}));
}

TEST(UsageCommand, TheReportIsSyncedBeforeItsRenameAndItsFolderAfter)
{
    // The engine's atomic write, seen in its system calls under strace: the report's temporary is
    // synced by its descriptor before it takes the report's name, and the folder after, so a
    // report said written survives a power loss.
    const QString strace = QStandardPaths::findExecutable("strace");
    ASSERT_FALSE(strace.isEmpty()) << "scripts/setup installs strace";
    EngineHome h;
    h.addAgent("scout");
    addRun(h, "scout", runId(QDate::currentDate()), meta(100, 50, 10, 5));
    const QString calls = h.scratch("write-calls.txt");
    // Set before run(), so that the engine is started under strace. -f follows its child processes
    // and threads, and -o sends the trace to a file, which keeps the engine's own error output
    // free of it.
    h.runThrough(
        {strace, "-f", "-qq", "-o", calls, "-e", "trace=openat,rename,renameat,renameat2,fsync,fdatasync,close"});
    const EngineResult r = h.run({"usage", "7"});
    ASSERT_EQ(r.code, 0) << r.err.constData();

    const QString folder = h.dataHome() + "/usage", target = folder + "/last-7.json";
    const support::SyncedReplacement written = support::syncedReplacement(h.read(calls), target, folder);
    ASSERT_TRUE(written.renamed) << h.read(calls).right(4000).constData();
    // The temporary stands beside the report, in the same folder, so the rename stays within one
    // file system and can replace the report in one step.
    ASSERT_TRUE(written.temp.startsWith(target + ".tmp-")) << qPrintable(written.temp);
    EXPECT_TRUE(written.fileSynced) << "the report is on the disk before its name changes";
    EXPECT_TRUE(written.folderSynced) << "the folder holding the new name is synced after the rename";
    EXPECT_EQ(tokens(report(r).value("total")), (QList<qint64>{100, 50, 10, 5}));
}

TEST(UsageCommand, RefusesPeriodsAndArgumentsItDoesNotKnow)
{
    const QList<QStringList> cases
        = {{"usage"}, {"usage", "30"}, {"usage", "all"}, {"usage", "today", "extra"}, {"usage", "7", "--model", "x"}};
    // Each case has a fresh home, so the missing usage folder at the end shows that this very call
    // was refused before anything was written.
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EngineHome h;
        const EngineResult r = h.run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("zephle: ")) << r.err.constData();
        EXPECT_FALSE(QFileInfo::exists(h.dataHome() + "/usage"));
    }
}

TEST(LimitsCommand, TakesAReadingThroughAShortSessionAndTheNextUsageCarriesIt)
{
    EngineHome h;
    h.useScript("limits");
    // Together with the clock read after the run, this brackets the time the reading may carry, so
    // no exact moment has to be guessed.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const EngineResult r = h.run({"limits"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty());
    // The session: asked for /usage, with no tools, in a folder of its own.
    EXPECT_TRUE(h.claudeStdin().contains("\"text\":\"/usage\"")) << h.claudeStdin().constData();
    EXPECT_EQ(optionValue(h.claudeArgs(), "--tools"), "");
    EXPECT_TRUE(h.claudeCwd().endsWith("/usage/limits-check")) << qPrintable(h.claudeCwd());

    const QList<QByteArray> lines = h.read(h.dataHome() + "/usage/limits.jsonl").split('\n');
    // Splitting one line that ends in a newline gives two parts, the second empty. A missing
    // newline would give one part, and a later reading would then join this line.
    ASSERT_EQ(lines.size(), 2) << "one line, ended";
    const QJsonObject saved = QJsonDocument::fromJson(lines.first()).object();
    EXPECT_GE(saved.value("at").toDouble(), double(before));
    EXPECT_LE(saved.value("at").toDouble(), double(QDateTime::currentSecsSinceEpoch()));
    const QString allModels = QString::fromUtf8("Weekly \xc2\xb7 all models");
    const QString fable = QString::fromUtf8("Weekly \xc2\xb7 Fable");
    // "at" is copied from the saved line because its range was checked just above. The rest must
    // match exactly, so no reset times or notes may be in this file.
    EXPECT_EQ(saved, (QJsonObject{{"at", saved.value("at")}, {"5-hour limit", 23}, {allModels, 9}, {fable, 0}}));

    const QJsonObject o = report(h.run({"usage", "today"}));
    const QJsonObject limits = o.value("limits").toObject();
    EXPECT_EQ(limits.value("at"), saved.value("at"));
    // The reset times are absent from the saved line, so a later process can report them only if
    // the limits run kept them elsewhere. A window without one gets an empty string.
    EXPECT_EQ(limits.value("windows").toArray(),
              (QJsonArray{QJsonObject{{"name", "5-hour limit"}, {"pct", 23}, {"resets", "2:59pm (Europe/Berlin)"}},
                          QJsonObject{{"name", allModels}, {"pct", 9}, {"resets", "Dec 18, 9:59am (Europe/Berlin)"}},
                          QJsonObject{{"name", fable}, {"pct", 0}, {"resets", ""}}}));
    EXPECT_EQ(limits.value("notes").toArray(), (QJsonArray{QString::fromUtf8("Last 24h \xc2\xb7 1,234 requests"),
                                                           QString::fromUtf8("  Claude Code \xc2\xb7 1,000"),
                                                           QString::fromUtf8("Last 7d \xc2\xb7 5,678 requests")}));
    EXPECT_EQ(o.value("history").toArray(), QJsonArray{saved});

    // A second reading is appended after the first.
    ASSERT_EQ(h.run({"limits"}).code, 0);
    EXPECT_EQ(h.read(h.dataHome() + "/usage/limits.jsonl").count('\n'), 2);
    EXPECT_EQ(report(h.run({"usage", "today"})).value("history").toArray().size(), 2);
}

TEST(LimitsCommand, WithoutAReadingItSaysWhyOnceAndRecordsNothing)
{
    // A null `reason` leaves the wording open, and only the prefix and the single line are
    // checked.
    struct Case {
        const char* script; // nullptr: no claude at all
        const char* reason;
    } cases[] = {
        {nullptr, "claude not found"},
        {"auth_error", "authentication_failed: Invalid API key \xc2\xb7 Please run /login"},
        {"default", "/usage showed no limits"},
        {"crash", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "no claude");
        EngineHome h;
        if (c.script)
            h.useScript(c.script);
        else
            h.removeFake();
        const EngineResult r = h.run({"limits"});
        // A failed reading exits with 1, apart from the 2 given for arguments that are not
        // understood, as in the last check of this test.
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("zephle: no limits reading: ")) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        if (c.reason) {
            EXPECT_EQ(r.err, QByteArray("zephle: no limits reading: ") + c.reason + "\n");
        }
        EXPECT_FALSE(QFileInfo::exists(h.dataHome() + "/usage/limits.jsonl"));
        // A usage run after it, as the schedule clock makes, still reports, without limits.
        const EngineResult usage = h.run({"usage", "today"});
        EXPECT_EQ(usage.code, 0);
        EXPECT_FALSE(report(usage).contains("limits"));
    }
    EngineHome h;
    const EngineResult extra = h.run({"limits", "now"});
    EXPECT_EQ(extra.code, 2);
    EXPECT_TRUE(extra.err.startsWith("zephle: "));
}
