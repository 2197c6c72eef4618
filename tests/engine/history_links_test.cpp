// Which transcripts `history` lists as which sessions: a resume written to a new file is one
// session of two parts, a copied beginning is a fork, a side task's own transcript is a session
// started by Claude, a link beside its target is listed once and a name that is not UTF-8 is
// said; and what the Claude app's list file tells `app-sidebar` and `app-accounts`.
#include "history_home.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace enginetest;

TEST(HistoryLinks, AResumeInANewFileIsOneSessionOfTwoParts)
{
    HistoryHome h;
    const QString before
        = h.records("-home-ann-blog", "aaaa-1",
                    {promptRecord("Start the blog", "a1", {}, 1), answerRecord("Started", "a2", "a1", 2)});
    // The resumed conversation's first record follows the first file's last one.
    const QString after
        = h.records("-home-ann-blog", "bbbb-2",
                    {promptRecord("Add a post", "b1", "a2", 60), answerRecord("Added", "b2", "b1", 61)});
    // Another folder's record of the same id links nothing here.
    h.records("-home-ann-shop2", "cccc-3", {promptRecord("Elsewhere", "c1", "a2", 90)});

    const QJsonArray all = h.list({"history", "150"});
    EXPECT_EQ(ids(all), (QStringList{shopId, "cccc-3", "bbbb-2"}));
    const QJsonObject s = withId(all, "bbbb-2");
    EXPECT_EQ(s.value("path").toString(), after);
    EXPECT_EQ(s.value("parts").toArray(), (QJsonArray{before, after}));
    EXPECT_EQ(s.value("prompts").toInteger(), 2);
    EXPECT_EQ(s.value("first").toString(), "Start the blog");
    EXPECT_EQ(s.value("start").toString(), lines::at(1));
    EXPECT_EQ(s.value("end").toString(), lines::at(61));
    EXPECT_FALSE(s.contains("fork"));
    EXPECT_FALSE(withId(all, "cccc-3").contains("parts"));
    EXPECT_FALSE(withId(all, shopId).contains("parts"));

    const QJsonArray turns = h.list({"session", before, after});
    ASSERT_EQ(turns.size(), 2);
    EXPECT_EQ(turns.at(0).toObject().value("prompt").toString(), "Start the blog");
    EXPECT_EQ(turns.at(1).toObject().value("answer").toString(), "Added");
}

TEST(HistoryLinks, ACopiedBeginningIsAForkAndSoIsASecondBranch)
{
    HistoryHome h;
    const QByteArray root = promptRecord("Plan the trip", "a1", {}, 1) + answerRecord("Planned", "a2", "a1", 2);
    h.records("-home-ann-blog", "aaaa-1", {root});
    // Begins as a copy of the first, then goes its own way.
    h.records("-home-ann-blog", "bbbb-2", {root, promptRecord("By train instead", "b3", "a2", 60)});
    // Two files go on from the first's last record: the later one branches off.
    h.records("-home-ann-blog", "cccc-3", {promptRecord("Book it", "c1", "a2", 90)});
    h.records("-home-ann-blog", "dddd-4", {promptRecord("Cancel it", "d1", "a2", 120)});

    const QJsonArray all = h.list({"history", "150"});
    EXPECT_EQ(ids(all), (QStringList{shopId, "dddd-4", "cccc-3", "bbbb-2"}));
    EXPECT_EQ(withId(all, "bbbb-2").value("fork"), QJsonValue(true));
    EXPECT_EQ(withId(all, "bbbb-2").value("prompts").toInteger(), 2);
    EXPECT_EQ(withId(all, "cccc-3").value("parts").toArray().size(), 2);
    EXPECT_FALSE(withId(all, "cccc-3").contains("fork"));
    EXPECT_EQ(withId(all, "dddd-4").value("fork"), QJsonValue(true));
    EXPECT_FALSE(withId(all, "dddd-4").contains("parts"));
}

TEST(HistoryLinks, ASideTasksTranscriptIsASessionStartedByClaude)
{
    HistoryHome h;
    const QJsonObject side{{"isSidechain", true}, {"agentId", "a0b1c2d3"}, {"sessionId", shopId}};
    const QString task = h.records("-home-ann-shop/" + shopId + "/subagents", "agent-a0b1c2d3",
                                   {promptRecord("Find every use of the login form", "t1", {}, 1, side),
                                    answerRecord("Three files use it.", "t2", "t1", 2, side)});
    const QJsonArray all = h.list({"history", "150"});
    const QJsonObject s = withId(all, "agent-a0b1c2d3");
    ASSERT_FALSE(s.isEmpty()) << QJsonDocument(all).toJson().constData();
    EXPECT_EQ(s.value("byClaude"), QJsonValue(true));
    EXPECT_EQ(s.value("prompts").toInteger(), 1);
    EXPECT_EQ(s.value("path").toString(), task);
    EXPECT_FALSE(withId(all, shopId).contains("byClaude"));

    const QJsonArray turns = h.list({"session", task});
    ASSERT_EQ(turns.size(), 1);
    EXPECT_EQ(turns.at(0).toObject().value("byClaude"), QJsonValue(true));
    EXPECT_EQ(turns.at(0).toObject().value("answer").toString(), "Three files use it.");
}

TEST(HistoryListing, ALinkBesideItsTargetIsListedOnce)
{
    HistoryHome h;
    // A link to the transcript in another project folder, and a whole folder linked.
    QDir().mkpath(h.projects() + "/-home-ann-old");
    ASSERT_TRUE(QFile::link(h.shop(), h.projects() + "/-home-ann-old/" + shopId + ".jsonl"));
    ASSERT_TRUE(QFile::link(h.projects() + "/-home-ann-shop", h.projects() + "/-home-ann-again"));
    const QJsonArray all = h.list({"history", "150"});
    EXPECT_EQ(ids(all), QStringList{shopId});
    EXPECT_EQ(withId(all, shopId).value("path").toString(), h.shop());
}

TEST(HistoryListing, ANameThatIsNotUtf8IsPassedOverAndSaid)
{
    HistoryHome h;
    const QByteArray folder = QFile::encodeName(h.projects() + "/-home-ann-shop/");
    const QByteArray odd = folder + "caf\xe9.jsonl";
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray content = promptRecord("Hello", "a1", {}, 1);
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);

    QByteArray err;
    EXPECT_EQ(ids(h.list({"history", "150"}, &err)), QStringList{shopId});
    EXPECT_TRUE(err.contains("-home-ann-shop/caf\\xe9.jsonl: its name is not UTF-8")) << err.constData();
    // The temporary folder's clean-up cannot name it either.
    EXPECT_EQ(::unlink(odd.constData()), 0);
}

TEST(AppRecords, TheSidebarAndTheOtherAccountsComeFromTheClaudeAppsListFile)
{
    HistoryHome h;
    const QString file = h.home() + "/.config/Claude/code-sessions.json";
    QDir().mkpath(h.home() + "/.config/Claude");
    const struct {
        const char* name;
        QByteArray list;
        QByteArray sidebar;
        QByteArray accounts;
    } cases[] = {
        {"no file", {}, "{}\n", "{\"other\":0}\n"},
        {"both kept",
         R"({"account": "ann@home", "sidebar": {"group": "project", "sort": "alpha"},
             "sessions": [{"session": "s1", "id": "A1", "account": "ann@home"},
                          {"session": "s2", "id": "A2", "account": "ann@work"},
                          {"session": "s3", "id": "A3", "account": "ann@work"},
                          {"session": "s4", "id": "A4"}]})",
         "{\"group\":\"project\",\"sort\":\"alpha\"}\n", "{\"other\":2}\n"},
        {"no account signed in", R"({"sidebar": {"group": 3, "sort": "recency"},
             "sessions": [{"session": "s2", "id": "A2", "account": "ann@work"}]})",
         "{\"sort\":\"recency\"}\n", "{\"other\":0}\n"},
        {"not JSON", "{", "{}\n", "{\"other\":0}\n"},
    };
    for (const auto& c : cases) {
        QFile::remove(file);
        if (!c.list.isEmpty()) {
            ASSERT_TRUE(EngineHome::write(file, c.list));
        }
        EXPECT_EQ(h.run({"app-sidebar"}).out, c.sidebar) << c.name;
        EXPECT_EQ(h.run({"app-accounts"}).out, c.accounts) << c.name;
    }
}
