// `live chat`: one conversation across many turns. Each input line is a turn, each turn a run
// folder of the agent "chat", and the answer streams back as events on standard output.
#include "engine_home.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

using namespace enginetest;

namespace {

// One live process of a test home, fed turn lines and read event by event.
struct Live {
    QProcess p;
    QList<QJsonObject> seen;

    // The environment must be set before start(), since a process takes its environment when it
    // starts. Callers declare the home before the Live, so C++ destroys the Live first and the
    // process is gone before its home is torn down.
    Live(const EngineHome& h, const QStringList& args)
    {
        p.setProcessEnvironment(h.env());
        p.start(engineBinary, QStringList{"live", "chat"} + args);
        p.waitForStarted(10000);
    }
    // An ASSERT that fails returns from the test at once and leaves the process running, perhaps
    // in a script that hangs, so it is killed here and given up to 5 s to go.
    ~Live()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    void send(const QJsonObject& turn)
    {
        // Compact keeps the JSON on one line. The indented form has line breaks inside it, and the
        // reader, which takes each line as a turn, would see broken pieces.
        p.write(QJsonDocument(turn).toJson(QJsonDocument::Compact) + '\n');
        p.waitForBytesWritten(5000);
    }
    // The next event, or an empty object when none comes in time.
    QJsonObject next(int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        // Waits in slices of 100 ms until a whole line is buffered, so a half-written event is
        // never parsed. The loop ends early once the process has exited. canReadLine() is asked
        // again there because the last output can arrive together with the exit.
        while (!p.canReadLine()) {
            if (t.elapsed() > ms)
                return {};
            if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning && !p.canReadLine())
                return {};
        }
        const QByteArray line = p.readLine();
        EXPECT_TRUE(line.endsWith('\n'));
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        // A line that is no JSON object fails the test here and also comes back as an empty
        // object, which callers treat like a timeout.
        EXPECT_TRUE(doc.isObject()) << line.constData();
        seen << doc.object();
        return doc.object();
    }
    // Events up to and including the first whose type and key match; empty when it never comes.
    QList<QJsonObject> until(const QString& type, const QString& key, int ms = 20000)
    {
        // The time limit applies to each event, not to the whole wait, so a long stream passes as
        // long as no gap exceeds `ms`. An empty key matches on the type alone, as in
        // until("result", ""). When the match never comes, the events gathered so far are dropped
        // from the return value.
        QList<QJsonObject> out;
        for (;;) {
            const QJsonObject e = next(ms);
            if (e.isEmpty())
                return {};
            out << e;
            if (e.value("type").toString() == type && (key.isEmpty() || e.contains(key)))
                return out;
        }
    }
    int end(int ms = 20000)
    {
        // The two negative codes lie outside the range of real exit codes: -100 means the process
        // did not finish in time, -102 that it crashed or was killed by a signal. A test expecting
        // 0 therefore tells these apart from an ordinary failure.
        if (!p.waitForFinished(ms))
            return -100;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -102;
    }
};

QJsonObject turn(const QString& text, const QString& language = "en")
{
    return {{"text", text}, {"language", language}, {"recognizer", "Apple"}};
}

// The streamed text of some events, joined.
QString textOf(const QList<QJsonObject>& events)
{
    // Events without event.delta.text, such as the announcement, the result or a tool's start, add
    // an empty string. The pieces are joined with nothing between them, so spaces must come from
    // the pieces themselves.
    QString out;
    for (const QJsonObject& e : events)
        out += e.value("event").toObject().value("delta").toObject().value("text").toString();
    return out;
}

// Text that does not parse gives an empty object, so checks on it pass a default that would fail,
// such as toBool(true) for a flag expected false or toInt(-1) for a code expected 0.
QJsonObject jsonFile(const QString& path) { return QJsonDocument::fromJson(EngineHome::read(path)).object(); }

// The script the fake agent plays for a turn: a session id, two pieces of text and a result. The
// space that ends the first piece is what makes the joined text read "Hello there. How are you?".
const QByteArray kAnswer = "session sess-live\ntext Hello there. \ntext How are you?\nresult\n";

// Follows two turns through one live process: first the events on standard output, then what the
// agent was given, then the files each run folder holds. The order matters, as the files are read
// only after both "done" events have come.
TEST(LiveCommand, SeveralTurnsInOneConversation)
{
    EngineHome h;
    h.useScriptText(kAnswer);
    const QString context = h.scratch("zephle-voice-A.md");
    EngineHome::write(context, "You're talking with the user by voice.");
    Live live(h, {"--context", context, "--kind", "voice", "--model", "sonnet"});

    QJsonObject first = turn("What's the weather?");
    first.insert("note", "Be brief.");
    live.send(first);
    // The first event of a turn announces its run id under "turn". The later checks use that id to
    // find the run folder.
    const QJsonObject start = live.next();
    ASSERT_EQ(start.value("type").toString(), "zephle");
    const QString id1 = start.value("turn").toString();
    ASSERT_FALSE(id1.isEmpty());
    const QList<QJsonObject> answer = live.until("zephle", "done");
    // Two text pieces, the result and "done" make at least four events, which also keeps the
    // size() - 2 index below in range. "done" comes last, so the result is the one just before it.
    ASSERT_GE(answer.size(), 4);
    EXPECT_EQ(textOf(answer), "Hello there. How are you?");
    const QJsonObject result = answer.at(answer.size() - 2);
    EXPECT_EQ(result.value("type").toString(), "result");
    EXPECT_EQ(result.value("session_id").toString(), "sess-live");
    EXPECT_FALSE(result.value("is_error").toBool(true));
    EXPECT_EQ(answer.last().value("done").toString(), id1);

    live.send(turn("And tomorrow?"));
    const QString id2 = live.next().value("turn").toString();
    ASSERT_FALSE(id2.isEmpty());
    EXPECT_NE(id2, id1);
    ASSERT_FALSE(live.until("zephle", "done").isEmpty());

    // One agent answered both, with the channel's instructions and the note before the words.
    EXPECT_EQ(h.claudeStdin().count('\n'), 2);
    // The message is itself a line of JSON, so the breaks and quotes inside it are matched in
    // escaped form. The order checked is the note, then the language, then the user's words.
    const QByteArray message = h.claudeStdin().split('\n').first();
    EXPECT_TRUE(
        message.contains("Be brief.\\n\\n(The user spoke in the language \\\"en\\\".)\\n\\nWhat's the weather?"))
        << message.constData();
    const QStringList args = h.claudeArgs();
    EXPECT_TRUE(
        optionValue(args, "--append-system-prompt").value_or("").endsWith("You're talking with the user by voice."));
    EXPECT_EQ(optionValue(args, "--model"), "sonnet");
    // The agent was started before any session existed and stayed up for the second turn, so its
    // command line has no session to resume.
    EXPECT_EQ(optionValue(args, "--resume"), std::nullopt);

    // Each turn is a finished run of "chat" in the channel's mode; the later ones continue the
    // session the first one began.
    for (const auto& [id, text] :
         {std::pair{id1, QString("What's the weather?")}, std::pair{id2, QString("And tomorrow?")}}) {
        const QString dir = h.runDir("chat", id);
        EXPECT_EQ(h.read(dir + "/status"), "done") << id.toStdString();
        // The input and heard files hold the user's words alone. The note and the language line go
        // to the agent but are not stored here.
        EXPECT_EQ(h.read(dir + "/input.md"), text.toUtf8());
        EXPECT_EQ(h.read(dir + "/heard"), text.toUtf8());
        EXPECT_EQ(h.read(dir + "/kind"), "voice");
        EXPECT_EQ(h.read(dir + "/mode"), "voice");
        EXPECT_EQ(h.read(dir + "/session_id"), "sess-live");
        EXPECT_EQ(h.read(dir + "/result.md"), "Hello there. How are you?");
        // The pid recorded is that of the live process, not of the agent it started.
        EXPECT_EQ(h.read(dir + "/pid").toLongLong(), live.p.processId());
        EXPECT_EQ(h.read(dir + "/model"), "sonnet");
        const QJsonObject meta = jsonFile(dir + "/meta.json");
        EXPECT_FALSE(meta.value("is_error").toBool(true));
        EXPECT_EQ(meta.value("exit_code").toInt(-1), 0);
        EXPECT_TRUE(meta.value("duration_ms").isDouble());
        EXPECT_FALSE(QFileInfo::exists(dir + "/stderr.txt"));
        EXPECT_TRUE(h.read(dir + "/events.jsonl").contains("\"type\":\"result\""));
    }
    // The first turn had no session to continue, so it leaves no resume file. The second names the
    // session the first one began.
    EXPECT_FALSE(QFileInfo::exists(h.runDir("chat", id1) + "/resume"));
    EXPECT_EQ(h.read(h.runDir("chat", id2) + "/resume"), "sess-live");
    EXPECT_FALSE(QFileInfo::exists(h.agentDir("chat") + "/.live/" + id1)) << "a finished turn is no longer live";

    live.p.closeWriteChannel();
    EXPECT_EQ(live.end(), 0);
}

TEST(LiveCommand, AResumedConversationKeepsItsSessionOnEveryTurn)
{
    EngineHome h;
    h.useScriptText(kAnswer);
    Live live(h, {"--kind", "telegram", "--resume", "sess-old"});
    QStringList ids;
    for (const char* text : {"one", "two"}) {
        live.send(turn(text));
        const QList<QJsonObject> events = live.until("zephle", "done");
        ASSERT_FALSE(events.isEmpty());
        ids << events.first().value("turn").toString();
        // The script reports "sess-live", yet the events and the files must carry the session
        // given on the command line.
        EXPECT_EQ(events.at(events.size() - 2).value("session_id").toString(), "sess-old");
    }
    for (const QString& id : ids) {
        EXPECT_EQ(h.read(h.runDir("chat", id) + "/resume"), "sess-old");
        EXPECT_EQ(h.read(h.runDir("chat", id) + "/session_id"), "sess-old");
        EXPECT_EQ(h.read(h.runDir("chat", id) + "/mode"), "telegram");
    }
    EXPECT_EQ(optionValue(h.claudeArgs(), "--resume"), "sess-old");
}

TEST(LiveCommand, TurnsSentDuringAnAnswerAreAnsweredInOrder)
{
    EngineHome h;
    h.useScriptText("text One. \nsleep 1\ntext Two.\nresult\n");
    Live live(h, {"--kind", "phone"});
    // Each script run pauses for a second, so the second and third lines are sent while the first
    // answer is still streaming and must wait their turn.
    live.send(turn("first"));
    live.send(turn("second"));
    live.send(turn("third"));
    QStringList order;
    for (int i = 0; i < 3; ++i) {
        const QList<QJsonObject> events = live.until("zephle", "done");
        ASSERT_FALSE(events.isEmpty()) << i;
        const QString id = events.first().value("turn").toString();
        ASSERT_FALSE(id.isEmpty());
        EXPECT_EQ(events.last().value("done").toString(), id) << "one turn's events never mix with another's";
        EXPECT_EQ(textOf(events), "One. Two.");
        order << QString::fromUtf8(h.read(h.runDir("chat", id) + "/heard"));
    }
    // The ids were gathered in the order the answers came, and each run's heard file tells which
    // line it answered.
    EXPECT_EQ(order, (QStringList{"first", "second", "third"}));
}

TEST(LiveCommand, AFailedTurnReportsAnErrorResultAndNoDone)
{
    EngineHome h;
    h.useScriptText("session sess-err\nerror rate_limit You have hit your rate limit.\n");
    Live live(h, {"--kind", "voice"});
    live.send(turn("hello"));
    const QString id = live.next().value("turn").toString();
    ASSERT_FALSE(id.isEmpty());
    // A failed turn ends with its result and sends no "done", so waiting for "done" here would run
    // into the timeout.
    const QList<QJsonObject> events = live.until("result", "");
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(events.last().value("is_error").toBool());
    EXPECT_EQ(events.last().value("session_id").toString(), "sess-err");
    const QString dir = h.runDir("chat", id);
    EXPECT_EQ(h.read(dir + "/status"), "error");
    EXPECT_EQ(h.read(dir + "/error_kind"), "rate_limit");
    const QJsonObject meta = jsonFile(dir + "/meta.json");
    EXPECT_TRUE(meta.value("is_error").toBool());
    EXPECT_EQ(meta.value("result").toString(), "You have hit your rate limit.");

    // The conversation goes on: the next turn is announced, not a late "done" of this one.
    live.send(turn("again"));
    const QJsonObject next = live.next();
    EXPECT_NE(next.value("turn").toString(), id);
    EXPECT_FALSE(next.contains("done"));
}

TEST(LiveCommand, AnAgentThatDiesFailsItsTurnAndTheNextTurnResumes)
{
    EngineHome h;
    h.useScriptText("session sess-dies\ntext Half an\nexit 3\n");
    Live live(h, {"--kind", "voice"});
    live.send(turn("one"));
    const QString id = live.next().value("turn").toString();
    const QList<QJsonObject> events = live.until("result", "");
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(events.last().value("is_error").toBool());
    const QString dir = h.runDir("chat", id);
    EXPECT_EQ(h.read(dir + "/status"), "error");
    EXPECT_TRUE(h.read(dir + "/stderr.txt").contains("exited with status 3"))
        << h.read(dir + "/stderr.txt").constData();
    EXPECT_EQ(jsonFile(dir + "/meta.json").value("exit_code").toInt(), 3);

    live.send(turn("two"));
    ASSERT_FALSE(live.next().value("turn").toString().isEmpty());
    // The new agent plays the same script and dies as well, so this turn too is awaited by its
    // result. By then the agent has been started and its arguments can be read.
    ASSERT_FALSE(live.until("result", "").isEmpty());
    EXPECT_EQ(optionValue(h.claudeArgs(), "--resume"), "sess-dies") << "a new agent on the same conversation";
}

TEST(LiveCommand, EndOfInputFinishesAShortTurnAndInterruptsALongOne)
{
    // The first script needs about 0.3 s after its first text, so it finishes with "done". The
    // second never ends by itself, so the process must interrupt it to exit.
    struct Case {
        const char* name;
        QByteArray script;
        const char* status;
        bool done;
    } cases[] = {
        {"a turn that ends soon", "text Soon. \nsleep 0.3\ntext Done.\nresult\n", "done", true},
        {"a turn that never ends", "text Starting. \nhang\n", "interrupted", false},
    };
    for (const Case& c : cases) {
        EngineHome h;
        h.useScriptText(c.script);
        Live live(h, {"--kind", "voice"});
        live.send(turn("go"));
        const QString id = live.next().value("turn").toString();
        ASSERT_FALSE(id.isEmpty()) << c.name;
        ASSERT_FALSE(live.next().isEmpty()) << c.name; // the first text: the agent is at work
        live.p.closeWriteChannel();
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(live.end(), 0) << c.name;
        // Tighter than the 20 s that end() allows: a hanging turn must be cut off within 8 s of
        // the input closing.
        EXPECT_LT(t.elapsed(), 8000) << c.name;
        bool done = false;
        // QProcess keeps output it has buffered after the process exits, so the events that came
        // during the shutdown are still read here.
        while (live.p.canReadLine()) {
            const QJsonObject e = QJsonDocument::fromJson(live.p.readLine()).object();
            done = done || e.value("done").toString() == id;
        }
        EXPECT_EQ(done, c.done) << c.name;
        EXPECT_EQ(h.read(h.runDir("chat", id) + "/status"), c.status) << c.name;
    }
}

TEST(LiveCommand, EndOfInputBeforeAnyTurnEndsQuietly)
{
    EngineHome h;
    // A context that could not be written costs the instructions, not the conversation.
    Live live(h, {"--kind", "voice", "--context", h.scratch("zephle-voice-missing.md")});
    live.p.closeWriteChannel();
    EXPECT_EQ(live.end(), 0);
    EXPECT_TRUE(live.p.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(h.runIds("chat").isEmpty());
}

TEST(LiveCommand, TerminationInterruptsTheTurnInProgress)
{
    EngineHome h;
    h.useScriptText("text Starting. \nhang\n");
    Live live(h, {"--kind", "phone"});
    live.send(turn("go"));
    const QString id = live.next().value("turn").toString();
    ASSERT_FALSE(live.next().isEmpty());
    ::kill(pid_t(live.p.processId()), SIGTERM);
    // Exit code 0 shows that SIGTERM was handled. Dying of the signal would give -102.
    EXPECT_EQ(live.end(), 0);
    EXPECT_EQ(h.read(h.runDir("chat", id) + "/status"), "interrupted");
    EXPECT_FALSE(QFileInfo::exists(h.agentDir("chat") + "/.live/" + id));
}

TEST(LiveCommand, ToolStartsAreForwardedAndASubAgentsTextIsNot)
{
    EngineHome h;
    h.useScriptText("text Let me see. \ntool mcp__zephle__weather {\"city\":\"Oslo\"}\ntool-result Rain.\n"
                    "subtext The sub-agent thinks aloud.\ntext It rains.\nresult\n");
    Live live(h, {"--kind", "voice"});
    live.send(turn("weather?"));
    const QList<QJsonObject> events = live.until("zephle", "done");
    ASSERT_FALSE(events.isEmpty());
    // The sub-agent's line is missing from the joined text, while the text before and after the
    // tool call is whole.
    EXPECT_EQ(textOf(events), "Let me see. It rains.");
    int starts = 0;
    for (const QJsonObject& e : events) {
        const QJsonObject inner = e.value("event").toObject();
        if (inner.value("type").toString() == "content_block_start") {
            ++starts;
            EXPECT_EQ(inner.value("content_block").toObject().value("name").toString(), "mcp__zephle__weather");
        }
        EXPECT_NE(e.value("type").toString(), "assistant") << "only the stream is forwarded";
        EXPECT_NE(e.value("type").toString(), "user");
    }
    EXPECT_EQ(starts, 1);
}

TEST(LiveCommand, APictureIsCopiedAsTheTurnArrives)
{
    EngineHome h;
    h.useScriptText(kAnswer);
    Live live(h, {"--kind", "telegram"});
    const QString png = h.scratch("zephle-tg-photo.png");
    // The bytes begin as a JPEG does although the name ends in .png. The copy keeps the extension,
    // but the type sent to the agent follows the content.
    EngineHome::write(png, "\xFF\xD8\xFF a photo");
    QJsonObject t = turn("what is this?");
    t.insert("image", png);
    live.send(t);
    const QString id = live.next().value("turn").toString();
    // The original is removed as soon as the turn is announced, so the test passes only if the
    // copy was made by then and not when the agent needs it.
    QFile::remove(png);
    ASSERT_FALSE(live.until("zephle", "done").isEmpty());
    const QString dir = h.runDir("chat", id);
    EXPECT_EQ(h.read(dir + "/input.png"), "\xFF\xD8\xFF a photo");
    // The copy may be read neither by the group nor by others.
    EXPECT_EQ(QFileInfo(dir + "/input.png").permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_TRUE(h.claudeStdin().contains("image/jpeg"));
}

TEST(LiveCommand, WithoutClaudeEveryTurnFails)
{
    EngineHome h;
    h.removeFake();
    Live live(h, {"--kind", "voice"});
    live.send(turn("hello"));
    const QString id = live.next().value("turn").toString();
    ASSERT_FALSE(id.isEmpty());
    // With no agent to start, the error result follows the announcement directly, with no stream
    // events between.
    const QJsonObject result = live.next();
    EXPECT_EQ(result.value("type").toString(), "result");
    EXPECT_TRUE(result.value("is_error").toBool());
    EXPECT_EQ(h.read(h.runDir("chat", id) + "/status"), "error");
    EXPECT_EQ(h.read(h.runDir("chat", id) + "/error_kind"), "claude_missing");
}

TEST(LiveCommand, LinesThatAreNoTurnAreIgnored)
{
    EngineHome h;
    h.useScriptText(kAnswer);
    Live live(h, {"--kind", "voice"});
    // Five lines that start no turn: text that is not JSON, an array, an object without "text", a
    // picture that does not exist, and an empty line. The next event must therefore announce the
    // real turn, and only one run folder may exist.
    live.p.write("not json\n[\"text\"]\n{\"language\":\"en\"}\n{\"text\":\"x\",\"image\":\"/nonexistent/a.png\"}\n\n");
    live.send(turn("real"));
    const QString id = live.next().value("turn").toString();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(h.read(h.runDir("chat", id) + "/heard"), "real");
    EXPECT_EQ(h.runIds("chat").size(), 1);
}

TEST(LiveCommand, RefusesBadCommandLines)
{
    // In order: no conversation named, an unknown one, no kind, an unknown kind, an unknown
    // option, and an option without its value.
    struct Case {
        QStringList args;
        int code;
    } cases[] = {
        {{"live"}, 2},
        {{"live", "talk", "--kind", "voice"}, 2},
        {{"live", "chat"}, 2},
        {{"live", "chat", "--kind", "radio"}, 2},
        {{"live", "chat", "--kind", "voice", "--bogus", "x"}, 2},
        {{"live", "chat", "--kind", "voice", "--model"}, 2},
    };
    for (const Case& c : cases) {
        EngineHome h;
        const EngineResult r = h.run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        // Standard output carries only events, so the refusal goes to standard error.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("zephle: ")) << r.err.constData();
    }
}

} // namespace
