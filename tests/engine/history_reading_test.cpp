// How far `history` and `session` read a transcript: a line at the cap is passed over and said
// once, a long text is cut with a mark, a huge file is read to the cap and listed, marked and
// indexed from that part, a prompt nothing has answered yet is still waiting, and the index of
// many sessions loads again at the next listing.
#include "history_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace enginetest;

namespace {

// Rewrites the file with `bytes` of the same length and gives it back its modification time, so
// only a reader that looks past the index sees the change.
void replaceUnseen(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    ASSERT_EQ(qint64(st.st_size), bytes.size());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
}

QByteArray blogTranscript(const QString& prompt)
{
    return promptRecord(prompt, "a1", {}, 1) + answerRecord("Done.", "a2", "a1", 2);
}

} // namespace

TEST(HistoryReading, PassesOverALineAtTheCapAndSaysSoOnce)
{
    HistoryHome h;
    // A prompt record of 17 MiB, whole and well formed, between two ordinary turns.
    const QString huge(17 << 20, u'x');
    const QString path = h.records("-home-ann-blog", "aaaa-1",
                                   {promptRecord("First", "a1", {}, 1), answerRecord("One", "a2", "a1", 2),
                                    promptRecord(huge, "a3", "a2", 3), promptRecord("Last", "a4", "a3", 4),
                                    answerRecord("Two", "a5", "a4", 5)});
    QByteArray err;
    const QJsonObject s = withId(h.list({"history", "150"}, &err), "aaaa-1");
    EXPECT_EQ(s.value("prompts").toInteger(), 2);
    EXPECT_EQ(err.count("passed over"), 1) << err.constData();
    EXPECT_TRUE(err.contains(QFile::encodeName(path))) << err.constData();

    const QJsonArray turns = h.list({"session", path}, &err);
    ASSERT_EQ(turns.size(), 2);
    EXPECT_EQ(turns.at(1).toObject().value("prompt").toString(), "Last");
    EXPECT_EQ(err.count("passed over"), 1) << err.constData();
}

TEST(HistoryReading, CutsLongTextsWithAMark)
{
    HistoryHome h;
    const qsizetype kept = 256 * 1024;
    const QString prompt = QString(kept, u'p') + QString(1000, u'q');
    const QString answer = QString(kept + 24, u'a');
    const QString path = h.records("-home-ann-blog", "aaaa-1",
                                   {promptRecord(prompt, "a1", {}, 1), answerRecord(answer, "a2", "a1", 2)});
    const QJsonArray turns = h.list({"session", path});
    ASSERT_EQ(turns.size(), 1);
    const QString shownPrompt = turns.at(0).toObject().value("prompt").toString();
    EXPECT_EQ(shownPrompt, QString(kept, u'p') + "\n\n[Cut here: 1000 more characters are in the transcript.]");
    EXPECT_TRUE(turns.at(0).toObject().value("answer").toString().endsWith(
        "\n\n[Cut here: 24 more characters are in the transcript.]"));

    const QJsonObject s = withId(h.list({"history", "150"}), "aaaa-1");
    EXPECT_EQ(s.value("first").toString(), QString(2000, u'p') + "…");
}

TEST(HistoryReading, ReadsOnlyTheFirstPartOfAHugeTranscriptMarkedAndIndexed)
{
    HistoryHome h;
    const QString path = h.records("-home-ann-blog", "aaaa-1", {blogTranscript("Hello")});
    // Past its turns the file runs on to 300 MiB of zeros (a hole: nothing is written).
    ASSERT_TRUE(QFile::resize(path, 300LL << 20));
    QByteArray err;
    const QJsonObject s = withId(h.list({"history", "150"}, &err), "aaaa-1");
    ASSERT_FALSE(s.isEmpty());
    EXPECT_EQ(s.value("prompts").toInteger(), 1);
    EXPECT_EQ(s.value("cut"), QJsonValue(true));
    EXPECT_TRUE(err.contains("read only its first 256 MiB")) << err.constData();
    // Its own times stop where the reading did: the file's last write is its end.
    const QDateTime written = QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toUTC();
    EXPECT_EQ(QDateTime::fromString(s.value("end").toString(), Qt::ISODateWithMs).toSecsSinceEpoch(),
              written.toSecsSinceEpoch());

    // Indexed: the next listing takes its figures from the index, without reading it.
    const QJsonObject index = QJsonDocument::fromJson(EngineHome::read(h.dataHome() + "/cache/history-index.json"))
                                  .object()
                                  .value("files")
                                  .toObject();
    EXPECT_EQ(index.value(path).toObject().value("cut"), QJsonValue(true));
    EXPECT_EQ(withId(h.list({"history", "150"}), "aaaa-1"), s);

    const QJsonArray turns = h.list({"session", path}, &err);
    ASSERT_EQ(turns.size(), 1);
    EXPECT_TRUE(turns.at(0).toObject().value("answer").toString().startsWith(
        "Done.\n\n[The transcript is longer than 256 MiB"));
}

TEST(HistoryReading, APromptNothingHasAnsweredYetIsStillWaiting)
{
    HistoryHome h;
    const QByteArray asked = promptRecord("Earlier", "a1", {}, 1) + answerRecord("Yes", "a2", "a1", 2);
    const struct {
        const char* name;
        QByteArray last;
        bool working;
    } cases[] = {
        {"a prompt alone", promptRecord("Are you there?", "a3", "a2", 3), true},
        {"an answered prompt", promptRecord("Thanks", "a3", "a2", 3) + answerRecord("Sure", "a4", "a3", 4), false},
        {"an interruption", promptRecord("[Request interrupted by user]", "a3", "a2", 3), false},
        {"a command and its output",
         promptRecord("<command-name>/model</command-name>", "a3", "a2", 3)
             + promptRecord("<local-command-stdout>Set model to opus</local-command-stdout>", "a4", "a3", 4),
         false},
    };
    for (const auto& c : cases) {
        const QString path = h.records("-home-ann-blog", "aaaa-1", {asked, c.last});
        const QJsonArray turns = h.list({"session", path});
        ASSERT_EQ(turns.size(), 2) << c.name;
        EXPECT_EQ(turns.at(1).toObject().value("working").toBool(), c.working) << c.name;
        EXPECT_FALSE(turns.at(0).toObject().contains("working")) << c.name;
    }
}

TEST(HistoryReading, TheIndexOfManySessionsLoadsAgain)
{
    HistoryHome h;
    // 2100 sessions with first prompts of 2000 characters: an index of more than 4 MiB.
    const int count = 2100;
    for (int i = 0; i < count; ++i) {
        const QString prompt = QStringLiteral("%1 ").arg(i, 4, 10, QChar(u'0')) + QString(1995, u'w');
        h.records("-home-ann-blog", QStringLiteral("s%1").arg(i), {blogTranscript(prompt)});
    }
    const QJsonArray first = h.list({"history", "3000"});
    ASSERT_EQ(first.size(), count + 1);
    const QString index = h.dataHome() + "/cache/history-index.json";
    EXPECT_GT(QFileInfo(index).size(), 4 << 20);

    const QString changed = h.projects() + "/-home-ann-blog/s7.jsonl";
    QByteArray bytes = EngineHome::read(changed);
    bytes.replace("0007 ", "7777 ");
    replaceUnseen(changed, bytes);
    // The index answers for the file (its size and time are the same), so nothing is read.
    const QJsonArray again = h.list({"history", "3000"});
    EXPECT_EQ(withId(again, "s7"), withId(first, "s7"));
    EXPECT_EQ(again, first);
}

TEST(HistoryReading, AnIndexThatDoesNotLoadIsWrittenAfreshEvenWithNothingToRead)
{
    HistoryHome h;
    ASSERT_TRUE(QFile::remove(h.shop()));
    const QString index = h.dataHome() + "/cache/history-index.json";
    QDir().mkpath(QFileInfo(index).absolutePath());
    for (const QByteArray& bad : {QByteArray("{\"version\": 2, \"files\": ["), QByteArray(70 << 20, ' ')}) {
        ASSERT_TRUE(EngineHome::write(index, bad));
        QByteArray err;
        EXPECT_EQ(h.list({"history", "150"}, &err), QJsonArray());
        // Refused once, not at every listing.
        EXPECT_EQ(EngineHome::read(index), R"({"version":3,"files":{}})");
    }
}
