/*
 * Drives one long-lived agent process from a single event loop. Input lines become queued turns,
 * startNext() gives the first of them a run folder and sends it to the agent, and agentLine()
 * records and forwards what comes back until a result line leads to endTurn(), which starts the
 * next. At most one turn is held in current_, and both ways of closing it move it out first, so
 * none is closed twice. The session id of a finished turn is kept for a later agent to resume.
 * quit() only sets a flag, on which the loop in exec() ends.
 */
#include "live_chat.h"

#include "agent_process.h"
#include "agent_stream.h"
#include "claude_command.h"
#include "files.h"
#include "live_runs.h"
#include "worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

// A turn line names its picture by path; its text is speech, never this long.
constexpr qsizetype kLiveLineLimit = 16 * 1024 * 1024;
constexpr qsizetype kStderrKeep = 64 * 1024;
// How long a turn in progress may still take once the input has ended.
constexpr int kGraceMs = 1500;

// Carries a signal from the handler into the event loop, where signalled() reads it. It stands
// outside the class because a handler is given no object.
int signalPipe[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions, and write() is one, so the real work
// waits for signalled(). On a full pipe the byte is dropped without blocking, and those already
// waiting wake the loop just as well.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

} // namespace

// The turn being answered: its run folder and what the agent has said in it so far.
struct LiveChat::Current {
    explicit Current(RunFolder r) : run(std::move(r)) {}
    RunFolder run;
    AgentStream stream;
    QFile events;
    QElapsedTimer clock;
    // True once the id is in the run folder, so it is written a single time; a resumed
    // conversation starts with it set.
    bool wroteSession = false;
    bool wroteModel = false;
};

LiveChat::LiveChat(DataHome home, QString kind, Job job, std::optional<QString> resume)
    : home_(std::move(home)), kind_(std::move(kind)), job_(std::move(job)), session_(std::move(resume))
{
}

LiveChat::~LiveChat() = default;

std::optional<LiveChat::Turn> LiveChat::parseTurn(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (!o.value(QLatin1String("text")).isString())
        return std::nullopt;
    Turn t;
    t.text = o.value(QLatin1String("text")).toString();
    // A missing or non-string value comes out as an empty string, and message() then leaves the
    // language line out.
    t.language = o.value(QLatin1String("language")).toString();
    t.recognizer = o.value(QLatin1String("recognizer")).toString();
    const QJsonValue note = o.value(QLatin1String("note"));
    if (note.isString() && !note.toString().isEmpty())
        t.note = note.toString();
    const QJsonValue image = o.value(QLatin1String("image"));
    if (image.isString() && !image.toString().isEmpty()) {
        // The app deletes the picture soon after sending it: its bytes are read now.
        t.image = readBytes(image.toString(), kPictureLimit);
        if (!t.image)
            return std::nullopt;
    }
    return t;
}

QString LiveChat::message(const Turn& turn)
{
    // A note "N", the language "de" and the text "Hallo" give N, a blank line, the language remark
    // in brackets, a blank line and Hallo.
    QString out;
    if (turn.note)
        out += *turn.note + QStringLiteral("\n\n");
    if (!turn.language.isEmpty())
        out += QStringLiteral("(The user spoke in the language \"%1\".)\n\n").arg(turn.language);
    return out + turn.text;
}

int LiveChat::exec()
{
    // Writes to an app that has gone must fail, not end us before the turn is marked.
    ::signal(SIGPIPE, SIG_IGN);
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(s, &sa, nullptr);
        signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(signalNotifier_, &QSocketNotifier::activated, this, [this] { signalled(); });
    }
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    // Input is non-blocking because readInput() reads until nothing is left; a blocking read there
    // would hold up the agent's output and the signals too.
    inputNotifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(inputNotifier_, &QSocketNotifier::activated, this, [this] { readInput(); });

    agent_.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&agent_, &QProcess::readyReadStandardOutput, this, [this] { readAgent(); });
    connect(&agent_, &QProcess::readyReadStandardError, this, [this] {
        agentErrors_ += agent_.readAllStandardError();
        // Only the tail matters for an error report. The buffer may grow to 131072 bytes and is
        // then cut to its last 65536, which saves a copy at each small read.
        if (agentErrors_.size() > 2 * kStderrKeep)
            agentErrors_ = agentErrors_.right(kStderrKeep);
    });
    connect(&agent_, &QProcess::finished, this, [this] { agentEnded(); });
    // Up before the first turn, so the first answer does not wait for the agent's start.
    ensureAgent();

    // Made before the loop runs, since inputEnded() starts the timer without checking that it
    // exists.
    grace_ = new QTimer(this);
    grace_->setSingleShot(true);
    connect(grace_, &QTimer::timeout, this, [this] {
        interruptTurn(QStringLiteral("zephle: the conversation ended before the answer was finished"));
        quit(0);
    });
    while (!ending_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return exitCode_;
}

void LiveChat::readInput()
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return; // nothing more for now
        if (n == 0) {
            // A pipe at its end stays readable, so an enabled notifier would fire without pause.
            inputNotifier_->setEnabled(false);
            // A last line without a newline is still a turn.
            if (!input_.trimmed().isEmpty())
                takeLine(std::exchange(input_, {}));
            inputEnded();
            return;
        }
        input_.append(chunk, n);
        qsizetype nl;
        while ((nl = input_.indexOf('\n')) >= 0) {
            const QByteArray line = input_.left(nl);
            input_.remove(0, nl + 1);
            takeLine(line);
        }
        // Complete lines have been taken out by now, so only an unfinished one is measured against
        // the limit.
        if (input_.size() > kLiveLineLimit)
            input_.clear(); // not a turn line
    }
}

void LiveChat::takeLine(const QByteArray& line)
{
    // The input can close while readInput() is still handing out lines, when a failed print()
    // calls inputEnded(); the lines left over are dropped here.
    if (line.trimmed().isEmpty() || !inputOpen_)
        return;
    if (auto turn = parseTurn(line)) {
        queue_.enqueue(std::move(*turn));
        startNext();
    }
}

bool LiveChat::ensureAgent()
{
    if (agent_.state() != QProcess::NotRunning)
        return true;
    // A new agent continues the conversation the earlier one had.
    job_.claude.resume = session_;
    // Half a line left by the old process must not run into the first line of the new one.
    agentBuffer_.clear();
    return startAgent(job_, agent_);
}

void LiveChat::startNext()
{
    // Called for each new line as well as after each turn: while one is being answered the queue
    // is left alone, and endTurn() calls again.
    if (current_ || queue_.isEmpty() || ending_)
        return;
    const Turn turn = queue_.dequeue();

    QString why;
    auto run = RunFolder::create(home_, QStringLiteral("chat"), &why);
    if (!run)
        return; // without a folder there is no turn to announce; the app hears the end of input
    bool ok = run->write(QStringLiteral("kind"), kind_) && run->write(QStringLiteral("mode"), kind_)
              && run->write(QStringLiteral("heard"), turn.text);
    if (session_) {
        // Every turn continues the conversation: its own session is the same one.
        ok = ok && run->write(QStringLiteral("resume"), *session_)
             && run->write(QStringLiteral("session_id"), *session_);
    }
    if (job_.claude.model)
        ok = ok && run->write(QStringLiteral("model"), *job_.claude.model);
    ok = ok && run->write(QStringLiteral("status"), QStringLiteral("working"));
    if (turn.image)
        ok = ok && writeAtomic(run->file(QStringLiteral("input.png")), *turn.image, 0600);
    // A turn whose folder could not be prepared in full is neither announced nor sent to the
    // agent.
    if (!ok || !finishStart(*run, ::getpid(), turn.text)) {
        discardRun(*run);
        return;
    }
    // From here on the turn is under way, so a failure has to go through endTurn(), which gives
    // the folder its final status.
    current_ = std::make_unique<Current>(*run);
    current_->clock.start();
    current_->wroteSession = session_.has_value();
    current_->wroteModel = job_.claude.model.has_value();
    current_->events.setFileName(run->file(QStringLiteral("events.jsonl")));
    current_->events.open(QIODevice::WriteOnly | QIODevice::Append);
    agentErrors_.clear();

    // The app learns the run id before any answer text. With current_ already set, a failed write
    // here makes inputEnded() start the grace timer instead of quitting at once.
    print(compact({{"type", "zephle"}, {"turn", run->id()}}));

    if (!ensureAgent()) {
        endTurn(false, QStringLiteral("zephle: claude not found or could not be started"));
        return;
    }
    QJsonArray content{QJsonObject{{"type", "text"}, {"text", message(turn)}}};
    if (turn.image) {
        content.append(QJsonObject{{"type", "image"},
                                   {"source", QJsonObject{{"type", "base64"},
                                                          {"media_type", imageType(*turn.image)},
                                                          {"data", QString::fromLatin1(turn.image->toBase64())}}}});
    }
    const QJsonObject line{{"type", "user"}, {"message", QJsonObject{{"role", "user"}, {"content", content}}}};
    // The newline marks the end of the message: compact JSON holds none itself, as line breaks
    // inside strings are escaped.
    agent_.write(compact(line) + '\n');
}

void LiveChat::readAgent()
{
    agentBuffer_ += agent_.readAllStandardOutput();
    qsizetype nl;
    // Output arrives in arbitrary pieces, and an unfinished line waits in the buffer. Each line is
    // cut out before agentLine() gets it, because that call may end the turn and start another,
    // and a new agent start clears this buffer.
    while ((nl = agentBuffer_.indexOf('\n')) >= 0) {
        QByteArray line = agentBuffer_.left(nl);
        agentBuffer_.remove(0, nl + 1);
        agentLine(std::move(line));
    }
}

void LiveChat::agentLine(QByteArray line)
{
    while (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty() || !current_)
        return; // between turns the agent has nothing to say to anyone
    Current& c = *current_;
    // Lines that feed() turns down stay out of events.jsonl. The flush after each one lets another
    // process follow the file while the answer grows.
    if (c.stream.feed(line)) {
        c.events.write(line + '\n');
        c.events.flush();
    }
    if (c.stream.sessionId && !c.wroteSession) {
        c.wroteSession = true;
        c.run.write(QStringLiteral("session_id"), *c.stream.sessionId);
    }
    if (c.stream.model && !c.wroteModel) {
        c.wroteModel = true;
        c.run.write(QStringLiteral("model"), *c.stream.model);
    }
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    const QString type = o.value(QLatin1String("type")).toString();
    // Only the main conversation speaks: a sub-agent's text is not the answer.
    const QJsonValue parent = o.value(QLatin1String("parent_tool_use_id"));
    if (type == QLatin1String("stream_event") && (parent.isNull() || parent.isUndefined()))
        print(compact(o));
    // This has to stay the last step: endTurn() destroys the turn that `c` refers to.
    if (type == QLatin1String("result") && c.stream.result)
        endTurn(!o.value(QLatin1String("is_error")).toBool(), QString());
}

void LiveChat::endTurn(bool ok, const QString& reason)
{
    if (!current_)
        return;
    // Taken out first, so current_ is empty when startNext() runs at the end and a nested call
    // returns at once. The turn itself lives in `done` until this function returns.
    std::unique_ptr<Current> done = std::move(current_);
    Current& c = *done;
    c.events.close();
    // The id the agent reported replaces the one known so far, since the next agent start resumes
    // from session_.
    if (c.stream.sessionId)
        session_ = c.stream.sessionId;
    if (session_ && !c.wroteSession)
        c.run.write(QStringLiteral("session_id"), *session_);

    QJsonObject meta = c.stream.result.value_or(QJsonObject());
    const QString answer = meta.value(QLatin1String("result")).toString();
    // A successful turn gets a result.md even when the answer is empty; a failed one only when
    // there is some text to keep.
    if (ok || !answer.isEmpty())
        c.run.write(QStringLiteral("result.md"), answer);
    if (!c.stream.result)
        meta = QJsonObject{{"result", QStringLiteral("Claude Code ended without an answer.")}};
    if (!ok && meta.value(QLatin1String("result")).toString().trimmed().isEmpty())
        meta.insert("result", QStringLiteral("Claude Code failed."));
    meta.remove(QStringLiteral("type"));
    meta.insert("is_error", !ok);
    const bool agentGone = agent_.state() == QProcess::NotRunning;
    // The agent normally outlives the turn, which then counts as exit code 0. Once it is gone, a
    // crash gives -1 and a normal exit its own code.
    const int exitCode = agentGone ? (agent_.exitStatus() == QProcess::CrashExit ? -1 : agent_.exitCode()) : 0;
    meta.insert("exit_code", exitCode);
    meta.insert("duration_ms", durationMs(meta, c.clock.elapsed()));
    if (session_ && !meta.contains(QLatin1String("session_id")))
        meta.insert("session_id", *session_);
    writeAtomic(c.run.file(QStringLiteral("meta.json")), compact(meta) + '\n');
    if (!ok) {
        // The agent's error output comes first, then stray lines, the answer and the reason, each
        // ending in a newline, and the whole passes through redactSecrets() before it is written.
        QString text = QString::fromUtf8(agentErrors_.right(kStderrKeep));
        for (const QString& stray : std::as_const(c.stream.strayOutput))
            text += stray + '\n';
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        if (!answer.trimmed().isEmpty())
            text += answer.trimmed() + '\n';
        if (!reason.isEmpty())
            text += reason + '\n';
        c.run.write(QStringLiteral("stderr.txt"), redactSecrets(text));
        QStringList texts = c.stream.errorTexts;
        texts << QString::fromUtf8(agentErrors_);
        // A missing program is recognised by the words "not found" in the reason startNext()
        // passes, so that text and this test must change together.
        const bool missing = reason.contains(QLatin1String("not found"));
        c.run.write(QStringLiteral("error_kind"),
                    missing ? QStringLiteral("claude_missing") : errorKind(c.stream.reportedError, texts));
    }
    // The folder is complete before the app hears the end.
    c.run.write(QStringLiteral("status"), ok ? QStringLiteral("done") : QStringLiteral("error"));
    releaseRun(c.run);

    QJsonObject result{{"type", "result"}, {"is_error", !ok}};
    if (session_)
        result.insert("session_id", *session_);
    print(compact(result));
    if (ok)
        print(compact({{"type", "zephle"}, {"done", c.run.id()}}));

    // A failed print() above may already have closed the input and quit; quitting again then
    // changes nothing.
    if (!inputOpen_)
        quit(0);
    else
        startNext();
}

void LiveChat::interruptTurn(const QString& why)
{
    if (!current_)
        return;
    // Unlike endTurn() this writes no meta.json, sends the app no result line and starts no
    // further turn, as the callers go on to quit.
    std::unique_ptr<Current> gone = std::move(current_);
    gone->events.close();
    if (gone->stream.sessionId && !gone->wroteSession)
        gone->run.write(QStringLiteral("session_id"), *gone->stream.sessionId);
    // A turn `stop` ended gets its final status from `stop`.
    if (gone->run.has(QStringLiteral("stopped")))
        return;
    gone->run.write(QStringLiteral("stderr.txt"), why + '\n');
    gone->run.write(QStringLiteral("status"), QStringLiteral("interrupted"));
    releaseRun(gone->run);
}

void LiveChat::agentEnded()
{
    // Whatever it printed last still belongs to the turn.
    readAgent();
    // The last line may lack its newline, and readAgent() leaves such a line in the buffer.
    if (!agentBuffer_.isEmpty())
        agentLine(std::exchange(agentBuffer_, {}));
    agentErrors_ += agent_.readAllStandardError();
    if (!current_)
        return; // the next turn starts a new agent on the same conversation
    const int code = agent_.exitStatus() == QProcess::CrashExit ? -1 : agent_.exitCode();
    // A crash (-1) and an exit with 0 both read as ended without a result; only a positive code is
    // quoted, such as "exited with status 2".
    endTurn(false, code > 0 ? QStringLiteral("zephle: claude exited with status %1").arg(code)
                            : QStringLiteral("zephle: claude ended without a result"));
}

void LiveChat::inputEnded()
{
    inputOpen_ = false;
    queue_.clear(); // never announced: the app counts them failed when we end
    // With a turn in progress, whichever comes first ends the process: endTurn(), which sees the
    // input closed, or the timer after 1500 ms.
    if (!current_)
        quit(0);
    else
        grace_->start(kGraceMs);
}

void LiveChat::signalled()
{
    char buf[16];
    // Emptied completely, because the notifier fires again as long as a byte is left. Several
    // signals in a row thus count as one.
    while (::read(signalPipe[0], buf, sizeof buf) > 0) {}
    // The turn is marked before quit() ends the agent, so its folder does not depend on how that
    // goes.
    interruptTurn(QStringLiteral("zephle: the conversation was ended by a signal"));
    quit(0);
}

void LiveChat::stopAgent()
{
    if (agent_.state() == QProcess::NotRunning)
        return;
    // Cut off first, or the agent's end would come back through agentEnded() and be treated as a
    // failure of its own.
    agent_.disconnect(this);
    endAgent(agent_, 500);
}

void LiveChat::quit(int code)
{
    // The first call decides the exit code.
    if (ending_)
        return;
    stopAgent();
    exitCode_ = code;
    ending_ = true;
}

bool LiveChat::print(const QByteArray& line)
{
    const QByteArray out = line + '\n';
    // Flushed at each line, since output to a pipe is otherwise held back in blocks and the app
    // would see the answer late.
    const bool ok
        = std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) && std::fflush(stdout) == 0;
    // inputEnded() clears inputOpen_, so later failures only return false and do not start the
    // ending again.
    if (!ok && inputOpen_) {
        // Nobody reads us any more: the conversation is over.
        inputNotifier_->setEnabled(false);
        inputEnded();
    }
    return ok;
}

} // namespace engine
