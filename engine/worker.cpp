#include "worker.h"

#include "agent_process.h"
#include "agent_stream.h"
#include "claude_command.h"
#include "data_home.h"
#include "files.h"
#include "live_runs.h"
#include "run_folder.h"
#include "run_launcher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

volatile sig_atomic_t g_signalled = 0;

void onSignal(int) { g_signalled = 1; }

void enterOwnSession()
{
    // Our own session, so `stop` can end the worker (and with it its agent), and a signal to
    // the app's group leaves the run alone.
    ::setsid();
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
}

// A run whose agent is still busy after this long is ended, so it cannot block its
// mission's schedule and every meeting for ever.
constexpr qint64 kMaxRunMs = 60LL * 60 * 1000;
// A visible run stays "working" at least this long after it is listed, so the app's store
// sees it working before it sees it finished, and hands it on.
constexpr qint64 kMinWorkingMs = 2000;
constexpr qsizetype kStderrKeep = 64 * 1024;

bool startAgentProcess(const Job& job, const QString& claude, QProcess& p)
{
    QDir().mkpath(job.workdir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (job.thinkingTokens)
        env.insert(QStringLiteral("MAX_THINKING_TOKENS"), QString::number(*job.thinkingTokens));
    p.setProgram(claude);
    p.setArguments(job.claude.arguments());
    p.setWorkingDirectory(job.workdir);
    p.setProcessEnvironment(env);
    bindToEngine(p, mode_t(userUmask()));
    p.start();
    return p.waitForStarted(10000);
}

class Worker {
public:
    explicit Worker(const QString& dir) : run_(dir), home_(DataHome::fromEnvironment()) {}

    int exec()
    {
        clock_.start();
        if (!claimRun(run_))
            return 1; // the launch gave up and removed the folder
        if (stoppedBeforeStart())
            return onSignalled(nullptr);
        const auto job = Job::load(run_);
        if (!job)
            return failEarly(QStringLiteral("zephle: the run's job cannot be read"));
        job_ = *job;
        const auto claude = findClaude(QProcessEnvironment::systemEnvironment());
        if (!claude) {
            claudeMissing_ = true;
            notes_ << QStringLiteral("zephle: claude not found");
            return finish();
        }
        return runAgent(*claude);
    }

private:
    QByteArray message() const
    {
        QString text;
        if (!job_.preamble.isEmpty())
            text += job_.preamble + "\n\n";
        if (const auto context = readBytes(run_.file(QStringLiteral("context.md"))))
            text += "Here is the context:\n\n<context>\n" + QString::fromUtf8(*context).trimmed() + "\n</context>\n\n";
        text += readText(run_.file(QStringLiteral("input.md"))).value_or(QString());
        QJsonArray content{QJsonObject{{"type", "text"}, {"text", text}}};
        if (const auto image = readBytes(run_.file(QStringLiteral("input.png")), kPictureLimit)) {
            content.append(QJsonObject{{"type", "image"},
                                       {"source", QJsonObject{{"type", "base64"},
                                                              {"media_type", imageType(*image)},
                                                              {"data", QString::fromLatin1(image->toBase64())}}}});
        }
        const QJsonObject line{{"type", "user"}, {"message", QJsonObject{{"role", "user"}, {"content", content}}}};
        return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }

    // The worker records itself as the carrier before it looks for the marker, and `stop`
    // marks a run before it looks for the carrier: so a stop that found no carrier to signal
    // has left its marker by now, and one that comes later finds us.
    bool stoppedBeforeStart() const { return g_signalled || run_.has(QStringLiteral("stopped")); }

public:
    // The run's agent is already running (a warm process started it before its request
    // came): hand it the request and follow it like one of our own.
    int carry(QProcess& p)
    {
        clock_.start();
        // This process recorded itself as the carrier before input.md.
        if (stoppedBeforeStart())
            return onSignalled(&p);
        const auto job = Job::load(run_);
        if (!job)
            return failEarly(QStringLiteral("zephle: the run's job cannot be read"));
        job_ = *job;
        return follow(p);
    }

private:
    int runAgent(const QString& claude)
    {
        if (g_signalled)
            return onSignalled(nullptr);
        QProcess p;
        if (!startAgentProcess(job_, claude, p)) {
            notes_ << QStringLiteral("zephle: claude could not be started");
            return finish();
        }
        return follow(p);
    }

    int follow(QProcess& p)
    {
        run_.setCarrier(p.processId(), RunFolder::agentCarrier());
        p.write(message());
        p.closeWriteChannel();

        events_.setFileName(run_.file(QStringLiteral("events.jsonl")));
        events_.open(QIODevice::WriteOnly | QIODevice::Append);
        while (p.state() != QProcess::NotRunning) {
            if (!p.waitForReadyRead(100))
                p.waitForFinished(100);
            drain(p, false);
            if (g_signalled)
                return onSignalled(&p);
            if (clock_.elapsed() > kMaxRunMs) {
                notes_ << QStringLiteral("zephle: claude did not finish within %1 minutes").arg(kMaxRunMs / 60000);
                timedOut_ = true;
                killAgent(p);
                break;
            }
        }
        drain(p, true);
        crashed_ = p.exitStatus() == QProcess::CrashExit;
        exitCode_ = crashed_ ? -1 : p.exitCode();
        if (crashed_ && !timedOut_)
            notes_ << QStringLiteral("zephle: claude ended abnormally");
        events_.close();
        return finish();
    }

    void drain(QProcess& p, bool atEnd)
    {
        while (p.canReadLine())
            take(p.readLine());
        if (atEnd) {
            const QByteArray rest = p.readAllStandardOutput();
            for (const QByteArray& line : rest.split('\n'))
                take(line);
        }
        stderr_ += p.readAllStandardError();
        if (stderr_.size() > 2 * kStderrKeep)
            stderr_ = stderr_.right(kStderrKeep);
    }

    void take(QByteArray line)
    {
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return;
        if (stream_.feed(line)) {
            events_.write(line + '\n');
            events_.flush();
        }
        // The session and the model are written as soon as the agent names them.
        if (stream_.sessionId && !wroteSession_) {
            wroteSession_ = true;
            if (!job_.claude.resume)
                run_.write(QStringLiteral("session_id"), *stream_.sessionId);
        }
        if (stream_.model && !wroteModel_) {
            wroteModel_ = true;
            run_.write(QStringLiteral("model"), *stream_.model);
        }
    }

    // Ended by a signal: `stop` has already marked the run and writes its status itself.
    int onSignalled(QProcess* p)
    {
        if (p)
            endAgent(*p, 0);
        run_.remove(QStringLiteral(".job.json"));
        if (!run_.has(QStringLiteral("stopped"))) {
            run_.write(QStringLiteral("stderr.txt"), QStringLiteral("zephle: the run was ended by a signal\n"));
            run_.write(QStringLiteral("status"), QStringLiteral("interrupted"));
            releaseRun(run_);
        }
        return 0;
    }

    int failEarly(const QString& note)
    {
        notes_ << note;
        job_.hidden = true;
        return finish();
    }

    int finish()
    {
        // A stopped run gets no result: `stop` writes its final status once we are gone.
        if (g_signalled)
            return onSignalled(nullptr);
        const QJsonObject result = stream_.result.value_or(QJsonObject());
        const bool ok = stream_.result && !result.value("is_error").toBool() && !crashed_ && !timedOut_
                        && exitCode_ == 0 && !claudeMissing_;
        const QString answer = result.value("result").toString();

        OwnReport own;
        own.report = answer;
        if (ok && job_.ownRun)
            own = splitOwnReport(answer, job_.watch);
        if (ok || !answer.isEmpty())
            run_.write(QStringLiteral("result.md"), own.report);
        writeMeta(result, ok);
        if (!ok) {
            writeErrorText(answer);
            QStringList texts = stream_.errorTexts;
            texts << QString::fromUtf8(stderr_);
            run_.write(QStringLiteral("error_kind"),
                       claudeMissing_ ? QStringLiteral("claude_missing") : errorKind(stream_.reportedError, texts));
        }
        std::optional<QString> watch;
        if (ok && job_.ownRun && job_.watch) {
            watch = own.watch.value_or(QStringLiteral("changed"));
            run_.write(QStringLiteral("watch"), *watch);
        }
        if (ok && job_.ownRun) {
            if (!own.remember.isEmpty())
                remember(own.remember);
            if (job_.task || watch == QLatin1String("done"))
                writeTextAtomic(home_.agentHome(run_.agent()) + "/done", QStringLiteral("paused\n"));
        }
        run_.remove(QStringLiteral(".job.json"));
        if (!waitForMinimumTime())
            return onSignalled(nullptr);
        if (run_.has(QStringLiteral("stopped")))
            return 0;
        run_.write(QStringLiteral("status"), ok ? QStringLiteral("done") : QStringLiteral("error"));
        releaseRun(run_);
        return 0;
    }

    void writeMeta(QJsonObject meta, bool ok)
    {
        if (!stream_.result) {
            QString reason = QStringLiteral("Claude Code ended without an answer.");
            if (claudeMissing_)
                reason = QStringLiteral("Claude Code was not found.");
            else if (timedOut_)
                reason = QStringLiteral("Claude Code took too long and was stopped.");
            else if (exitCode_ > 0)
                reason = QStringLiteral("Claude Code ended without an answer (exit status %1).").arg(exitCode_);
            meta = QJsonObject{{"result", reason}};
        }
        // A failed run's result is a short sentence the phone can speak.
        if (!ok && meta.value("result").toString().trimmed().isEmpty())
            meta.insert("result", exitCode_ > 0 ? QStringLiteral("Claude Code failed (exit status %1).").arg(exitCode_)
                                                : QStringLiteral("Claude Code failed."));
        meta.remove(QStringLiteral("type"));
        meta.insert("is_error", !ok);
        meta.insert("exit_code", claudeMissing_ ? 127 : exitCode_);
        meta.insert("duration_ms", durationMs(meta, clock_.elapsed()));
        if (stream_.sessionId && !meta.contains("session_id"))
            meta.insert("session_id", *stream_.sessionId);
        writeAtomic(run_.file(QStringLiteral("meta.json")), QJsonDocument(meta).toJson(QJsonDocument::Compact) + '\n');
    }

    void writeErrorText(const QString& answer)
    {
        QString text = QString::fromUtf8(stderr_.right(kStderrKeep));
        for (const QString& stray : stream_.strayOutput)
            text += stray + '\n';
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        if (stream_.result && !answer.trimmed().isEmpty())
            text += answer.trimmed() + '\n';
        if (exitCode_ > 0 && !claudeMissing_)
            notes_ << QStringLiteral("zephle: claude exited with status %1").arg(exitCode_);
        else if (!stream_.result && notes_.isEmpty())
            notes_ << QStringLiteral("zephle: claude ended without a result");
        for (const QString& n : notes_)
            text += n + '\n';
        run_.write(QStringLiteral("stderr.txt"), redactSecrets(text));
    }

    void remember(const QString& lines)
    {
        const QString path = home_.agentHome(run_.agent()) + "/memory.md";
        QString memory = readText(path).value_or(QString());
        if (!memory.isEmpty() && !memory.endsWith('\n'))
            memory += '\n';
        if (!memory.isEmpty())
            memory += '\n';
        memory += "## " + QDate::currentDate().toString(Qt::ISODate) + "\n\n" + lines + '\n';
        writeTextAtomic(path, memory);
    }

    // False when a signal came while waiting.
    bool waitForMinimumTime()
    {
        if (job_.hidden)
            return !g_signalled;
        const QDateTime listed = QFileInfo(run_.file(QStringLiteral("input.md"))).lastModified();
        const QDateTime until = listed.isValid() ? listed.addMSecs(kMinWorkingMs) : QDateTime::currentDateTime();
        while (QDateTime::currentDateTime() < until) {
            if (g_signalled)
                return false;
            QThread::msleep(20);
        }
        return !g_signalled;
    }

    RunFolder run_;
    DataHome home_;
    Job job_;
    QElapsedTimer clock_;
    AgentStream stream_;
    QFile events_;
    QByteArray stderr_;
    QStringList notes_;
    int exitCode_ = -1; // -1: the agent did not run, or was killed by a signal
    bool crashed_ = false;
    bool timedOut_ = false;
    bool claudeMissing_ = false;
    bool wroteSession_ = false;
    bool wroteModel_ = false;
};

} // namespace

int runWorker(const QString& runDir)
{
    enterOwnSession();
    return Worker(runDir).exec();
}

bool startAgent(const Job& job, QProcess& agent)
{
    const auto claude = findClaude(QProcessEnvironment::systemEnvironment());
    return claude && startAgentProcess(job, *claude, agent);
}

int carryRun(const QString& runDir, QProcess& agent)
{
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
    return Worker(runDir).carry(agent);
}

namespace {
// Waits for the members of the batch whose first run is `firstRunDir`, then makes the lead's
// run from their findings. None when the team was stopped or the plan is gone.
std::optional<RunFolder> makeLeadRun(const QString& firstRunDir)
{
    const auto plan = readBytes(firstRunDir + "/.lead.json");
    if (!plan)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(*plan).object();
    auto request = RunRequest::fromJson(o.value("lead").toObject());
    if (!request)
        return std::nullopt;
    QList<RunFolder> members;
    for (const QJsonValue& v : o.value("members").toArray())
        members << RunFolder(v.toString());
    QFile::remove(firstRunDir + "/.lead.json");

    for (;;) {
        if (g_signalled)
            return std::nullopt;
        bool allEnded = true;
        for (const RunFolder& m : members) {
            if (m.status() == QLatin1String("working") && m.carrierAlive())
                allEnded = false;
        }
        if (allEnded)
            break;
        QThread::msleep(300);
    }
    // A stopped team gets no report.
    for (const RunFolder& m : members) {
        if (m.has(QStringLiteral("stopped")))
            return std::nullopt;
    }

    QString findings = QStringLiteral("Your team's findings:");
    for (const RunFolder& m : members) {
        findings += "\n\n### " + m.read(QStringLiteral("satellite")).value_or(QStringLiteral("agent")) + "\n\n";
        const auto answer = readText(m.file(QStringLiteral("result.md")));
        if (m.status() == QLatin1String("done") && answer && !answer->trimmed().isEmpty())
            findings += answer->trimmed();
        else
            findings += QStringLiteral("(no report: this agent's run ended with the status \"%1\")").arg(m.status());
    }
    request->job.preamble = request->job.preamble.isEmpty() ? findings : request->job.preamble + "\n\n" + findings;

    const DataHome home = DataHome::fromEnvironment();
    QString error;
    auto lead = prepareRun(home, *request, &error);
    if (lead && !finishStart(*lead, ::getpid(), request->input)) {
        discardRun(*lead);
        return std::nullopt;
    }
    // A stop that came while the lead's run was being made may have listed the runs before it
    // existed: it signalled this process or marked the members. The run is then stopped too.
    const auto stopped = [&] {
        return g_signalled || std::any_of(members.begin(), members.end(), [](const RunFolder& m) {
                   return m.has(QStringLiteral("stopped"));
               });
    };
    if (lead && stopped()) {
        lead->touch(QStringLiteral("stopped"));
        lead->write(QStringLiteral("status"), QStringLiteral("interrupted"));
        releaseRun(*lead);
        return std::nullopt;
    }
    return lead;
}
} // namespace

int runLead(const QString& firstRunDir)
{
    enterOwnSession();
    const auto lead = makeLeadRun(firstRunDir);
    // From here the lead's own run (or nothing) stands for the batch.
    const RunFolder first(firstRunDir);
    LiveRuns(first).remove(LiveRuns::leadEntry(first.id()));
    // Stopped while the lead's run was being made: `stop` ends that run in its next round.
    if (!lead || g_signalled)
        return 0;
    // Become the lead run's worker, under the same pid, so the run's pid names a process
    // whose command line is "worker <its folder>".
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray dir = QFile::encodeName(lead->dir());
    char* argv[] = {const_cast<char*>(self.constData()), const_cast<char*>("worker"),
                    const_cast<char*>(dir.constData()), nullptr};
    ::umask(mode_t(userUmask())); // the new image keeps the user's umask as its own start did
    ::execv(self.constData(), argv);
    return Worker(lead->dir()).exec();
}

} // namespace engine
