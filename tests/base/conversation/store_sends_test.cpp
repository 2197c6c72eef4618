// The engine work's sends that tell their caller how the launch went: the arguments each starts the
// engine with, the launch's answer handed through, and the sends that cannot launch at all,
// which start nothing and say so.
#include "base/agents/agent_engine.h"
#include "base/agents/agent_test_support.h"
#include "base/foundation/private_temp.h"

#include <gtest/gtest.h>

namespace {

struct SendRig {
    agenttest::Rig rig;
    QString temp = rig.dir.path() + "/private";
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentEngine> engine;

    explicit SendRig(bool tempWorks = true)
    {
        rig.agent("chat", "# Chat\n\n> Helps.\n");
        rig.agent("mission-news", "# News\n", {{"mission.json", R"({"title": "News", "brief": "Read it."})"}});
        // A finished chat with a session, and a later turn of another conversation without one.
        rig.run("chat", "20260101-100000",
                {{"status", "done"}, {"kind", "chat"}, {"session_id", "s-1"}, {"input.md", "Q1"}});
        rig.run("chat", "20260101-110000", {{"status", "done"}, {"kind", "chat"}, {"input.md", "Q2"}});
        rig.run("mission-news", "20260101-120000",
                {{"status", "done"}, {"kind", "chat"}, {"session_id", "s-2"}, {"input.md", "Q3"}});
        foundation::ensurePrivateFolder(temp);
        store = rig.make();
        AgentEngine::Deps a;
        if (tempWorks)
            a.tempFolder = [this] { return std::optional<QString>(temp); };
        else
            a.tempFolder = [] { return std::optional<QString>(); };
        engine = std::make_unique<AgentEngine>(*store, a);
    }
    Conversation conversation(const QString& agent, const QString& id) const
    {
        for (const Conversation& c : store->conversations(*store->agentNamed(agent)))
            if (c.id == id)
                return c;
        ADD_FAILURE() << "no conversation " << id.toStdString();
        return {};
    }
};

} // namespace

TEST(StoreSends, EachSendLaunchesAndHandsTheAnswerThrough)
{
    SendRig s;
    AgentStore& store = *s.store;
    AgentEngine& engine = *s.engine;
    std::optional<QString> heard;
    int calls = 0;
    const auto started = [&](std::optional<QString> id) {
        ++calls;
        heard = id;
    };

    struct Case {
        const char* name;
        std::function<bool()> send;
        QStringList args; // the start of the launch's arguments
    };
    const Agent chat = *store.agentNamed("chat");
    const Agent news = *store.agentNamed("mission-news");
    const Case cases[] = {
        {"ask", [&] { return engine.ask(chat, "Hello?", started); }, {"run", "chat", "Hello?"}},
        {"chat about a mission",
         [&] { return engine.chat(news, "Why?", started); },
         {"run", "mission-news", "Why?", "--kind", "chat", "--context"}},
        {"follow",
         [&] { return engine.follow(s.conversation("chat", "20260101-100000"), "More?", started); },
         {"follow", "20260101-100000", "More?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.rig.launcher.calls.clear();
        calls = 0;
        ASSERT_TRUE(c.send());
        ASSERT_EQ(s.rig.launcher.calls.size(), 1);
        const auto& call = s.rig.launcher.calls.first();
        EXPECT_EQ(call.args.mid(0, c.args.size()), c.args);
        ASSERT_TRUE(call.started);
        call.started(QStringLiteral("20260105-000000"));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(heard, "20260105-000000");
    }
}

TEST(StoreSends, SendsThatCannotLaunchStartNothingAndSaySo)
{
    SendRig s(false);
    AgentStore& store = *s.store;
    AgentEngine& engine = *s.engine;
    int calls = 0;
    const auto started = [&](std::optional<QString>) { ++calls; };
    // A conversation no turn of which recorded a session, and one with no turns at all.
    EXPECT_FALSE(engine.follow(s.conversation("chat", "20260101-110000"), "More?", started));
    EXPECT_FALSE(engine.follow(Conversation{"x", {}}, "More?", started));
    // The chat's context file cannot be written.
    EXPECT_FALSE(engine.chat(*store.agentNamed("mission-news"), "Why?", started));
    EXPECT_TRUE(s.rig.launcher.calls.isEmpty());
    EXPECT_EQ(calls, 0);
}

TEST(StoreSends, WithoutAnEngineLauncherTheCallerHearsNothingStartedAndNoFileStays)
{
    agenttest::Rig rig;
    rig.agent("mission-news", "# News\n", {{"mission.json", R"({"title": "News", "brief": "Read it."})"}});
    const QString temp = rig.dir.path() + "/private";
    foundation::ensurePrivateFolder(temp);
    AgentStore::Deps d = rig.deps();
    d.launcher = nullptr;
    AgentStore store(d);
    AgentEngine::Deps a;
    a.tempFolder = [&] { return std::optional<QString>(temp); };
    AgentEngine engine(store, a);
    QList<std::optional<QString>> heard;
    EXPECT_TRUE(
        engine.chat(*store.agentNamed("mission-news"), "Why?", [&](std::optional<QString> id) { heard.append(id); }));
    EXPECT_EQ(heard, (QList<std::optional<QString>>{std::nullopt}));
    // The context file written for the run is not left behind.
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty())
        << QDir(temp).entryList(QDir::Files).join(' ').toStdString();
}
