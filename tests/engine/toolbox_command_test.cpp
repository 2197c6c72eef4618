// `toolbox` and `toolbox set`: every agent's tool switches as one JSON object, one switch at
// a time, and the organisation policy's denials, which no switch overrides, neither in the
// list nor when an agent runs.
#include "engine_home.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace enginetest;

namespace {

// Runs the bare command and parses what it prints. A function that returns a value cannot use
// ASSERT, so each check here records its failure and goes on; output that does not parse comes
// back as an empty object, and the caller's lookups then find nothing.
QJsonObject listOf(const EngineHome& h)
{
    const EngineResult r = h.run({"toolbox"});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    // Nothing but the object and its line break.
    EXPECT_TRUE(r.out.endsWith("}\n")) << r.out.constData();
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << r.out.constData();
    return doc.object();
}

// Takes the first agent of that name. An unknown name gives an empty object, and a member missing
// from it reads as false or as an empty text, so a test that must tell "off" from "not there" asks
// isBool() first.
QJsonObject agentIn(const QJsonObject& list, const QString& name)
{
    for (const QJsonValue& v : list.value("agents").toArray())
        if (v.toObject().value("name").toString() == name)
            return v.toObject();
    return {};
}

// Meant to be chained on agentIn(): an agent that was not found has no "tools", the loop runs zero
// times and the result is again an empty object.
QJsonObject toolOf(const QJsonObject& agent, const QString& id)
{
    for (const QJsonValue& v : agent.value("tools").toArray())
        if (v.toObject().value("id").toString() == id)
            return v.toObject();
    return {};
}

TEST(ToolboxCommand, ListsEveryAgentThatHasToolsWithEveryMember)
{
    EngineHome h;
    // The title and the kind given here are what the list must show: "Parcel watch" as the title,
    // and "mission" true. The agent added without settings gets its title from its name, scout
    // becoming Scout.
    h.addAgent("mission-parcels", R"({"title": "Parcel watch", "kind": "watch"})");
    h.addAgent("scout");
    h.addAgent("_trash");
    const QJsonObject list = listOf(h);

    QStringList names;
    // The names are gathered in the order of the list and compared as a whole, so the order counts
    // too: the built-in agent first, then the two from the data home.
    for (const QJsonValue& v : list.value("agents").toArray())
        names << v.toObject().value("name").toString();
    // The built-in chat agent and the data home's; the enhancer, the guide and the briefing
    // work without tools, and the shelf is no agent.
    EXPECT_EQ(names, (QStringList{"chat", "mission-parcels", "scout"}));

    struct Expect {
        const char* name;
        const char* title;
        bool mission;
    } expected[] = {{"chat", "Chat", false}, {"mission-parcels", "Parcel watch", true}, {"scout", "Scout", false}};
    for (const Expect& e : expected) {
        const QJsonObject a = agentIn(list, e.name);
        EXPECT_EQ(a.value("title").toString(), e.title) << e.name;
        // toBool() would read a missing member as false and so agree with two of the three rows;
        // isBool() makes sure that the member is really there.
        ASSERT_TRUE(a.value("mission").isBool()) << e.name;
        EXPECT_EQ(a.value("mission").toBool(), e.mission) << e.name;
        const QJsonArray tools = a.value("tools").toArray();
        // Without this an agent with an empty list would pass, as the loop below would have
        // nothing to check.
        ASSERT_FALSE(tools.isEmpty()) << e.name;
        for (const QJsonValue& v : tools) {
            const QJsonObject t = v.toObject();
            for (const char* key : {"id", "title", "touches"})
                EXPECT_TRUE(t.value(key).isString() && !t.value(key).toString().isEmpty()) << e.name << " " << key;
            EXPECT_TRUE(t.value("on").toBool()) << "on until switched off";
            ASSERT_TRUE(t.value("orgOff").isBool());
            EXPECT_FALSE(t.value("orgOff").toBool());
        }
    }
}

TEST(ToolboxCommand, ASwitchIsKeptAndTheAgentRunsWithIt)
{
    EngineHome h;
    // The icon has nothing to do with tools. It is there to be found again after the switch, which
    // shows that the settings are changed in place and not written anew.
    h.addAgent("scout", {}, R"({"icon": "binoculars"})");
    const EngineResult r = h.run({"toolbox", "set", "scout", "WebSearch", "off"});
    ASSERT_EQ(r.code, 0) << r.err.constData();

    // The list comes from a new run of the command, so the switch has to have been stored by the
    // one before.
    const QJsonObject scout = agentIn(listOf(h), "scout");
    EXPECT_FALSE(toolOf(scout, "WebSearch").value("on").toBool());
    EXPECT_TRUE(toolOf(scout, "WebFetch").value("on").toBool()) << "the other switch stays as it was";
    // Other agents are not touched.
    EXPECT_TRUE(toolOf(agentIn(listOf(h), "chat"), "WebSearch").value("on").toBool());

    // The data-home agent's settings name its tools now, and keep what they held.
    const QJsonObject settings
        = QJsonDocument::fromJson(EngineHome::read(h.agentDir("scout") + "/agent.json")).object();
    EXPECT_EQ(settings.value("icon").toString(), "binoculars");
    // WebSearch has left the array and WebFetch stays. The "mcp" entry stays as well, because the
    // tools of that server are all still on; it empties once the last of them is switched off.
    EXPECT_EQ(settings.value("tools").toArray(), QJsonArray{"WebFetch"});
    EXPECT_EQ(settings.value("mcp").toArray(), QJsonArray{"zephle"});

    const EngineResult run = h.run({"run", "scout", "Anything new?"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    // The arguments are read only after the run has ended, so that they are known to be those of
    // this run.
    h.waitForEnd("scout", run.runId());
    // One exact text, so order matters: the plain tool first, then the server's tools, each as
    // mcp__zephle__ and its id. Their order here, hacker_news before reddit, is not the order in
    // which the list shows them.
    EXPECT_EQ(optionValue(h.claudeArgs(), "--allowedTools"),
              "WebFetch,mcp__zephle__hacker_news,mcp__zephle__reddit,mcp__zephle__weather");
    // A switched-off tool is not just left out of the allowed ones, it is also named as
    // disallowed.
    EXPECT_EQ(optionValue(h.claudeArgs(), "--disallowedTools"), "WebSearch");

    ASSERT_EQ(h.run({"toolbox", "set", "scout", "WebSearch", "on"}).code, 0);
    EXPECT_TRUE(toolOf(agentIn(listOf(h), "scout"), "WebSearch").value("on").toBool());
}

TEST(ToolboxCommand, APolicyDeniedToolIsTheOrganisationsAndNeverRuns)
{
    EngineHome h;
    EngineHome::write(h.dataHome() + "/policy.json", R"({"deny_tools": ["WebSearch"], "deny_mcp": ["zephle"]})");
    // Switched on before the policy came.
    EngineHome::write(h.dataHome() + "/toolbox.json", R"({"chat": {"WebSearch": true, "WebFetch": true}})");

    // The stored switch says true, yet the tool must list as off: the policy is applied when the
    // list is made, on top of what toolbox.json holds. WebFetch, which the policy does not name,
    // shows that the denial stays with the one tool.
    const QJsonObject search = toolOf(agentIn(listOf(h), "chat"), "WebSearch");
    EXPECT_TRUE(search.value("orgOff").toBool());
    EXPECT_FALSE(search.value("on").toBool()) << "a tool the organisation has switched off lists off";
    EXPECT_FALSE(toolOf(agentIn(listOf(h), "chat"), "WebFetch").value("orgOff").toBool());

    // The raw bytes are kept, so that even a rewrite with the same meaning but another layout
    // would count as a change.
    const QByteArray before = EngineHome::read(h.dataHome() + "/toolbox.json");
    const EngineResult on = h.run({"toolbox", "set", "chat", "WebSearch", "on"});
    EXPECT_EQ(on.code, 1);
    EXPECT_TRUE(on.err.startsWith("zephle: ")) << on.err.constData();
    EXPECT_EQ(EngineHome::read(h.dataHome() + "/toolbox.json"), before) << "nothing changed";
    EXPECT_EQ(h.run({"toolbox", "set", "chat", "WebSearch", "off"}).code, 0) << "switching it off is harmless";

    // A run of the assistant is never offered the tool, nor the denied server's tools,
    // whatever the switches say.
    EngineHome::write(h.dataHome() + "/toolbox.json", R"({"chat": {"WebSearch": true, "WebFetch": true}})");
    // The switches written just above undo the "off" that was set before, so that only the policy
    // can keep WebSearch out of this run.
    const EngineResult run = h.run({"run", "chat", "Search for it"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    h.waitForEnd("chat", run.runId());
    const QStringList args = h.claudeArgs();
    // The denied server takes all its tools with it: with WebSearch gone too, WebFetch is the only
    // one left.
    EXPECT_EQ(optionValue(args, "--allowedTools"), "WebFetch");
    // Split at the commas, because the two names may stand in any order and beside others. The
    // server is denied by its bare name, mcp__zephle, with no tool after it. A missing option
    // becomes an empty text and fails both checks.
    const QStringList denied = optionValue(args, "--disallowedTools").value_or(QString()).split(',');
    EXPECT_TRUE(denied.contains("WebSearch")) << denied.join(',').toStdString();
    EXPECT_TRUE(denied.contains("mcp__zephle")) << denied.join(',').toStdString();
}

TEST(ToolboxCommand, TheEnginesOwnToolsAreListedAndServedThroughItsMcpServer)
{
    EngineHome h;
    h.addAgent("scout");
    const QJsonObject scout = agentIn(listOf(h), "scout");
    QStringList ids;
    for (const QJsonValue& v : scout.value("tools").toArray())
        ids << v.toObject().value("id").toString();
    // The tools' order is part of the check: the two web tools, then the three that the engine
    // serves itself.
    EXPECT_EQ(ids, (QStringList{"WebSearch", "WebFetch", "reddit", "hacker_news", "weather"}));

    // Switched on, a run gets the engine's server for this agent.
    EngineResult run = h.run({"run", "scout", "What is new on r/cpp?"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    h.waitForEnd("scout", run.runId());
    // The option's value is the path of a JSON file, which must still be readable after the run
    // has ended. The check for a value comes before *config, as reading an empty optional is
    // undefined.
    const auto config = optionValue(h.claudeArgs(), "--mcp-config");
    ASSERT_TRUE(config.has_value());
    const QJsonObject server = QJsonDocument::fromJson(EngineHome::read(*config))
                                   .object()
                                   .value("mcpServers")
                                   .toObject()
                                   .value("zephle")
                                   .toObject();
    EXPECT_EQ(server.value("command").toString(), engineBinary);
    // The engine's own binary is the server, started with the agent's name as its second argument.
    EXPECT_EQ(server.value("args").toArray(), (QJsonArray{"mcp", "scout"}));

    // All three off: no server, and the inspector's list says so.
    for (const char* id : {"reddit", "hacker_news", "weather"})
        ASSERT_EQ(h.run({"toolbox", "set", "scout", id, "off"}).code, 0) << id;
    run = h.run({"run", "scout", "Anything?"});
    h.waitForEnd("scout", run.runId());
    EXPECT_FALSE(h.claudeArgs().contains("--mcp-config"));
    EXPECT_EQ(
        QJsonDocument::fromJson(EngineHome::read(h.agentDir("scout") + "/agent.json")).object().value("mcp").toArray(),
        QJsonArray());

    // The organisation's denial of the server takes every one of them.
    EngineHome::write(h.dataHome() + "/policy.json", R"({"deny_mcp": ["zephle"]})");
    // Asked of chat and not of scout, whose three switches were turned off above. Chat's were
    // never touched, so "on" can be false here only because of the policy.
    for (const char* id : {"reddit", "hacker_news", "weather"}) {
        const QJsonObject t = toolOf(agentIn(listOf(h), "chat"), id);
        EXPECT_TRUE(t.value("orgOff").toBool()) << id;
        EXPECT_FALSE(t.value("on").toBool()) << id;
        EXPECT_EQ(h.run({"toolbox", "set", "chat", id, "on"}).code, 1) << id;
    }
}

TEST(ToolboxCommand, RefusesBadSwitches)
{
    EngineHome h;
    // Code 2 is for a command that is not well formed: a word too few or too many, a value other
    // than on or off, an unknown subcommand. Code 1 is for one that reads well but is refused: no
    // such agent, a tool that is not on the list, an agent that works without tools.
    struct Case {
        QStringList args;
        int code;
    } cases[] = {
        {{"set", "chat", "WebSearch"}, 2},
        {{"set", "chat", "WebSearch", "yes"}, 2},
        {{"set", "chat", "WebSearch", "off", "now"}, 2},
        {{"get"}, 2},
        {{"set", "nobody", "WebSearch", "off"}, 1},
        {{"set", "chat", "Bash", "on"}, 1},
        {{"set", "enhance", "WebSearch", "on"}, 1},
    };
    for (const Case& c : cases) {
        const EngineResult r = h.run(QStringList{"toolbox"} + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("zephle: ")) << r.err.constData();
    }
    // All cases share one home, so this single check at the end covers every one of them: none may
    // leave a file behind.
    EXPECT_FALSE(QFile::exists(h.dataHome() + "/toolbox.json"));
}

TEST(ToolboxCommand, TwoSwitchesAtOnceAreBothKept)
{
    EngineHome h;
    // The rounds go off, on, off, on, off, starting from switches that are on. Each round must
    // therefore change both values, and a write lost to the other process shows up as the value of
    // the round before.
    for (int round = 0; round < 5; ++round) {
        const bool on = round % 2 == 1;
        const QString word = on ? "on" : "off";
        // Plain processes instead of h.run(), so that the second can be started while the first is
        // still at work. Both get the home's environment and so write to the same switches.
        std::unique_ptr<QProcess> a(new QProcess), b(new QProcess);
        for (QProcess* p : {a.get(), b.get()})
            p->setProcessEnvironment(h.env());
        a->start(engineBinary, {"toolbox", "set", "chat", "WebSearch", word});
        b->start(engineBinary, {"toolbox", "set", "chat", "WebFetch", word});
        ASSERT_TRUE(a->waitForFinished(20000) && b->waitForFinished(20000));
        EXPECT_EQ(a->exitCode(), 0);
        EXPECT_EQ(b->exitCode(), 0);
        const QJsonObject chat = agentIn(listOf(h), "chat");
        EXPECT_EQ(toolOf(chat, "WebSearch").value("on").toBool(), on) << round;
        EXPECT_EQ(toolOf(chat, "WebFetch").value("on").toBool(), on) << round;
    }
}

} // namespace

// A full disk is told as a full disk, and where: not as switches another process holds. Once
// with the lock's file refused for want of room (ENOSPC injected into its open through the
// engine's own write path), once with the data home on a 2 MB tmpfs filled to the last block
// (in a mount namespace of its own; skipped where none can be made).
TEST(ToolboxCommand, AFullDiskIsToldAsAFullDiskAndWhere)
{
    const QString strace = QStandardPaths::findExecutable("strace");
    ASSERT_FALSE(strace.isEmpty()) << "scripts/setup installs strace";
    const QString unshare = QStandardPaths::findExecutable("unshare");
    ASSERT_FALSE(unshare.isEmpty()) << "util-linux is part of every Debian";
    // The data home swapped for a full 2 MB tmpfs with its files in it, for this run alone.
    const QString fill = QStringLiteral(R"(set -e; PATH=/usr/sbin:/usr/bin:/sbin:/bin; h="$ZEPHLE_HOME"
        rm -rf "$h.copy"; cp -a "$h" "$h.copy"; mount -t tmpfs -o size=2m tmpfs "$h"; cp -a "$h.copy/." "$h"
        dd if=/dev/zero of="$h/filler" bs=4k 2>/dev/null || true; exec "$@")");
    // In the script the home is copied first, because the mount hides what was there. The 2 MB
    // hold 512 blocks of 4 KB, and dd writes until none is left; that ends in an error, which "||
    // true" keeps from stopping the script under set -e. The last "sh" of the wrapper becomes $0,
    // so the engine's command lands in "$@".
    struct Case {
        const char* what;
        std::function<QStringList(const EngineHome&)> wrapper;
    } cases[] = {
        {"no room for the lock's file",
         [&](const EngineHome& h) {
             // With -P only opens of the lock's file are made to fail, and the engine's other
             // files open as usual. -qq and -o /dev/null keep strace's own lines out of the error
             // output that is compared below.
             return QStringList{strace,
                                "-f",
                                "-qq",
                                "-o",
                                "/dev/null",
                                "-P",
                                h.dataHome() + "/.toolbox.lock",
                                "-e",
                                "trace=open,openat",
                                "-e",
                                "inject=open,openat:error=ENOSPC"};
         }},
        {"a full tmpfs", [&](const EngineHome&) { return QStringList{unshare, "-rm", "sh", "-c", fill, "sh"}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineHome h;
        ASSERT_EQ(h.run({"toolbox"}).code, 0);
        // Tries the same kind of namespace and mount by itself first. A non-zero exit means the
        // machine does not allow it, and the case is passed over instead of failing.
        if (QByteArray(c.what) == "a full tmpfs"
            && QProcess::execute(unshare, {"-rm", "sh", "-c", "mount -t tmpfs -o size=1m tmpfs /mnt"}) != 0) {
            // A plain continue, since GTEST_SKIP would leave the whole test and mark it as skipped
            // although the other case has run.
            std::printf("skipped \"%s\": no mount namespace of our own can be made here\n", c.what);
            continue;
        }
        h.runThrough(c.wrapper(h));
        const EngineResult r = h.run({"toolbox", "set", "chat", "WebSearch", "off"});
        EXPECT_EQ(r.code, 1);
        // The message must name the data home, in the file system's encoding, and must begin with
        // it.
        EXPECT_TRUE(r.err.startsWith("zephle: the disk is full at " + QFile::encodeName(h.dataHome())))
            << r.err.constData();
        EXPECT_FALSE(r.err.contains("busy")) << r.err.constData();
        // Takes the wrapper off again. A tmpfs went away with its namespace, so the check below
        // looks at the home that lay beneath it.
        h.runThrough({});
        EXPECT_FALSE(QFile::exists(h.dataHome() + "/toolbox.json"));
    }
}
