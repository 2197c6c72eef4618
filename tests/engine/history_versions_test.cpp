// `history` and `session` over transcripts in the shapes each line of Claude Code versions writes
// (tests/fixtures/transcripts/versions: 1.0.x, 2.0.x and 2.1.x): summaries that title another
// file's session or none, the warm-ups and compaction summarizers Claude Code keeps beside a
// session, background tasks' notices in the user's place, stand-in and untimed replies, a
// session copied into a second project folder, and answers recorded with too few output tokens.
#include "history_home.h"
#include "support/files.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace enginetest;

namespace {

const QString shopA = QStringLiteral("1a000000-0000-4000-8000-00000000000a");   // 1.0.x
const QString shopB = QStringLiteral("1b000000-0000-4000-8000-00000000000b");   // 1.0.x, summaries at its top
const QString blogC = QStringLiteral("2c000000-0000-4000-8000-00000000000c");   // 2.0.x
const QString blogD = QStringLiteral("2d000000-0000-4000-8000-00000000000d");   // 2.0.74, under-recorded
const QString blogTask = QStringLiteral("agent-3a4b5c6d");                      // 2.0.x sub-agent
const QString gardenG = QStringLiteral("3a000000-0000-4000-8000-00000000000a"); // 2.1.x, compacted
const QString gardenH = QStringLiteral("3b000000-0000-4000-8000-00000000000b"); // 2.1.x, copied
const QString gardenTask = QStringLiteral("agent-a4d5e6f");                     // 2.1.x sub-agent

struct VersionsHome : HistoryHome {
    VersionsHome()
    {
        QFile::remove(shop());
        support::copyTree(support::fixture("/transcripts/versions"), projects());
    }
    QString at(const QString& folder, const QString& name) const
    {
        return projects() + "/" + folder + "/" + name + ".jsonl";
    }
};

QString dump(const QJsonArray& a) { return QString::fromUtf8(QJsonDocument(a).toJson()); }

} // namespace

TEST(HistoryVersions, ASummaryTitlesTheSessionItNamesInWhicheverFileItLies)
{
    VersionsHome h;
    const struct {
        QString id;
        const char* title;
    } cases[] = {
        {shopA, "Coupon field at checkout"}, // written at the top of B's file
        {shopB, "Why is the cart slow?"},    // its file's summaries are A's and a gone session's
        {blogC, "Launch post draft"},        // at the top of D's file
        {blogD, "RSS feed repair"},          // at the top of C's file
        {gardenG, "Raised beds layout"},     // between its own lines, of a record no longer its last
        {gardenH, "Spring seed order"},      // between G's lines
    };
    // Read afresh, then from the kept index.
    for (const char* round : {"cold", "kept"}) {
        const QJsonArray all = h.list({"history", "150"});
        for (const auto& c : cases)
            EXPECT_EQ(withId(all, c.id).value("title").toString(), c.title) << round << " " << qPrintable(c.id);
    }
    // A summary written later, into another transcript, of a session the index keeps unread.
    // C's last record, as D's summary names it.
    QFile d(h.at("-home-ann-blog", blogD));
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    const QJsonObject named = QJsonDocument::fromJson(d.readLine()).object();
    ASSERT_EQ(named.value("type").toString(), "summary");
    QFile g(h.at("-home-ann-garden", gardenG));
    ASSERT_TRUE(g.open(QIODevice::Append));
    g.write(lines::json(
        {{"type", "summary"}, {"summary", "Launch post, second draft"}, {"leafUuid", named.value("leafUuid")}}));
    g.close();
    const QJsonArray after = h.list({"history", "150"});
    EXPECT_EQ(withId(after, blogC).value("title").toString(), "Launch post, second draft") << dump(after).toStdString();
    EXPECT_EQ(withId(after, blogD).value("title").toString(), "RSS feed repair");
}

TEST(HistoryVersions, ClaudeCodesOwnHelperFilesAreNeitherListedNorCountedInTheLimit)
{
    VersionsHome h;
    // A warm-up whose records do not say they are a side task's: its file's name does.
    h.records("-home-ann-blog", "agent-77aa88bb",
              {promptRecord("Warmup", "w1", {}, 1), answerRecord("Ready to help.", "w2", "w1", 2)});
    // Newest first: no warm-up pair, no compaction summarizer, no "/clear"-only file, and the
    // copy in the second project folder once; the sub-agents' tasks are sessions Claude started.
    const QStringList real{gardenG, gardenTask, gardenH, blogD, blogTask, blogC, shopB, shopA};
    const QJsonArray all = h.list({"history", "150"});
    EXPECT_EQ(ids(all), real) << dump(all).toStdString();
    for (const QString& task : {blogTask, gardenTask}) {
        EXPECT_EQ(withId(all, task).value("byClaude"), QJsonValue(true)) << qPrintable(task);
        EXPECT_EQ(withId(all, task).value("prompts").toInteger(), 1) << qPrintable(task);
    }
    EXPECT_EQ(ids(h.list({"history", "4"})), real.first(4));
}

TEST(HistoryVersions, ABackgroundTasksNoticeIsNoPromptAndItsWorkStaysWithTheTurn)
{
    VersionsHome h;
    EXPECT_EQ(withId(h.list({"history", "150"}), gardenG).value("prompts").toInteger(), 2);
    const QJsonArray turns = h.list({"session", h.at("-home-ann-garden", gardenG)});
    ASSERT_EQ(turns.size(), 2) << dump(turns).toStdString();
    const QJsonObject first = turns.at(0).toObject();
    EXPECT_EQ(first.value("prompt").toString(), "Plan the raised beds");
    // The background command and the read of its output, in the turn that started them.
    EXPECT_EQ(first.value("tools").toInteger(), 2);
    EXPECT_EQ(first.value("out").toInteger(), 20 + 18 + 16 + 24);
    EXPECT_TRUE(first.value("answer").toString().endsWith("fit along the fence."))
        << first.value("answer").toString().toStdString();
    EXPECT_FALSE(first.contains("also"));
    EXPECT_EQ(turns.at(1).toObject().value("prompt").toString(), "Add a watering schedule");
}

TEST(HistoryVersions, ASessionsFiguresCountTheRepliesTheUsageReportCounts)
{
    VersionsHome h;
    const QJsonArray all = h.list({"history", "150"});
    // B's stand-in answer after an API error and its reply written without a time count nowhere.
    const QJsonObject b = withId(all, shopB);
    EXPECT_EQ(b.value("requests").toInteger(), 2);
    EXPECT_EQ(b.value("tokens").toObject().value("in").toInteger(), 10 + 13);
    EXPECT_EQ(b.value("tokens").toObject().value("out").toInteger(), 20 + 9);
    EXPECT_EQ(b.value("prompts").toInteger(), 3);
    // The copy of H in the second project folder is the same session, listed once.
    EXPECT_EQ(ids(all).count(gardenH), 1);
    EXPECT_TRUE(withId(all, gardenH).value("path").toString().contains("/-home-ann-garden/"));
    // Every listed session's input and output, with those of the helpers left out of the list
    // (the answered warm-up's 3 + 14, the summarizer's 30 + 7), is what the activity report counts once.
    qint64 listed = 0;
    for (const QJsonValue& v : all)
        listed += v["tokens"]["in"].toInteger() + v["tokens"]["out"].toInteger();
    const EngineResult stats = h.run({"stats", "all"});
    ASSERT_EQ(stats.code, 0) << stats.err.constData();
    EXPECT_EQ(listed + 17 + 37, QJsonDocument::fromJson(stats.out).object().value("tokens_once").toInteger());
}

TEST(HistoryVersions, ATurnSaysWhereItsRecordedOutputIsFarShortOfItsText)
{
    VersionsHome h;
    const struct {
        const char* name;
        QString path;
        qint64 out;      // the turn's recorded output, kept
        qint64 shortOut; // of the replies far short of their text; 0 for none
        qint64 chars;
    } cases[] = {
        // 2.0.74: 3 tokens for an answer of about eight thousand characters.
        {"2.0.74 answer", h.at("-home-ann-blog", blogD), 30 + 3, 3, 7899},
        // 2.1.39's compaction summarizer: 7 tokens for twelve thousand.
        {"2.1.39 summary", h.at("-home-ann-garden/" + gardenG + "/subagents", "agent-acompact-7f8e9d"), 7, 7, 11999},
        {"1.0.98 answers", h.at("-home-ann-shop", shopA), 40 + 25, 0, 0},
    };
    for (const auto& c : cases) {
        const QJsonArray turns = h.list({"session", c.path});
        ASSERT_FALSE(turns.isEmpty()) << c.name;
        const QJsonObject t = turns.at(0).toObject();
        EXPECT_EQ(t.value("out").toInteger(), c.out) << c.name;
        if (c.shortOut == 0) {
            EXPECT_FALSE(t.contains("outShort")) << c.name;
            continue;
        }
        EXPECT_EQ(t.value("outShort").toObject(),
                  (QJsonObject{{"replies", 1}, {"out", c.shortOut}, {"chars", c.chars}}))
            << c.name;
    }
}

namespace {
// The versions' transcripts brought into this week: each project's lines moved together so its
// newest lands a day ago, the 1.0.x project's eleven days ago, each file last written at its last
// line's time (or now, with `writtenNow`).
void bringIntoTheWeek(const VersionsHome& h, bool writtenNow)
{
    static const QRegularExpression stamp(QStringLiteral(R"re("timestamp":"([^"]+)")re"));
    const auto projectOf
        = [&](const QString& path) { return path.mid(h.projects().size() + 1).section(QLatin1Char('/'), 0, 0); };
    QHash<QString, QString> texts;
    QHash<QString, QDateTime> newest;
    QDirIterator files(h.projects(), {QStringLiteral("*.jsonl")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        texts.insert(path, text);
        QDateTime& top = newest[projectOf(path)];
        for (QRegularExpressionMatchIterator m = stamp.globalMatch(text); m.hasNext();)
            top = std::max(top, QDateTime::fromString(m.next().captured(1), Qt::ISODateWithMs));
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QString& path = it.key();
        const QString& text = it.value();
        const QString project = projectOf(path);
        const QDateTime anchor = now.addDays(project == QLatin1String("-home-ann-shop") ? -11 : -1);
        const qint64 step = newest.value(project).secsTo(anchor);
        QDateTime last;
        QString out;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator m = stamp.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch at = m.next();
            const QDateTime moved = QDateTime::fromString(at.captured(1), Qt::ISODateWithMs).addSecs(step).toUTC();
            ASSERT_TRUE(moved.isValid()) << qPrintable(at.captured(1));
            out += text.mid(from, at.capturedStart(1) - from) + moved.toString(Qt::ISODateWithMs);
            from = at.capturedEnd(1);
            last = std::max(last, moved);
        }
        out += text.mid(from);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(out.toUtf8());
        f.close();
        if (writtenNow || !last.isValid())
            continue;
        const qint64 ms = last.toMSecsSinceEpoch();
        const timespec times[2]
            = {{time_t(ms / 1000), long(ms % 1000) * 1'000'000}, {time_t(ms / 1000), long(ms % 1000) * 1'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
}
} // namespace

// The week's report leaves unread the transcripts last written before it, and that changes
// nothing it counts, in every version's shapes: the same figures as when every file reads as
// written now, and none of the project whose lines all lie before the week.
TEST(HistoryVersions, TheWeeksReportCountsTheSameWhetherOldTranscriptsAreReadOrNot)
{
    QJsonObject reports[2];
    for (const bool writtenNow : {false, true}) {
        VersionsHome h;
        bringIntoTheWeek(h, writtenNow);
        const EngineResult r = h.run({"usage", "7"});
        ASSERT_EQ(r.code, 0) << r.err.constData();
        reports[writtenNow] = QJsonDocument::fromJson(r.out).object();
    }
    const QJsonObject& skipping = reports[0];
    ASSERT_GT(skipping.value("total").toObject().value("input").toInteger(), 0) << "nothing in the week";
    for (const char* key : {"total", "requests_7d", "period_requests", "by_model", "by_source", "by_project"})
        EXPECT_EQ(skipping.value(QLatin1String(key)), reports[1].value(QLatin1String(key))) << key;
    const QJsonObject projects = skipping.value("by_project").toObject();
    EXPECT_TRUE(projects.contains("-home-ann-blog") && projects.contains("-home-ann-garden"))
        << "2.0.x and 2.1.x counted";
    EXPECT_FALSE(projects.contains("-home-ann-shop")) << "the shop's lines lie before the week";
}
