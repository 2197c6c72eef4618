// The tool switches model: decoding and ordering the engine's list, one switch at a time with
// the assistant's live sessions closed after its own tools change, what the user sees when
// the engine cannot be run or refuses, and the same against the real engine and a policy.
#include "base/agents/toolbox_model.h"
#include "support/test_paths.h"

#include "base/agents/agent_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using agenttest::write;

namespace {

// A complete, well-typed tool entry; the decoding tests remove or overwrite one member to make a
// broken one. The title and the touched text come from the id, so "WebSearch" gives "WebSearch
// title" and "reads WebSearch", which the comparison of decoded tools counts on.
QJsonObject tool(const QString& id, bool on = true, bool orgOff = false)
{
    return {{"id", id}, {"title", id + " title"}, {"touches", "reads " + id}, {"on", on}, {"orgOff", orgOff}};
}

// The default list holds one tool because decoding drops an agent that has none; a test that wants
// that case passes an empty list.
QJsonObject agent(const QString& name, const QString& title, QJsonArray tools = {tool("WebSearch")})
{
    return {{"name", name}, {"title", title}, {"mission", false}, {"tools", tools}};
}

// Compact output ends at the closing brace, so a case can add the line break or stray text it is
// about.
QByteArray listJson(const QJsonArray& agents)
{
    return QJsonDocument(QJsonObject{{"agents", agents}}).toJson(QJsonDocument::Compact);
}

QStringList namesOf(const QList<ToolboxAgent>& agents)
{
    QStringList n;
    for (const ToolboxAgent& a : agents)
        n << a.name;
    return n;
}

TEST(ToolboxDecode, OrdersAndFiltersTheEnginesList)
{
    // Each broken entry below is sent next to a valid agent "a". An empty result therefore shows
    // that one bad entry rejects the whole list and is not merely skipped.
    QJsonObject noMission = agent("b", "B");
    noMission.remove("mission");
    QJsonObject noOrgOff = agent("b", "B");
    QJsonObject t = tool("WebFetch");
    t.remove("orgOff");
    noOrgOff["tools"] = QJsonArray{t};
    QJsonObject wrongType = agent("b", "B", {tool("WebFetch")});
    // The text "yes" stands where a boolean belongs: the member is present but of the wrong type.
    QJsonObject badTool = tool("WebFetch");
    badTool["on"] = "yes";
    wrongType["tools"] = QJsonArray{badTool};
    QJsonObject extraMembers = agent("b", "B");
    extraMembers["colour"] = "teal";

    // Deliberately not in the expected order. "Z" is U+005A and "a" is U+0061, so "Zeta" comes
    // before "alpha" when titles are compared by code point without folding case.
    const QByteArray good = listJson({agent("zeta", "Zeta"), agent("chat", "Anything"), agent("alpha", "alpha")});
    struct Case {
        const char* name;
        QByteArray output;
        QStringList order;
    } cases[] = {
        {"the assistant first, then capitals before small letters", good, {"chat", "zeta", "alpha"}},
        {"the engine's line break after the object", good + "\n", {"chat", "zeta", "alpha"}},
        {"equal titles keep the engine's order",
         listJson({agent("s2", "Same"), agent("a", "Able"), agent("s1", "Same")}),
         {"a", "s2", "s1"}},
        // By code point U+FF5E comes before U+1F600; UTF-16 units would give the other order.
        {"code points, not UTF-16 units",
         listJson({agent("emoji", QString::fromUtf8("\xF0\x9F\x98\x80")),
                   agent("tilde", QString::fromUtf8("\xEF\xBD\x9E"))}),
         {"tilde", "emoji"}},
        {"agents without tools are dropped", listJson({agent("a", "A"), agent("empty", "E", {})}), {"a"}},
        {"other members are ignored", listJson({extraMembers}), {"b"}},
        {"an agent without \"mission\" empties the list", listJson({agent("a", "A"), noMission}), {}},
        {"a tool without \"orgOff\" empties the list", listJson({agent("a", "A"), noOrgOff}), {}},
        {"a mistyped member empties the list", listJson({agent("a", "A"), wrongType}), {}},
        {"text before the object", "warning: x\n" + good, {}},
        {"text after the object", good + "\ndone\n", {}},
        {"no output", "", {}},
        {"an array", "[]", {}},
        {"no \"agents\"", "{\"agent\": []}", {}},
    };
    // Rejected output and a list without agents both compare as an empty list of names.
    for (const Case& c : cases)
        EXPECT_EQ(namesOf(ToolboxModel::decode(c.output, "Pim")), c.order) << c.name;

    // The assistant's shown title is built from the name passed in, and its own title "Anything"
    // is not used; another agent shows the title the engine sent. The last check pins each decoded
    // member of a tool, with the two flags in the order on, orgOff.
    const QList<ToolboxAgent> list = ToolboxModel::decode(good, "Pim");
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0).shownTitle("Pim"), "Pim, Chat and calls");
    EXPECT_EQ(list.at(1).shownTitle("Pim"), "Zeta");
    EXPECT_EQ(list.at(0).tools, (QList<ToolboxTool>{{"WebSearch", "WebSearch title", "reads WebSearch", true, false}}));
}

// The model over an engine that answers when the test says so.
struct Rig {
    // One request the model made. Keeping its callback lets a test look at the model between the
    // request and the answer.
    struct Call {
        QStringList args;
        std::function<void(const ToolboxModel::Answer&)> done;
    };
    QList<Call> calls;
    QStringList logs;
    int closed = 0;
    // Declared after the lists its callbacks write to, so they are built before the model and
    // destroyed after it.
    ToolboxModel model;

    Rig()
        : model({[this](const QStringList& args, std::function<void(const ToolboxModel::Answer&)> done) {
                     calls.append({args, std::move(done)});
                 },
                 [] { return QStringLiteral("Pim"); }, [this](const QString& l) { logs << l; }})
    {
        // Counts the signal that the assistant's sessions must be closed.
        QObject::connect(&model, &ToolboxModel::chatToolsChanged, [this] { ++closed; });
    }
    // Answers as an engine that did run, with its exit status and output. A test that wants an
    // engine that could not be run calls the callback with an empty Answer instead.
    void answer(int call, const QByteArray& out, int status = 0) { calls.at(call).done({true, status, out}); }
    // Answers the newest request, not the first, so a test can load again later: the second use
    // answers call 1 when nothing was sent between.
    void loaded(const QJsonArray& agents)
    {
        model.load();
        answer(calls.size() - 1, listJson(agents));
    }
};

TEST(ToolboxModel, LoadingLastsUntilTheAnswerIsPublished)
{
    Rig r;
    QList<bool> seen;
    // Reads the state inside the signal, so the list records what a listener would see. Exactly
    // true then false means no extra signal and no early end.
    QObject::connect(&r.model, &ToolboxModel::loadingChanged, [&] { seen << r.model.loading(); });
    r.model.load();
    EXPECT_TRUE(r.model.loading());
    ASSERT_EQ(r.calls.size(), 1);
    EXPECT_EQ(r.calls.first().args, QStringList{"toolbox"});
    r.answer(0, listJson({agent("chat", "Chat")}));
    EXPECT_FALSE(r.model.loading());
    EXPECT_EQ(seen, (QList<bool>{true, false}));
    EXPECT_EQ(namesOf(r.model.agents()), QStringList{"chat"});

    // An answer that does not decode empties the list.
    r.model.load();
    r.answer(1, "not json");
    EXPECT_TRUE(r.model.agents().isEmpty());
    EXPECT_FALSE(r.model.loading());
}

TEST(ToolboxModel, AnEngineThatCannotBeRunEndsTheSpinnerAndKeepsTheList)
{
    Rig r;
    r.loaded({agent("chat", "Chat")});
    r.model.load();
    EXPECT_TRUE(r.model.loading());
    // An empty Answer means the engine did not run. Unlike output that does not decode, this says
    // nothing about the tools, so the list already shown stays.
    r.calls.last().done({});
    EXPECT_FALSE(r.model.loading());
    EXPECT_EQ(namesOf(r.model.agents()), QStringList{"chat"});
    // The load that worked before wrote no line, so the single one belongs to the failure.
    EXPECT_EQ(r.logs.size(), 1);
    EXPECT_TRUE(r.logs.first().startsWith("toolbox: ")) << qPrintable(r.logs.first());
}

TEST(ToolboxModel, ASwitchShowsAtOnceAndOnlyTheAssistantsClosesItsSessions)
{
    struct Case {
        QString agent;
        bool on;
        int closed;
    } cases[] = {{"scout", false, 0}, {"scout", true, 0}, {"chat", false, 1}};
    for (const Case& c : cases) {
        Rig r;
        // Both agents start with the tool in the opposite state, so each case is a real change.
        // For "chat" switched off, WebSearch starts on.
        r.loaded({agent("chat", "Chat", {tool("WebSearch", !c.on), tool("WebFetch")}),
                  agent("scout", "Scout", {tool("WebSearch", !c.on), tool("WebFetch")})});
        // A copy, since set() changes the model's list; the agent is looked up again afterwards to
        // see the new state.
        const ToolboxAgent a = *std::find_if(r.model.agents().begin(), r.model.agents().end(),
                                             [&](const ToolboxAgent& x) { return x.name == c.agent; });
        const QString word = c.on ? "on" : "off";
        r.model.set(a, a.tools.first(), c.on);

        const ToolboxAgent& shown = *std::find_if(r.model.agents().begin(), r.model.agents().end(),
                                                  [&](const ToolboxAgent& x) { return x.name == c.agent; });
        EXPECT_EQ(shown.tools.first().on, c.on) << "before the engine answers";
        // Call 0 is the load and call 1 the switch.
        ASSERT_EQ(r.calls.size(), 2);
        EXPECT_EQ(r.calls.last().args, (QStringList{"toolbox", "set", c.agent, "WebSearch", word}));
        // The log line and the closing of sessions wait for the engine's answer; only the shown
        // state runs ahead of it.
        EXPECT_TRUE(r.logs.isEmpty());
        // Exit status 0 with no output counts as success.
        r.answer(1, {});
        EXPECT_EQ(r.closed, c.closed) << qPrintable(c.agent);
        EXPECT_EQ(r.logs, QStringList{"toolbox: " + c.agent + " WebSearch " + word});
    }
}

TEST(ToolboxModel, ASwitchOfAStaleAgentOrAnUnknownToolSendsNothing)
{
    Rig r;
    r.loaded({agent("chat", "Chat", {tool("WebSearch")})});
    // This copy says the tool is on, while the second load below turns it off in the model.
    // Passing the old copy to set() must not act on a state the user no longer sees.
    const ToolboxAgent before = r.model.agents().first();
    r.loaded({agent("chat", "Chat", {tool("WebSearch", false)})}); // changed meanwhile
    r.model.set(before, before.tools.first(), false);
    ToolboxAgent current = r.model.agents().first();
    // The agent is up to date this time, but "Bash" is not among its tools.
    r.model.set(current, {"Bash", "Bash", "", false, false}, true);
    EXPECT_EQ(r.calls.size(), 2) << "only the two loads";
    EXPECT_EQ(r.model.agents().first(), current);
}

TEST(ToolboxModel, ASwitchTheEngineNeverGotGoesBack)
{
    Rig r;
    r.loaded({agent("chat", "Chat", {tool("WebSearch", true)})});
    r.model.set(r.model.agents().first(), r.model.agents().first().tools.first(), false);
    EXPECT_FALSE(r.model.agents().first().tools.first().on);
    // The switch was already shown as off; the empty Answer means the engine did not run, so the
    // tool returns to on. No session is closed because nothing changed in the engine.
    r.calls.last().done({});
    EXPECT_TRUE(r.model.agents().first().tools.first().on) << "shows what is still in effect";
    EXPECT_EQ(r.closed, 0);
    ASSERT_EQ(r.logs.size(), 1);
    EXPECT_TRUE(r.logs.first().startsWith("toolbox: chat WebSearch off not sent")) << qPrintable(r.logs.first());
}

TEST(ToolboxModel, ARefusedSwitchReloadsTheList)
{
    Rig r;
    // The tool is off by the organisation's rule, yet the model still sends the switch and leaves
    // the refusal to the engine.
    r.loaded({agent("chat", "Chat", {tool("WebSearch", false, true)})});
    r.model.set(r.model.agents().first(), r.model.agents().first().tools.first(), true);
    // Exit status 1 means the engine ran and said no. The model then asks for the list again as
    // call 2 and counts as loading until that is answered, so the state shown comes from the
    // engine and not from a guess.
    r.answer(1, {}, 1);
    ASSERT_EQ(r.calls.size(), 3);
    EXPECT_EQ(r.calls.last().args, QStringList{"toolbox"});
    EXPECT_TRUE(r.model.loading());
    r.answer(2, listJson({agent("chat", "Chat", {tool("WebSearch", false, true)})}));
    EXPECT_FALSE(r.model.agents().first().tools.first().on);
    EXPECT_EQ(r.closed, 0);
    EXPECT_EQ(r.logs, QStringList{"toolbox: chat WebSearch on refused (exit=1)"});
}

// The model over the real engine, with the organisation's policy in the data home.
TEST(ToolboxModel, TheOrganisationsToolStaysOffAgainstTheRealEngine)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    const QString data = home + "/.zephle";
    QDir().mkpath(data);
    write(data + "/policy.json", R"({"deny_tools": ["WebSearch"]})");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables point into the temporary folder, so the engine works on the policy written
    // above.
    env.insert("HOME", home);
    env.insert("ZEPHLE_HOME", data);
    const std::optional<QString> root = support::engineRoot();

    QStringList logs;
    // The callback holds root and env by reference, so both are declared before the model and
    // outlive it.
    ToolboxModel model({[&](const QStringList& args, std::function<void(const ToolboxModel::Answer&)> done) {
                            ToolboxModel::runEngine(root, env, args, std::move(done));
                        },
                        [] { return QStringLiteral("Pim"); }, [&](const QString& l) { logs << l; }});
    // Gives a default tool when the id is not found. The lookup walks the model's current list on
    // each call, so it shows the state of that moment.
    const auto chatTool = [&](const QString& id) {
        for (const ToolboxAgent& a : model.agents())
            if (a.name == "chat")
                for (const ToolboxTool& t : a.tools)
                    if (t.id == id)
                        return t;
        return ToolboxTool{};
    };

    model.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading(); }, 20000));
    ASSERT_FALSE(model.agents().isEmpty());
    EXPECT_EQ(model.agents().first().shownTitle("Pim"), "Pim, Chat and calls");
    EXPECT_TRUE(chatTool("WebSearch").orgOff);
    EXPECT_FALSE(chatTool("WebSearch").on);

    model.set(model.agents().first(), chatTool("WebSearch"), true);
    EXPECT_TRUE(chatTool("WebSearch").on);
    // The refusal sets off a reload, so the wait needs both the log line and the end of loading;
    // with the log line alone the next check could see the list before the reload.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs.size() == 1 && !model.loading(); }, 20000));
    EXPECT_EQ(logs.first(), "toolbox: chat WebSearch on refused (exit=1)");
    EXPECT_FALSE(chatTool("WebSearch").on) << "the engine's state is shown again";

    model.set(model.agents().first(), chatTool("WebFetch"), false);
    // A switch that succeeds brings no reload, so the log line is enough here. The load that
    // follows asks the engine itself, which tells a stored switch from one merely shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs.size() == 2; }, 20000));
    EXPECT_EQ(logs.last(), "toolbox: chat WebFetch off");
    model.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading(); }, 20000));
    EXPECT_FALSE(chatTool("WebFetch").on) << "kept by the engine";

    // No engine at all: the spinner still ends.
    ToolboxModel none({[](const QStringList& args, std::function<void(const ToolboxModel::Answer&)> done) {
                           ToolboxModel::runEngine(std::nullopt, {}, args, std::move(done));
                       },
                       [] { return QStringLiteral("Pim"); }, [](const QString&) {}});
    // Without an engine root the answer still has to come, or loading would stay true.
    none.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !none.loading(); }, 5000));
    EXPECT_TRUE(none.agents().isEmpty());
}

} // namespace
