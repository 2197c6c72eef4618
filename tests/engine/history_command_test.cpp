// `history`, `session`, `app-sidebar` and `app-accounts` over transcripts in the shape Claude Code
// writes them: the figures, titles and first prompts of the sessions, the turns with their
// answers, tools, tokens and pictures, bad lines skipped, and the per-file cache.
#include "history_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace enginetest;

TEST(HistoryCommand, ListsTheSessionFromItsTranscript)
{
    HistoryHome h;
    const QJsonObject s = withId(h.list({"history", "150"}), shopId);
    ASSERT_FALSE(s.isEmpty());
    EXPECT_EQ(s.value("path").toString(), h.shop());
    EXPECT_EQ(s.value("project").toString(), "/home/ann/shop");
    EXPECT_EQ(s.value("title").toString(), "Fix the login page");
    EXPECT_EQ(s.value("first").toString(), "The login page breaks on Safari");
    // Six turns: the slash command and the interruption are turns, the command's output, the
    // note, the tool results, the message sent while Claude worked and the bad lines are not.
    EXPECT_EQ(s.value("prompts").toInteger(), 6);
    EXPECT_EQ(s.value("images").toInteger(), 1);
    // Seven requests, the side task's included; a message's usage is counted once however many
    // lines repeat it.
    EXPECT_EQ(s.value("requests").toInteger(), 7);
    EXPECT_EQ(s.value("tokens").toObject(),
              (QJsonObject{{"in", 48}, {"out", 51}, {"cache_write", 100}, {"cache_read", 3000}}));
    EXPECT_EQ(s.value("start").toString(), "2025-09-14T08:30:05.250Z");
    // The line that is not UTF-8 and the cut last line carry later times; neither counts.
    EXPECT_EQ(s.value("end").toString(), "2025-09-14T08:50:01.000Z");
    EXPECT_FALSE(s.contains("headless"));
}

TEST(HistoryCommand, NewestFirstWithinTheLimitAndHeadlessMarked)
{
    HistoryHome h;
    h.write("-home-ann-blog", "aaaa-1", "/home/ann/blog", "2025-09-20T10:00:00.000Z");
    h.write("-agents-chat", "bbbb-2", h.agentDir("chat"), "2025-09-19T10:00:00.000Z");
    h.write("-home-ann-agentsx", "cccc-3", h.dataHome() + "/agentsx", "2025-09-18T10:00:00.000Z");
    // A transcript without a prompt (a summary alone) and files that are not transcripts.
    QDir().mkpath(h.projects() + "/-home-ann-empty");
    h.write(h.projects() + "/-home-ann-empty/dddd-4.jsonl", R"({"type":"summary","summary":"x"})"
                                                            "\n");
    h.write(h.projects() + "/-home-ann-blog/notes.txt", "not a transcript");

    const QJsonArray all = h.list({"history", "150"});
    EXPECT_EQ(ids(all), (QStringList{"aaaa-1", "bbbb-2", "cccc-3", shopId}));
    EXPECT_EQ(withId(all, "bbbb-2").value("headless"), QJsonValue(true));
    EXPECT_FALSE(withId(all, "cccc-3").contains("headless")); // a folder beside the agents', not in it
    EXPECT_EQ(withId(all, "aaaa-1").value("title").toString(), "Hello");
    EXPECT_EQ(ids(h.list({"history", "2"})), (QStringList{"aaaa-1", "bbbb-2"}));

    for (const QStringList& bad : {QStringList{"history"}, QStringList{"history", "many"}}) {
        const EngineResult r = h.run(bad);
        EXPECT_EQ(r.code, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(HistoryCommand, KeepsEachTranscriptsFiguresUntilTheFileChanges)
{
    HistoryHome h;
    h.write("-home-ann-blog", "aaaa-1", "/home/ann/blog", "2025-09-20T10:00:00.000Z");
    const QJsonArray first = h.list({"history", "150"});
    const QString index = h.dataHome() + "/cache/history-index.json";
    ASSERT_TRUE(QFileInfo::exists(index));
    EXPECT_EQ(QFileInfo(index).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(h.list({"history", "150"}), first);

    // A kept entry stands for its file only while the file's size and time are the same.
    h.write("-home-ann-blog", "aaaa-1", "/home/ann/blog", "2025-09-21T10:00:00.000Z", "Changed prompt");
    const QJsonArray changed = h.list({"history", "150"});
    EXPECT_EQ(withId(changed, "aaaa-1").value("first").toString(), "Changed prompt");
    EXPECT_EQ(withId(changed, "aaaa-1").value("end").toString(), "2025-09-21T10:00:00.000Z");

    // A damaged index is rebuilt; a removed transcript leaves the list.
    h.write(index, "{\"version\": 1, \"files\": [");
    QFile::remove(h.shop());
    EXPECT_EQ(ids(h.list({"history", "150"})), QStringList{"aaaa-1"});
    EXPECT_FALSE(
        QJsonDocument::fromJson(EngineHome::read(index)).object().value("files").toObject().contains(h.shop()));
}

TEST(HistoryCommand, SessionListsTheTurnsOldestFirst)
{
    HistoryHome h;
    const QJsonArray turns = h.list({"session", h.shop()});
    ASSERT_EQ(turns.size(), 6);
    auto turn = [&](int i) { return turns.at(i).toObject(); };

    EXPECT_EQ(turn(0).value("prompt").toString(), "The login page breaks on Safari");
    EXPECT_EQ(turn(0).value("answer").toString(), "Let me look.\n\nFixed the selector.");
    EXPECT_EQ(turn(0).value("tools").toInteger(), 1);
    EXPECT_EQ(turn(0).value("out").toInteger(), 35);
    EXPECT_EQ(turn(0).value("in").toInteger(), 3130);
    EXPECT_EQ(turn(0).value("at").toString(), "2025-09-14T08:30:05.250Z");
    EXPECT_EQ(turn(0).value("images").toArray(), QJsonArray());
    EXPECT_FALSE(turn(0).contains("working"));

    EXPECT_EQ(turn(1).value("prompt").toString(), "/model opus");
    EXPECT_EQ(turn(1).value("answer").toString(), "");

    EXPECT_EQ(turn(2).value("prompt").toString(), "What is in this picture?");
    EXPECT_EQ(turn(2).value("tools").toInteger(), 1);
    EXPECT_EQ(turn(2).value("answer").toString(), ""); // the side task's words are not the answer
    const QJsonArray images = turn(2).value("images").toArray();
    ASSERT_EQ(images.size(), 1);
    const QString picture = images.at(0).toString();
    EXPECT_EQ(picture, h.dataHome() + "/cache/session-images/" + shopId + "/1.png");
    EXPECT_TRUE(EngineHome::read(picture).startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(QFileInfo(picture).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    EXPECT_EQ(turn(3).value("prompt").toString(), "[Request interrupted by user for tool use]");
    EXPECT_FALSE(turn(2).contains("working"));

    EXPECT_EQ(turn(4).value("prompt").toString(), "Run the tests");
    EXPECT_EQ(turn(4).value("also").toArray(), QJsonArray{"and the lint too"});
    EXPECT_EQ(turn(4).value("answer").toString(), "All green.");

    EXPECT_EQ(turn(5).value("prompt").toString(), "Deploy it");
    EXPECT_EQ(turn(5).value("working"), QJsonValue(true));
    EXPECT_EQ(turn(5).value("tools").toInteger(), 1);

    // Several parts are read in order; what is no transcript is passed over.
    const QString blog = h.write("-home-ann-blog", "aaaa-1", "/home/ann/blog", "2025-09-20T10:00:00.000Z");
    const QJsonArray joined = h.list({"session", blog, h.home() + "/missing.jsonl", h.shop()});
    ASSERT_EQ(joined.size(), 7);
    EXPECT_EQ(joined.at(0).toObject().value("prompt").toString(), "Hello");
    EXPECT_EQ(joined.at(0).toObject().value("answer").toString(), "Hi");
}

TEST(HistoryCommand, SmallAnswers)
{
    HistoryHome h;
    const struct {
        QStringList args;
        int code;
        QByteArray out;
    } cases[] = {
        {{"session"}, 0, "[]\n"},          {{"session", "/nowhere/at/all.jsonl"}, 0, "[]\n"},
        {{"app-sidebar"}, 0, "{}\n"},      {{"app-accounts"}, 0, "{\"other\":0}\n"},
        {{"app-sidebar", "extra"}, 2, ""},
    };
    for (const auto& c : cases) {
        const EngineResult r = h.run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
    }
}
