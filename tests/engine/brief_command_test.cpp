// `brief`, `app-session` and the briefing run: the session text the take to chat writes its
// briefing from (the newest session a person ran, its newest turns, keys and tokens removed),
// the Claude app's lookup of one session (any id that is not a session id refused, never
// echoed), and the briefing agent's run over a context file whatever the file holds.
#include "engine_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

QByteArray line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

struct Turn {
    QString prompt;
    QString answer;
};

struct BriefHome : EngineHome {
    BriefHome() { setEnv("CLAUDE_CONFIG_DIR", QString()); }

    // A transcript of `turns` in `cwd`, its last line stamped at `end` (minutes past 10:00).
    void session(const QString& id, const QString& cwd, int end, const QList<Turn>& turns,
                 const QString& title = QString())
    {
        QByteArray text;
        int n = 0;
        const auto stamp = [&](int minute) {
            return QStringLiteral("2025-09-01T%1:%2:00.000Z")
                .arg(10 + minute / 60, 2, 10, QChar(u'0'))
                .arg(minute % 60, 2, 10, QChar(u'0'));
        };
        for (const Turn& t : turns) {
            ++n;
            const int minute = std::max(0, end - int(turns.size()) + n);
            text += line({{"type", "user"},
                          {"cwd", cwd},
                          {"sessionId", id},
                          {"uuid", QStringLiteral("u%1").arg(n)},
                          {"timestamp", stamp(minute)},
                          {"message", QJsonObject{{"role", "user"}, {"content", t.prompt}}}});
            text += line(
                {{"type", "assistant"},
                 {"cwd", cwd},
                 {"sessionId", id},
                 {"requestId", QStringLiteral("r%1").arg(n)},
                 {"uuid", QStringLiteral("a%1").arg(n)},
                 {"timestamp", stamp(minute)},
                 {"message", QJsonObject{{"id", QStringLiteral("m%1").arg(n)},
                                         {"role", "assistant"},
                                         {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", t.answer}}}}}}});
        }
        if (!title.isEmpty())
            text += line({{"type", "custom-title"}, {"customTitle", title}, {"sessionId", id}});
        const QString dir = home() + "/.claude/projects/" + QString(cwd).replace('/', '-');
        QDir().mkpath(dir);
        ASSERT_TRUE(write(dir + "/" + id + ".jsonl", text));
    }

    QJsonObject brief(EngineResult* raw = nullptr) const
    {
        const EngineResult r = run({"brief"});
        if (raw)
            *raw = r;
        EXPECT_EQ(r.code, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        return QJsonDocument::fromJson(r.out).object();
    }
};

TEST(BriefCommand, TellsTheNewestSessionAPersonRanWithItsTurnsAndFigures)
{
    BriefHome h;
    h.session("11111111-aaaa-4aaa-8aaa-000000000001", "/home/ann/old", 5, {{"Old question", "Old answer"}});
    h.session("22222222-bbbb-4bbb-8bbb-000000000002", "/home/ann/shop", 30,
              {{"Set up the checkout page", "The page is set up."},
               {"What is still open?", "The payment form is open; next is the receipt mail."}},
              "Shop checkout");
    // Newer, but this engine's own work and the limits check: never the user's session.
    h.session("33333333-cccc-4ccc-8ccc-000000000003", h.dataHome() + "/agents/scout", 50, {{"Pull", "Pulled"}});
    h.session("44444444-dddd-4ddd-8ddd-000000000004", h.dataHome() + "/usage/limits-check", 55, {{"/usage", "12%"}});

    const QJsonObject o = h.brief();
    const QString text = o.value("text").toString();
    EXPECT_TRUE(text.contains("Shop checkout")) << qPrintable(text);
    EXPECT_TRUE(text.contains("/home/ann/shop"));
    EXPECT_TRUE(text.contains("Set up the checkout page"));
    EXPECT_TRUE(text.contains("The payment form is open; next is the receipt mail."));
    EXPECT_LT(text.indexOf("Set up the checkout page"), text.indexOf("What is still open?")) << "oldest first";
    for (const char* other : {"Old question", "Pulled", "12%"})
        EXPECT_FALSE(text.contains(other)) << other;
    EXPECT_EQ(o.value("shown").toInteger(-1), 2);
    EXPECT_EQ(o.value("turns").toInteger(-1), 2);
    EXPECT_EQ(o.value("title").toString(), "Shop checkout");
}

TEST(BriefCommand, KeepsHostileTextWhole_ButRemovesKeysAndTokens)
{
    BriefHome h;
    const QString hostile = QStringLiteral("--context \"quoted\" $(rm -rf ~) `id` \\ back\n| a | table |\n- a list\n"
                                           "\u00e9t\u00e9 \U0001F600 \\u0000 end");
    const QList<std::pair<const char*, const char*>> secrets{
        {"sk-ant-api03-AbCdEf_123-xyz", "an Anthropic key"},
        {"ghp_0123456789abcdefABCDEF0123456789abcd", "a GitHub token"},
        {"AKIAABCDEFGHIJKLMNOP", "an AWS access key id"},
        {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig", "a JSON Web Token"},
    };
    QString withKeys = QStringLiteral("Keys:");
    for (const auto& [secret, what] : secrets)
        withKeys += QStringLiteral(" ") + secret;
    h.session("55555555-eeee-4eee-8eee-000000000005", "/home/ann/it's here", 20, {{hostile, withKeys}},
              QStringLiteral("Title with sk-ant-api03-SECRET"));

    const QJsonObject o = h.brief();
    const QString text = o.value("text").toString();
    EXPECT_TRUE(text.contains(hostile)) << qPrintable(text);
    EXPECT_TRUE(text.contains("/home/ann/it's here"));
    for (const auto& [secret, what] : secrets)
        EXPECT_FALSE(text.contains(secret)) << what;
    EXPECT_EQ(text.count("[removed]"), 5) << "four in the answer, one in the title heading";
    EXPECT_EQ(o.value("title").toString(), "Title with [removed]");
}

TEST(BriefCommand, ALongSessionGivesItsNewestTurnsWithinTheBudget)
{
    BriefHome h;
    QList<Turn> turns;
    for (int i = 1; i <= 40; ++i)
        turns.append({QStringLiteral("Question %1 ").arg(i) + QString(2500, u'q'),
                      QStringLiteral("Answer %1 ").arg(i) + QString(2500, u'a')});
    h.session("66666666-ffff-4fff-8fff-000000000006", "/home/ann/long", 50, turns);

    const QJsonObject o = h.brief();
    const QString text = o.value("text").toString();
    const qint64 shown = o.value("shown").toInteger(-1);
    EXPECT_EQ(o.value("turns").toInteger(-1), 40);
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 40);
    EXPECT_LE(text.size(), 66'000);
    EXPECT_TRUE(text.contains("Question 40 ")) << "the newest turn is always there";
    EXPECT_TRUE(text.contains(QStringLiteral("Question %1 ").arg(40 - shown + 1)));
    EXPECT_FALSE(text.contains(QStringLiteral("Question %1 ").arg(40 - shown) + u'q'));
}

TEST(BriefCommand, RefusesWithOneLineWhenThereIsNothingToBrief)
{
    struct Case {
        const char* name;
        QStringList args;
        bool headlessOnly;
        int code;
        const char* err;
    };
    const QList<Case> cases{
        {"no session at all", {"brief"}, false, 1, "zephle: no Claude Code session on this computer yet\n"},
        {"only this engine's sessions", {"brief"}, true, 1, "zephle: no Claude Code session on this computer yet\n"},
        {"an operand", {"brief", "extra"}, false, 2, nullptr},
    };
    for (const Case& c : cases) {
        BriefHome h;
        if (c.headlessOnly)
            h.session("77777777-aaaa-4aaa-8aaa-000000000007", h.dataHome() + "/agents/chat", 10, {{"Hi", "Hello"}});
        const EngineResult r = h.run(c.args);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_TRUE(r.out.isEmpty()) << c.name << ": no object on a refusal";
        if (c.err) {
            EXPECT_EQ(r.err, c.err) << c.name;
        }
        EXPECT_TRUE(r.err.startsWith("zephle: ")) << c.name;
        EXPECT_EQ(r.err.count('\n'), 1) << c.name;
    }
}

// The Claude app's list of the sessions it knows, as its Linux stand-in keeps it.
void knownSessions(const EngineHome& h, const QByteArray& json)
{
    QDir().mkpath(h.home() + "/.config/Claude");
    ASSERT_TRUE(EngineHome::write(h.home() + "/.config/Claude/code-sessions.json", json));
}

TEST(AppSessionCommand, AnswersWhatTheClaudeAppKnowsOfTheSession)
{
    const QByteArray known = R"({"account": "ann@example.com", "sessions": [
        {"session": "aaaa-1", "id": "local_app-1", "account": "ann@example.com"},
        {"session": "bbbb-2", "id": "local_app-2", "account": "work@example.com"},
        {"session": "cccc-3", "id": "app?x=1&y=#z /3"},
        {"session": "dddd-4", "id": 17}
    ]})";
    struct Case {
        const char* name;
        QByteArray file; // empty: no file
        const char* id;
        QJsonObject answer;
    };
    const QList<Case> cases{
        {"known in this account", known, "aaaa-1", {{"here", true}, {"id", "local_app-1"}}},
        {"known in another account", known, "bbbb-2", {{"here", false}, {"id", "local_app-2"}}},
        {"no account: this one's, its id as it stands", known, "cccc-3", {{"here", true}, {"id", "app?x=1&y=#z /3"}}},
        {"an id that is no text", known, "dddd-4", {}},
        {"unknown", known, "eeee-5", {}},
        {"no list", {}, "aaaa-1", {}},
        {"a list that is not JSON", "not json {", "aaaa-1", {}},
    };
    for (const Case& c : cases) {
        EngineHome h;
        // The app runs it with its own environment: no data home named.
        h.setEnv("ZEPHLE_HOME", QString());
        h.setEnv("XDG_CONFIG_HOME", QString());
        if (!c.file.isEmpty())
            knownSessions(h, c.file);
        const EngineResult r = h.run({"app-session", c.id});
        EXPECT_EQ(r.code, 0) << c.name << ": " << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << c.name << ": " << r.err.constData();
        const QJsonDocument doc = QJsonDocument::fromJson(r.out);
        ASSERT_TRUE(doc.isObject()) << c.name << ": " << r.out.constData();
        EXPECT_EQ(doc.object(), c.answer) << c.name << ": " << r.out.constData();
    }
}

TEST(AppSessionCommand, RefusesWhatIsNotASessionIdWithoutEchoingIt)
{
    EngineHome h;
    knownSessions(h, R"({"sessions": [{"session": "../x", "id": "found"}, {"session": "-rf", "id": "found"}]})");
    for (const QString& id :
         {QStringLiteral("../x"), QStringLiteral("-rf"), QStringLiteral("a b"), QStringLiteral("$(touch pwned)"),
          QStringLiteral("x;y"), QStringLiteral("x\ny"), QString(), QString(129, u'a')}) {
        const EngineResult r = h.run({"app-session", id});
        EXPECT_EQ(r.code, 1) << qPrintable(id);
        EXPECT_TRUE(r.out.isEmpty()) << qPrintable(id);
        EXPECT_EQ(r.err, "zephle: app-session: that is not a session id\n") << qPrintable(id);
    }
    for (const QStringList& args : {QStringList{"app-session"}, QStringList{"app-session", "a", "b"}})
        EXPECT_EQ(h.run(args).code, 2) << qPrintable(args.join(' '));
}

TEST(BriefingRun, TheBriefingAgentGetsTheContextWhateverItHolds)
{
    EngineHome h;
    const QByteArray context
        = "--context\n-x \"quoted\" $(id) `id`\n| a | b |\n# Heading\nWhat is open, what is next.\n";
    const QString file = h.scratch("zephle-context-BRIEF.md");
    ASSERT_TRUE(h.write(file, context));
    const EngineResult r = h.run({"run", "briefing", "Write the spoken briefing of this session.", "--context", file});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(r.agent(), "briefing");
    const QString id = r.runId();
    ASSERT_FALSE(id.isEmpty()) << r.out.constData();
    // The app deletes its file as soon as the command has ended; the run has its own copy.
    ASSERT_TRUE(QFile::remove(file));

    const QString dir = h.runDir("briefing", id);
    EXPECT_EQ(h.read(dir + "/context.md"), context);
    EXPECT_EQ(QFileInfo(dir + "/context.md").permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(h.read(dir + "/input.md"), "Write the spoken briefing of this session.");
    EXPECT_EQ(h.waitForEnd("briefing", id), "done");
    EXPECT_FALSE(h.read(dir + "/result.md").trimmed().isEmpty());
    EXPECT_TRUE(h.claudeStdin().contains("What is open, what is next.")) << "the context reaches the agent";
    EXPECT_EQ(optionValue(h.claudeArgs(), "--tools"), "") << "the briefing agent has no tools";
    EXPECT_FALSE(optionValue(h.claudeArgs(), "--model").has_value()) << "no model is asked for";
    EXPECT_FALSE(h.read(dir + "/stderr.txt").contains("quoted")) << "the context never goes to the error output";
}

} // namespace
