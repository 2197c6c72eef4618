// `warm`: the agent is up before the request comes. The process prints "ready", takes one
// request line on standard input, names its run folder with " working" and carries the run.
#include "engine_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace enginetest;

namespace {

// Capture 1 is the agent and capture 2 the run id, which may end in a two-digit suffix, as in
// "20260105-101500-02". The newline is part of the pattern, so an unfinished line does not match.
const QRegularExpression
    workingLine(QStringLiteral("^agents/([^/ ]+)/runs/([0-9]{8}-[0-9]{6}(?:-[0-9]{2})?) working\n$"));

// One warm process of a test home, spoken to line by line.
struct Warm {
    QProcess p;

    // Waits only until the process exists. "ready" comes later and is read by the test with
    // line(), as the first line of output.
    Warm(const EngineHome& h, const QStringList& args)
    {
        p.setProcessEnvironment(h.env());
        p.start(engineBinary, QStringList{"warm"} + args);
        p.waitForStarted(10000);
    }
    // A failed ASSERT leaves a test early, so the process may still be running here. The tests
    // declare the home before the Warm, so this runs first and the process is ended before its
    // home is destroyed.
    ~Warm()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    // The next line of standard output, or empty when none comes in time.
    QByteArray line(int ms = 20000)
    {
        // Waits in steps of 100 ms, so the end of the process is noticed soon and not after the
        // whole limit. The line keeps its newline, which is why callers compare with "ready\n".
        QElapsedTimer t;
        t.start();
        while (!p.canReadLine()) {
            if (t.elapsed() > ms)
                return {};
            // A process can print its last line and exit within one step, so the buffer is looked
            // at once more before giving up.
            if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning)
                return p.canReadLine() ? p.readLine() : QByteArray();
        }
        return p.readLine();
    }
    void send(const QByteArray& bytes)
    {
        // QProcess buffers what is written and no event loop runs in these tests, so the bytes are
        // pushed out here.
        p.write(bytes);
        p.waitForBytesWritten(5000);
    }
    int end(int ms = 20000)
    {
        // -100 means still running and -102 means ended by a crash or signal. Exit codes on Linux
        // lie between 0 and 255, so neither can be mistaken for one.
        if (!p.waitForFinished(ms))
            return -100;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -102;
    }
};

QString idOf(const QByteArray& line)
{
    // An empty line from a timeout, or any other text, gives an empty id, so callers need only
    // check that the id is not empty.
    const auto m = workingLine.match(QString::fromUtf8(line));
    return m.hasMatch() ? m.captured(2) : QString();
}

TEST(WarmCommand, StartsTheAgentBeforeTheRequestAndCarriesTheRun)
{
    EngineHome h;
    h.useScript("enhance");
    Warm w(h, {"enhance", "--model", "claude-sonnet-5-5"});
    ASSERT_EQ(w.line(), "ready\n");
    // The agent is already running, with the model, and has had no message yet.
    ASSERT_TRUE(h.waitFor([&] { return !h.claudeArgs().isEmpty(); }));
    EXPECT_EQ(optionValue(h.claudeArgs(), "--model"), "claude-sonnet-5-5");
    EXPECT_TRUE(h.claudeStdin().isEmpty());
    EXPECT_TRUE(h.runIds("enhance").isEmpty());

    const QString png = h.scratch("zephle-warm-A.png");
    const QString md = h.scratch("zephle-warm-A.md");
    EngineHome::write(png, "\x89PNG fake picture");
    EngineHome::write(md, "The user's open document.");
    // A request ends at its first newline, so the one inside the text is sent escaped and becomes
    // a real newline in input.md. The text opens with "--context:" to show that it is taken as
    // text and not as an option.
    const QByteArray request = "{\"context\":\"" + md.toUtf8() + "\",\"image\":\"" + png.toUtf8()
                               + "\",\"text\":\"--context: make this\\nclearer\"}\n";
    w.send(request);
    const QByteArray started = w.line();
    const QString id = idOf(started);
    ASSERT_FALSE(id.isEmpty()) << started.constData();
    EXPECT_TRUE(started.startsWith("agents/enhance/runs/"));
    // The app deletes its files as soon as it sees that line; the run has its own copies.
    QFile::remove(png);
    QFile::remove(md);

    const QString dir = h.runDir("enhance", id);
    EXPECT_EQ(h.read(dir + "/input.md"), "--context: make this\nclearer");
    EXPECT_EQ(h.read(dir + "/kind"), "chat");
    EXPECT_EQ(h.read(dir + "/input.png"), "\x89PNG fake picture");
    EXPECT_EQ(h.read(dir + "/context.md"), "The user's open document.");
    EXPECT_EQ(h.read(dir + "/pid").toLongLong(), w.p.processId()) << "the warm process carries its run";

    EXPECT_EQ(h.waitForEnd("enhance", id), "done");
    EXPECT_EQ(h.read(dir + "/result.md"), "<prompt>Rewrite the report in three short paragraphs.</prompt>");
    EXPECT_EQ(h.read(dir + "/model"), "claude-sonnet-5-5");
    const QByteArray message = h.claudeStdin();
    EXPECT_TRUE(message.contains("make this\\nclearer")) << message.constData();
    EXPECT_TRUE(message.contains("The user's open document.")) << message.constData();
    EXPECT_TRUE(message.contains("\"type\":\"image\"")) << message.constData();
    EXPECT_EQ(w.end(), 0) << "spent after its one run";
    // The run that was announced is the only one: warming up left no folder of its own.
    EXPECT_EQ(h.runIds("enhance"), QStringList{id});
}

TEST(WarmCommand, ResumesTheGivenSession)
{
    EngineHome h;
    h.useScript("guide");
    Warm w(h, {"guide", "--resume", "sess-42", "--model", "sonnet"});
    ASSERT_EQ(w.line(), "ready\n");
    w.send("{\"text\":\"Where is Save?\",\"image\":null,\"context\":\"\"}\n");
    const QString id = idOf(w.line());
    ASSERT_FALSE(id.isEmpty());
    const QString dir = h.runDir("guide", id);
    EXPECT_EQ(h.read(dir + "/resume"), "sess-42");
    EXPECT_EQ(h.read(dir + "/session_id"), "sess-42");
    EXPECT_FALSE(QFileInfo::exists(dir + "/input.png")) << "null and empty name no file";
    EXPECT_FALSE(QFileInfo::exists(dir + "/context.md"));
    // The agent's arguments are waited for here, not read at once, because the working line does
    // not promise that they have been recorded.
    ASSERT_TRUE(h.waitFor([&] { return !h.claudeArgs().isEmpty(); }));
    EXPECT_EQ(optionValue(h.claudeArgs(), "--resume"), "sess-42");
    EXPECT_EQ(h.waitForEnd("guide", id), "done");
    EXPECT_EQ(w.end(), 0);
}

TEST(WarmCommand, EndOfInputBeforeARequestEndsTheProcessAndItsAgent)
{
    EngineHome h;
    Warm w(h, {"enhance"});
    ASSERT_EQ(w.line(), "ready\n");
    ASSERT_TRUE(h.waitFor([&] { return !h.claudeArgs().isEmpty(); }));
    // Closing the channel gives the process an end of input in place of a request, which counts as
    // a normal end with code 0, unlike a malformed request, which ends with 1.
    w.p.closeWriteChannel();
    EXPECT_EQ(w.end(), 0);
    EXPECT_TRUE(w.p.readAllStandardOutput().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(h.agentDir("enhance") + "/runs")) << "no run was made";
    EXPECT_TRUE(h.claudeStdin().isEmpty());
}

TEST(WarmCommand, ABadRequestEndsTheProcessWithoutAWorkingLine)
{
    // Each request spoils one thing. An image of 7 is refused although null is accepted as no
    // image, and a path that cannot be read must fail before a run folder is made.
    struct Case {
        const char* name;
        QByteArray request;
    } cases[] = {
        {"not JSON", "make it better\n"},
        {"an array", "[\"text\"]\n"},
        {"no text", "{\"image\":\"\"}\n"},
        {"a text that is no string", "{\"text\":42}\n"},
        {"an image that is no string", "{\"text\":\"x\",\"image\":7}\n"},
        {"a missing picture", "{\"text\":\"x\",\"image\":\"/nonexistent/zephle-warm-X.png\"}\n"},
        {"a missing context", "{\"text\":\"x\",\"context\":\"/nonexistent/zephle-warm-X.md\"}\n"},
    };
    for (const Case& c : cases) {
        // A warm process takes one request and ends, so every case needs a new one.
        EngineHome h;
        Warm w(h, {"enhance"});
        ASSERT_EQ(w.line(), "ready\n") << c.name;
        w.send(c.request);
        EXPECT_EQ(w.end(), 1) << c.name;
        EXPECT_TRUE(w.p.readAllStandardOutput().isEmpty()) << c.name;
        const QByteArray err = w.p.readAllStandardError();
        EXPECT_TRUE(err.startsWith("zephle: ") && err.count('\n') == 1) << c.name << ": " << err.constData();
        EXPECT_TRUE(h.runIds("enhance").isEmpty()) << c.name;
    }
}

TEST(WarmCommand, RefusesWhatItCannotStart)
{
    // Code 2 stands for arguments that are refused: no agent, an agent that warm does not take, an
    // unknown option, an option without its value. Code 1 means the arguments were fine but the
    // agent could not be started.
    struct Case {
        QStringList args;
        int code;
        bool fake;
    } cases[] = {
        {{}, 2, true},
        {{"chat"}, 2, true},
        {{"enhance", "--bogus", "x"}, 2, true},
        {{"enhance", "--model"}, 2, true},
        {{"enhance"}, 1, false}, // no claude to start: no "ready", so the app stays cold
    };
    for (const Case& c : cases) {
        EngineHome h;
        if (!c.fake)
            h.removeFake();
        const EngineResult r = h.run(QStringList{"warm"} + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_TRUE(r.err.startsWith("zephle: ")) << r.err.constData();
    }
}

TEST(WarmCommand, ATerminatedWarmProcessMarksItsRunInterrupted)
{
    EngineHome h;
    h.useScript("hang");
    Warm w(h, {"enhance"});
    ASSERT_EQ(w.line(), "ready\n");
    w.send("{\"text\":\"never mind\"}\n");
    const QString id = idOf(w.line());
    ASSERT_FALSE(id.isEmpty());
    // Waits until the agent's output has reached the run's events, so the signal arrives in the
    // middle of a run and not before it.
    ASSERT_TRUE(h.waitFor([&] { return h.read(h.runDir("enhance", id) + "/events.jsonl").contains("Still working"); }));
    // Closing its input after the request does not end the run.
    w.p.closeWriteChannel();
    EXPECT_FALSE(w.p.waitForFinished(500));
    EXPECT_EQ(h.read(h.runDir("enhance", id) + "/status"), "working");

    ::kill(pid_t(w.p.processId()), SIGTERM);
    // 0 shows that the process handled SIGTERM and left by itself. Had the signal killed it, end()
    // would give -102 and nothing would have been left to write the final status.
    EXPECT_EQ(w.end(), 0);
    EXPECT_EQ(h.read(h.runDir("enhance", id) + "/status"), "interrupted");
}

} // namespace

namespace {

TEST(WarmCommand, StopEndsTheWarmProcessAndNothingIsWrittenAfterTheFinalStatus)
{
    EngineHome h;
    // The answer would come 3 s after it began: well after the stop.
    h.useScriptText("text Half an answer\nsleep 3\ntext  and the rest.\nresult\n");
    Warm w(h, {"enhance"});
    ASSERT_EQ(w.line(), "ready\n");
    w.send("{\"text\":\"Take your time\"}\n");
    const QString id = idOf(w.line());
    ASSERT_FALSE(id.isEmpty());
    const QString dir = h.runDir("enhance", id);
    ASSERT_TRUE(h.waitFor([&] { return h.read(dir + "/events.jsonl").contains("Half an answer"); }));
    // Kept before the stop, since QProcess reports a process id of 0 once the process has ended.
    const qint64 pid = w.p.processId();

    const EngineResult s = h.run({"stop", "enhance"});
    EXPECT_EQ(s.code, 0) << s.err.constData();
    EXPECT_EQ(h.read(dir + "/status"), "interrupted");
    EXPECT_TRUE(QFileInfo::exists(dir + "/stopped"));
    EXPECT_FALSE(groupAlive(pid)) << "the warm process and its agent are gone when stop returns";
    // Any way of ending will do here, by exit or by signal. Only -100, still running, is a
    // failure.
    EXPECT_NE(w.end(5000), -100);

    // Past the moment the agent would have answered: the final status is still the last word.
    QThread::msleep(3500);
    EXPECT_EQ(h.read(dir + "/status"), "interrupted");
    EXPECT_FALSE(QFileInfo::exists(dir + "/result.md"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/meta.json"));
    // The status file's own time is the limit for every other file in the run folder, hidden ones
    // included. An equal time passes, because two writes close together can carry the same stamp.
    const QDateTime final = QFileInfo(dir + "/status").lastModified();
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        EXPECT_LE(f.lastModified(), final) << qPrintable(f.fileName()) << " was written after the final status";
}

} // namespace
