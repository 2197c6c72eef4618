// `run`: a question or chat turn. The command returns once the run folder is complete and a
// detached worker carries the agent; the folder then goes from "working" to its final state.
#include "engine_home.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>

using namespace enginetest;

namespace {

QJsonObject jsonFile(const QString& path) { return QJsonDocument::fromJson(EngineHome::read(path)).object(); }

TEST(RunCommand, ReturnsWhileTheAgentWorksAndTheFolderEndsDone)
{
    EngineHome h;
    h.addAgent("scout");
    h.useScript("slow");
    const EngineResult r = h.run({"run", "scout", "What is new today?"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    const QString id = r.runId();
    ASSERT_FALSE(id.isEmpty()) << r.out.constData();
    EXPECT_EQ(r.agent(), "scout");
    EXPECT_TRUE(QRegularExpression("^[0-9]{8}-[0-9]{6}$").match(id).hasMatch()) << qPrintable(id);

    // Complete before the command returned, while the slow agent still works.
    const QString dir = h.runDir("scout", id);
    EXPECT_EQ(h.read(dir + "/status"), "working");
    EXPECT_EQ(h.read(dir + "/kind"), "chat");
    EXPECT_EQ(h.read(dir + "/input.md"), "What is new today?");
    bool pidOk = false;
    const qint64 pid = h.read(dir + "/pid").toLongLong(&pidOk);
    ASSERT_TRUE(pidOk);
    EXPECT_TRUE(groupAlive(pid));
    EXPECT_FALSE(QFileInfo::exists(dir + "/result.md"));
    EXPECT_EQ(QFileInfo(dir).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);

    // The stream grows while the agent works: the first delta is there before the answer.
    EXPECT_TRUE(h.waitFor([&] { return h.read(dir + "/events.jsonl").contains("\"Thinking\""); }));
    EXPECT_EQ(h.read(dir + "/status"), "working");
    EXPECT_TRUE(h.waitFor([&] { return QFileInfo::exists(dir + "/session_id"); })) << "written as soon as it is known";
    EXPECT_FALSE(QFileInfo::exists(dir + "/result.md"));

    EXPECT_EQ(h.waitForEnd("scout", id), "done");
    EXPECT_EQ(h.read(dir + "/result.md"), "Thinking done.");
    EXPECT_EQ(h.read(dir + "/model"), "claude-fake-1");
    const QByteArray session = h.read(dir + "/session_id");
    EXPECT_TRUE(session.startsWith("fake-session-")) << session.constData();
    for (const char* absent : {"stderr.txt", "error_kind", "stopped", "resume", "satellite", "batch", ".job.json"})
        EXPECT_FALSE(QFileInfo::exists(dir + "/" + absent)) << absent;

    // The agent's stream, verbatim: one object per line, the model line first, one result.
    const QList<QByteArray> lines = h.read(dir + "/events.jsonl").split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.last().isEmpty()) << "every line ends in a line break";
    int results = 0;
    for (const QByteArray& line : lines.mid(0, lines.size() - 1)) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        ASSERT_TRUE(doc.isObject()) << line.constData();
        results += doc.object().value("type").toString() == "result";
    }
    EXPECT_EQ(results, 1);
    EXPECT_EQ(QJsonDocument::fromJson(lines.first()).object().value("model").toString(), "claude-fake-1");

    const QJsonObject meta = jsonFile(dir + "/meta.json");
    EXPECT_TRUE(meta.value("duration_ms").isDouble());
    EXPECT_EQ(meta.value("duration_ms").toDouble(), double(meta.value("duration_ms").toInteger()));
    EXPECT_EQ(meta.value("exit_code").toInt(-1), 0);
    EXPECT_FALSE(meta.value("is_error").toBool(true));
    EXPECT_DOUBLE_EQ(meta.value("total_cost_usd").toDouble(), 0.0123);
    EXPECT_EQ(meta.value("usage").toObject().value("output_tokens").toInt(), 5);
    EXPECT_TRUE(h.waitFor([&] { return !groupAlive(pid); })) << "the worker ends with its run";

    // The agent ran in the agent's folder, with the prompt on its input, never on its argv.
    const QStringList args = h.claudeArgs();
    EXPECT_EQ(h.claudeCwd(), h.agentDir("scout"));
    EXPECT_EQ(args.first(), "-p");
    EXPECT_EQ(optionValue(args, "--output-format"), "stream-json");
    EXPECT_EQ(optionValue(args, "--input-format"), "stream-json");
    EXPECT_TRUE(args.contains("--include-partial-messages"));
    EXPECT_TRUE(args.contains("--verbose"));
    EXPECT_FALSE(args.contains("--model")) << "no model chosen: claude's default";
    for (const QString& a : args)
        EXPECT_FALSE(a.contains("What is new today?")) << qPrintable(a);
    EXPECT_TRUE(optionValue(args, "--append-system-prompt").value_or("").contains("The scout agent."));
    const QJsonObject message = QJsonDocument::fromJson(h.claudeStdin().split('\n').first()).object();
    EXPECT_EQ(message.value("type").toString(), "user");
    const QString text
        = message.value("message").toObject().value("content").toArray().at(0).toObject().value("text").toString();
    EXPECT_TRUE(text.endsWith("What is new today?")) << qPrintable(text);
}

TEST(RunCommand, CopiesTheImageAndContextBeforeReturning)
{
    EngineHome h;
    h.addAgent("chat");
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, '\x07');
    const QByteArray context = "The latest reports:\n\nTwo launches slipped.\n";
    ASSERT_TRUE(h.write(h.scratch("zephle-shot-1.png"), png));
    ASSERT_TRUE(h.write(h.scratch("zephle-context-1.md"), context));
    const EngineResult r = h.run({"run", "chat", "Describe this.", "--image", h.scratch("zephle-shot-1.png"), "--model",
                                  "haiku", "--kind", "chat", "--context", h.scratch("zephle-context-1.md")});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    // The app deletes both as soon as the command has ended.
    QFile::remove(h.scratch("zephle-shot-1.png"));
    QFile::remove(h.scratch("zephle-context-1.md"));

    const QString dir = h.runDir("chat", r.runId());
    EXPECT_EQ(h.read(dir + "/input.png"), png);
    EXPECT_EQ(h.read(dir + "/context.md"), context);
    for (const char* copy : {"/input.png", "/context.md"})
        EXPECT_EQ(QFileInfo(dir + copy).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << copy;
    EXPECT_EQ(h.read(dir + "/input.md"), "Describe this.") << "the context never goes into input.md";
    EXPECT_EQ(h.read(dir + "/model"), "haiku");

    EXPECT_EQ(h.waitForEnd("chat", r.runId()), "done");
    EXPECT_EQ(optionValue(h.claudeArgs(), "--model"), "haiku");
    const QByteArray stdinText = h.claudeStdin();
    EXPECT_TRUE(stdinText.contains("Two launches slipped.")) << "the context goes to the agent with the prompt";
    EXPECT_TRUE(stdinText.contains(png.toBase64()));
    EXPECT_TRUE(stdinText.contains("\"media_type\":\"image/png\""));
}

struct Failing {
    const char* name;
    const char* script; // a fixture's name, a script's own text, or empty: no claude at all
    QStringList extra;
    const char* kind;
    int exitCode;
    const char* stderrHas;
};

TEST(RunCommand, FailedAgentsLeaveTheirErrorKind)
{
    const Failing cases[] = {
        {"not logged in", "auth_error", {}, "authentication_failed", 1, "Invalid API key"},
        {"limit reached", "rate_limit", {}, "rate_limit", 1, "hit your limit"},
        {"unknown model", "known_models", {"--model", "claude-nope-9"}, "model_not_found", 1, "may not exist"},
        {"crash without a result", "crash", {}, "error", 3, "something broke"},
        {"no claude", "", {}, "claude_missing", 127, "zephle: claude not found"},
        {"login text without a classification",
         "raw {\"type\":\"result\",\"is_error\":true,\"result\":\"Invalid API key · Please run /login\"}\nexit 1\n",
         {},
         "authentication_failed",
         1,
         "Please run /login"},
        {"missing model in an API error",
         "raw {\"type\":\"result\",\"is_error\":true,\"result\":\"API Error: 404 not_found_error model: "
         "claude-x\"}\nexit 1\n",
         {},
         "model_not_found",
         1,
         "API Error: 404"},
        {"another classification",
         "error billing_error Your credit balance is too low\nexit 1\n",
         {},
         "billing_error",
         1,
         "credit balance"},
        {"success result but a failing exit",
         "result\nexit 2\n",
         {},
         "error",
         2,
         "zephle: claude exited with status 2"},
    };
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHome h;
        // A hidden agent's run ends as soon as its agent does.
        h.addAgent("helper", {}, R"({"hidden": true})");
        if (QByteArray(c.script).contains('\n'))
            h.useScriptText(c.script);
        else if (*c.script)
            h.useScript(c.script);
        else
            h.removeFake();
        const EngineResult r = h.run(QStringList{"run", "helper", "Try this."} + c.extra);
        ASSERT_EQ(r.code, 0) << "a failing agent is still a started run";
        const QString dir = h.runDir("helper", r.runId());
        EXPECT_EQ(h.waitForEnd("helper", r.runId()), "error");
        EXPECT_EQ(h.read(dir + "/error_kind"), c.kind);
        EXPECT_TRUE(h.read(dir + "/stderr.txt").contains(c.stderrHas)) << h.read(dir + "/stderr.txt").constData();
        const QJsonObject meta = jsonFile(dir + "/meta.json");
        EXPECT_TRUE(meta.value("is_error").toBool());
        EXPECT_EQ(meta.value("exit_code").toInt(-100), c.exitCode);
        EXPECT_FALSE(meta.value("result").toString().isEmpty());
    }
}

TEST(RunCommand, KeepsTokensOutOfTheErrorText)
{
    EngineHome h;
    h.addAgent("helper", {}, R"({"hidden": true})");
    h.useScriptText("stderr using key sk-ant-api03-abcdefghijklmnop and token=ghp_1234567890abcdef\nexit 1\n");
    const EngineResult r = h.run({"run", "helper", "Hi"});
    EXPECT_EQ(h.waitForEnd("helper", r.runId()), "error");
    const QByteArray err = h.read(h.runDir("helper", r.runId()) + "/stderr.txt");
    EXPECT_FALSE(err.contains("abcdefghijklmnop")) << err.constData();
    EXPECT_FALSE(err.contains("ghp_1234567890abcdef")) << err.constData();
    EXPECT_TRUE(err.contains("using key")) << "the rest of the text stays";
}

TEST(RunCommand, KnownModelRunsAndFableIsMappedForClaude)
{
    EngineHome h;
    h.addAgent("helper", {}, R"({"hidden": true})");
    h.useScript("known_models");
    EngineResult r = h.run({"run", "helper", "Hi", "--model", "sonnet"});
    EXPECT_EQ(h.waitForEnd("helper", r.runId()), "done");
    EXPECT_EQ(optionValue(h.claudeArgs(), "--model"), "sonnet") << "claude's own aliases pass unchanged";

    h.useScript("default");
    r = h.run({"run", "helper", "Hi", "--model", "fable"});
    EXPECT_EQ(h.waitForEnd("helper", r.runId()), "done");
    EXPECT_EQ(optionValue(h.claudeArgs(), "--model"), "claude-fable-5-1");
    ASSERT_TRUE(h.write(h.dataHome() + "/models.json", R"({"fable": "claude-fable-6-0"})"));
    r = h.run({"run", "helper", "Hi", "--model", "fable"});
    EXPECT_EQ(h.waitForEnd("helper", r.runId()), "done");
    EXPECT_EQ(optionValue(h.claudeArgs(), "--model"), "claude-fable-6-0");
}

struct ArgCase {
    const char* name;
    QStringList args;
    int code;
    const char* input; // the run's input.md when it starts
};

TEST(RunCommand, ReadsItsCommandLineByPosition)
{
    EngineHome h;
    h.addAgent("helper", {}, R"({"hidden": true})");
    const ArgCase cases[] = {
        {"question that is an option name", {"run", "helper", "--context"}, 0, "--context"},
        {"question --image and empty model", {"run", "helper", "--image", "--model", ""}, 0, "--image"},
        {"option value beginning with a dash", {"run", "helper", "-v", "--kind", "chat", "--model", "--odd"}, 0, "-v"},
        {"multi-line question", {"run", "helper", "<ask>\nmake it short\n</ask>"}, 0, "<ask>\nmake it short\n</ask>"},
        {"unknown option", {"run", "helper", "q", "--bogus", "x"}, 2, nullptr},
        {"option without value", {"run", "helper", "q", "--model"}, 2, nullptr},
        {"missing question", {"run", "helper"}, 2, nullptr},
        {"options before the operands", {"run", "--model", "haiku", "helper", "q"}, 2, nullptr},
        {"no subcommand", {}, 2, nullptr},
        {"unknown subcommand", {"frobnicate", "helper"}, 2, nullptr},
        {"pull with a stray operand", {"pull", "helper", "extra"}, 2, nullptr},
        {"unknown agent", {"run", "nobody", "q"}, 1, nullptr},
        {"agent name with a path", {"run", "../agents/helper", "q"}, 1, nullptr},
        {"unreadable image", {"run", "helper", "q", "--image", "/nonexistent/zephle-shot.png"}, 1, nullptr},
        {"unreadable context", {"run", "helper", "q", "--context", "/nonexistent/zephle-context.md"}, 1, nullptr},
    };
    for (const ArgCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = h.runIds("helper");
        const EngineResult r = h.run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.constData();
        if (c.code != 0) {
            EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
            EXPECT_TRUE(r.err.startsWith("zephle: ")) << r.err.constData();
            EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err.constData();
            EXPECT_TRUE(r.err.endsWith('\n'));
            EXPECT_EQ(h.runIds("helper"), before) << "a refused launch leaves no run folder";
            continue;
        }
        ASSERT_FALSE(r.runId().isEmpty()) << r.out.constData();
        EXPECT_EQ(h.read(h.runDir("helper", r.runId()) + "/input.md"), c.input);
        EXPECT_EQ(h.waitForEnd("helper", r.runId()), "done");
    }
    // The empty --model means no model chosen; the value after --model is taken as it stands.
    const EngineResult odd = h.run({"run", "helper", "x", "--model", "--odd"});
    h.waitForEnd("helper", odd.runId());
    EXPECT_EQ(optionValue(h.claudeArgs(), "--model"), "--odd");
    const EngineResult empty = h.run({"run", "helper", "x", "--model", ""});
    h.waitForEnd("helper", empty.runId());
    EXPECT_FALSE(h.claudeArgs().contains("--model"));
}

TEST(RunCommand, ToolsFollowThePolicyAndToollessAgentsGetNone)
{
    EngineHome h;
    h.addAgent("helper", {}, R"({"hidden": true})");
    ASSERT_TRUE(h.write(h.dataHome() + "/policy.json", R"({"deny_tools": ["WebSearch"], "deny_mcp": ["gmail"]})"));
    EngineResult r = h.run({"run", "helper", "Look it up."});
    EXPECT_EQ(h.waitForEnd("helper", r.runId()), "done");
    QStringList args = h.claudeArgs();
    EXPECT_EQ(optionValue(args, "--allowedTools"),
              "WebFetch,mcp__zephle__reddit,mcp__zephle__hacker_news,mcp__zephle__weather")
        << "a denied tool is never offered";
    const QStringList denied = optionValue(args, "--disallowedTools").value_or("").split(',');
    EXPECT_TRUE(denied.contains("WebSearch"));
    EXPECT_TRUE(denied.contains("mcp__gmail"));

    // The built-in enhancer lives in the engine root; its runs go to the data home.
    r = h.run({"run", "enhance", "<ask>\nfix my email\n</ask>"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(h.waitForEnd("enhance", r.runId()), "done");
    args = h.claudeArgs();
    EXPECT_EQ(optionValue(args, "--tools"), "");
    EXPECT_TRUE(args.contains("--strict-mcp-config"));
    EXPECT_FALSE(args.contains("--allowedTools"));
    EXPECT_FALSE(args.contains("--mcp-config")) << "not even the engine's own tools";
    EXPECT_TRUE(optionValue(args, "--append-system-prompt").value_or("").contains("<prompt>"));

    r = h.run({"run", "helper", "Draft my reply.", "--kind", "draft"});
    EXPECT_EQ(h.waitForEnd("helper", r.runId()), "done");
    EXPECT_EQ(h.read(h.runDir("helper", r.runId()) + "/kind"), "draft");
    EXPECT_EQ(optionValue(h.claudeArgs(), "--tools"), "") << "drafts carry third parties' text";
}

TEST(RunCommand, AMissionAgentGetsItsBriefAndOwnModel)
{
    EngineHome h;
    h.addAgent(
        "mission-news",
        R"({"title": "Daily news", "brief": "Watch the C++ committee.", "model": "opus", "sources": {"reddit": [], "web": []}})",
        R"({"hidden": true})");
    const EngineResult r = h.run({"run", "mission-news", "Anything new?", "--model", "haiku"});
    EXPECT_EQ(h.waitForEnd("mission-news", r.runId()), "done");
    const QStringList args = h.claudeArgs();
    EXPECT_EQ(optionValue(args, "--model"), "opus") << "the mission's own model comes first";
    EXPECT_TRUE(optionValue(args, "--append-system-prompt").value_or("").contains("Watch the C++ committee."));
}

} // namespace

namespace {

qint64 msBetween(const QString& earlier, const QString& later)
{
    return QFileInfo(earlier).lastModified().msecsTo(QFileInfo(later).lastModified());
}

TEST(RunCommand, AVisibleRunStaysWorkingTwoSecondsAfterItIsListed)
{
    // The quick agent answers at once; the store still sees the run working at its refresh
    // when the launch ends and at the next 1.5 s tick, so it hands the answer on.
    EngineHome h;
    h.addAgent("scout");
    h.addAgent("mission-news", R"({"title": "News"})");
    for (const QStringList& args : {QStringList{"run", "scout", "Hi"}, QStringList{"pull", "mission-news"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const EngineResult r = h.run(args);
        ASSERT_EQ(r.code, 0) << r.err.constData();
        const QString dir = h.runDir(r.agent(), r.runId());
        ASSERT_EQ(h.waitForEnd(r.agent(), r.runId()), "done");
        // File times are kept to a few milliseconds.
        EXPECT_GE(msBetween(dir + "/input.md", dir + "/status"), 1950);
        EXPECT_LT(msBetween(dir + "/input.md", dir + "/result.md"), msBetween(dir + "/input.md", dir + "/status"))
            << "the answer was there first; the status waited";
    }
}

TEST(RunCommand, AnAgentFolderWithABlankInItsNameIsRefused)
{
    // The app reads the printed line's first word: "agents/my agent/runs/<id>" would give it
    // the id "my".
    for (const QString& name : {QStringLiteral("my agent"), QStringLiteral("trailing "),
                                QString::fromUtf8("no\xc2\xa0"
                                                  "break")}) {
        SCOPED_TRACE(name.toStdString());
        EngineHome h;
        h.addAgent(name, R"({"title": "T"})");
        QDir().mkpath(h.runDir(name, "20250101-090000"));
        h.write(h.runDir(name, "20250101-090000") + "/session_id", "s-1");
        h.write(h.runDir(name, "20250101-090000") + "/input.md", "Hi");
        const QStringList before = h.runIds(name);
        const QList<QStringList> cases{
            {"pull", name}, {"run", name, "Hello"}, {"follow", "20250101-090000", "More"}, {"mission-init", name}};
        for (const QStringList& args : cases) {
            const EngineResult r = h.run(args);
            EXPECT_EQ(r.code, 1) << args.first().toStdString();
            EXPECT_TRUE(r.out.isEmpty());
            // The one line says it as refusals do, white space simplified.
            const QString line
                = "zephle: the agent folder \"" + name + "\" has a blank in its name; rename it without blanks";
            EXPECT_EQ(r.err.toStdString(), (line.simplified() + "\n").toStdString());
        }
        EXPECT_EQ(h.runIds(name), before) << "no run was made";
    }
}

// A process's state letter ('T' when stopped), or 0 when it is gone.
char launcherState(qint64 pid)
{
    const QByteArray stat = EngineHome::read(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() ? stat.at(close + 2) : 0;
}

TEST(RunCommand, ALauncherKilledOnceItsWorkerRunsLeavesARunThatIsListedAndFinished)
{
    // The launch is held just after it started the worker, and killed there: the run is still
    // whole (listed by its input.md), and the worker names itself as its carrier and ends it.
    EngineHome h;
    h.addAgent("scout");
    QProcess launcher;
    QProcessEnvironment env = h.env();
    env.insert("ZEPHLE_TEST_HOLD_LAUNCH", "1");
    launcher.setProcessEnvironment(env);
    launcher.start(engineBinary, {"run", "scout", "Still there?"});
    ASSERT_TRUE(launcher.waitForStarted(10000));
    ASSERT_TRUE(EngineHome::waitFor([&] { return launcherState(launcher.processId()) == 'T'; }));
    ::kill(pid_t(launcher.processId()), SIGKILL);
    ASSERT_TRUE(launcher.waitForFinished(10000));
    EXPECT_TRUE(launcher.readAllStandardOutput().isEmpty()) << "killed before it printed the run";

    const QStringList ids = h.runIds("scout");
    ASSERT_EQ(ids.size(), 1);
    const QString dir = h.runDir("scout", ids.first());
    EXPECT_EQ(h.read(dir + "/input.md"), "Still there?");
    EXPECT_EQ(h.waitForEnd("scout", ids.first()), "done");
    EXPECT_EQ(h.read(dir + "/result.md"), "Fake answer.");
    bool pidOk = false;
    const qint64 pid = h.read(dir + "/pid").toLongLong(&pidOk);
    EXPECT_TRUE(pidOk && pid != launcher.processId()) << "the worker's own pid";
    EXPECT_TRUE(QFileInfo::exists(dir + "/.carrier"));
}

} // namespace
