// `decide`: the user's answers to a meeting's decisions go into the memory of the agents each
// decision names, and the command prints whose memory it wrote.
#include "engine_home.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// The id is also the name of the run's folder. It stands before meeting() because it is the
// default for that function's last parameter.
const QString kBoard = "20260301-093000";

// A meeting of the assistant whose notes put three decisions to the user.
void meeting(EngineHome& h, const QByteArray& notes, const QByteArray& status = "done",
             const QByteArray& kind = "board", const QString& id = kBoard)
{
    // Builds the run by hand under the agent "chat": kind, status and input are always written,
    // each in its own file.
    const QString dir = h.runDir("chat", id);
    QDir().mkpath(dir);
    h.write(dir + "/kind", kind);
    h.write(dir + "/status", status);
    h.write(dir + "/input.md", "Team meeting");
    // With empty notes no result.md is made at all, which is how the cases of a meeting without
    // notes are set up.
    if (!notes.isEmpty())
        h.write(dir + "/result.md", notes);
}

// Each decision is written differently: a bold number in a bullet, a number with a colon, and a
// number inside a numbered list. The agents are named by title in any letter case (D1, D3) or by
// role (D2, the Editor). The repeated D1 names Other, so a memory file for mission-other would
// show that it was counted.
const QByteArray kNotes = "# Team meeting\n\n"
                          "Price watch found two deals; Tech news is quiet.\n\n"
                          "## Decisions\n"
                          "- **D1** Check prices daily instead of weekly (price watch)\n"
                          "D2: Drop the Hacker News source, says the Editor\n"
                          "3. D3 Merge Price watch and Tech news into one brief\n"
                          "D1 A repeated number is not a second decision (Other)\n";

void leads(EngineHome& h)
{
    h.addAgent("mission-prices", R"({"title": "Price watch"})");
    h.addAgent("mission-news", R"({"title": "Tech news", "role": "Editor"})");
    h.addAgent("mission-other", R"({"title": "Other"})");
    h.addAgent("chat", {}, R"({"hidden": true})");
}

// Leaves out empty lines, so the comparisons do not depend on how the file ends.
QStringList lines(const QByteArray& text) { return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts); }

} // namespace

TEST(DecideCommand, WritesEachAnswerToTheAgentsItsDecisionNames)
{
    EngineHome h;
    leads(h);
    meeting(h, kNotes);
    // Ends without a line break, so the test also shows that the first new line does not run on
    // from the old text.
    h.write(h.agentDir("mission-prices") + "/memory.md", "Old note");
    // Answers may be parted by a comma, a semicolon or a full stop, the letter may be small, and
    // an answer may be several words. D9 belongs to no decision and is passed over without
    // spoiling the others.
    const EngineResult r = h.run({"decide", kBoard, "D1 yes, d2 wait until October; D3: no. D9 maybe"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty());
    const QJsonDocument out = QJsonDocument::fromJson(r.out);
    ASSERT_TRUE(out.isObject()) << r.out.constData();
    // The agents are listed sorted and once each, although mission-prices receives two answers.
    EXPECT_EQ(out.object(), (QJsonObject{{"wrote", QJsonArray{"mission-news", "mission-prices"}}}));
    EXPECT_TRUE(r.out.endsWith('\n'));

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // A line is made of the day, the decision without its bullet, bold marks or list number, a
    // colon and the answer. D3 names two agents, so the same line goes into both memories.
    EXPECT_EQ(lines(h.read(h.agentDir("mission-prices") + "/memory.md")),
              (QStringList{"Old note", today + " D1 Check prices daily instead of weekly (price watch): yes",
                           today + " D3 Merge Price watch and Tech news into one brief: no"}));
    EXPECT_EQ(lines(h.read(h.agentDir("mission-news") + "/memory.md")),
              (QStringList{today + " D2: Drop the Hacker News source, says the Editor: wait until October",
                           today + " D3 Merge Price watch and Tech news into one brief: no"}));
    EXPECT_FALSE(QFileInfo::exists(h.agentDir("mission-other") + "/memory.md")) << "named by no decision answered";
}

TEST(DecideCommand, AnswersThatMatchNoDecisionWriteNothing)
{
    EngineHome h;
    leads(h);
    meeting(h, kNotes);
    const EngineResult r = h.run({"decide", kBoard, "D7 yes"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    // A well-formed answer that meets no decision is not an error: the code is 0 and the list is
    // there but empty.
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object(), (QJsonObject{{"wrote", QJsonArray{}}}));
    for (const char* a : {"mission-prices", "mission-news", "mission-other"})
        EXPECT_FALSE(QFileInfo::exists(h.agentDir(a) + "/memory.md")) << a;
}

TEST(DecideCommand, Refusals)
{
    EngineHome h;
    leads(h);
    meeting(h, kNotes);
    // Three runs that exist but cannot be decided: an ordinary chat with an answer, a meeting
    // still working and a meeting that failed, the last two without notes.
    meeting(h, "An answer.", "done", "chat", "20260301-080000");
    meeting(h, {}, "working", "board", "20260301-100000");
    meeting(h, {}, "error", "board", "20260301-110000");
    const struct {
        QStringList args;
        // 1 when the arguments have the right shape but the request is refused, 2 when there are
        // too few or too many of them.
        int code;
        // An id with path parts, an unknown id and the id of a chat all get the same "no meeting"
        // reason.
        QByteArray reason; // empty: any one line
    } cases[] = {
        {{"decide", "../chat/runs", "D1 yes"}, 1, "zephle: no meeting ../chat/runs\n"},
        {{"decide", "20000101-000000", "D1 yes"}, 1, "zephle: no meeting 20000101-000000\n"},
        {{"decide", "20260301-080000", "D1 yes"}, 1, "zephle: no meeting 20260301-080000\n"},
        {{"decide", "20260301-100000", "D1 yes"}, 1, "zephle: the meeting 20260301-100000 has no notes yet\n"},
        {{"decide", "20260301-110000", "D1 yes"}, 1, "zephle: the meeting 20260301-110000 has no notes yet\n"},
        // The text is taken by position, even when it looks like an option.
        {{"decide", kBoard, "--model"}, 1, {}},
        {{"decide", kBoard, "yes to all"}, 1, {}},
        {{"decide", kBoard, "D1 yes", "--model", "x"}, 2, {}},
        {{"decide", kBoard}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const EngineResult r = h.run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.out.isEmpty()) << "nothing the caller could read as the answer";
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(r.err, c.reason);
        }
        EXPECT_EQ(r.err.count('\n'), 1);
        EXPECT_TRUE(r.err.startsWith("zephle: "));
    }
    // All the cases ran in the same home, so one look at the end covers every refusal.
    for (const char* a : {"mission-prices", "mission-news", "mission-other"})
        EXPECT_FALSE(QFileInfo::exists(h.agentDir(a) + "/memory.md")) << a;
}
