#include "worker.h"

#include "agent_stream.h"
#include "claude_command.h"
#include "data_home.h"
#include "files.h"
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

#include <csignal>
#include <unistd.h>

namespace engine {

namespace {

volatile sig_atomic_t g_signalled = 0;

void onSignal(int) { g_signalled = 1; }

void enterOwnSession()
{
    // Our own process group, so `stop` can end the worker and its agent together, and a
    // signal to the app's group leaves the run alone.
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

QString imageType(const QByteArray& b)
{
    if (b.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (b.startsWith("GIF8"))
        return QStringLiteral("image/gif");
    if (b.startsWith("RIFF") && b.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return QStringLiteral("image/png");
}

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
    p.start();
    return p.waitForStarted(10000);
}

class Worker {
public:
    explicit Worker(const QString& dir) : m_run(dir), m_home(DataHome::fromEnvironment()) {}

    int exec()
    {
        m_clock.start();
        const auto job = Job::load(m_run);
        if (!job)
            return failEarly(QStringLiteral("zephle: the run's job cannot be read"));
        m_job = *job;
        if (!waitForInput())
            return 1;   // the launch gave up and removed the folder
        const auto claude = findClaude(QProcessEnvironment::systemEnvironment());
        if (!claude) {
            m_claudeMissing = true;
            m_notes << QStringLiteral("zephle: claude not found");
            return finish();
        }
        return runAgent(*claude);
    }

private:
    bool waitForInput()
    {
        for (int i = 0; i < 200 && !m_run.has(QStringLiteral("input.md")); ++i) {
            if (!QFileInfo(m_run.dir()).isDir())
                return false;
            QThread::msleep(50);
        }
        return QFileInfo(m_run.dir()).isDir();
    }

    QByteArray message() const
    {
        QString text;
        if (!m_job.preamble.isEmpty())
            text += m_job.preamble + "\n\n";
        if (const auto context = readBytes(m_run.file(QStringLiteral("context.md"))))
            text += "Here is the context:\n\n<context>\n" + QString::fromUtf8(*context).trimmed() + "\n</context>\n\n";
        text += readText(m_run.file(QStringLiteral("input.md"))).value_or(QString());
        QJsonArray content{QJsonObject{{"type", "text"}, {"text", text}}};
        if (const auto image = readBytes(m_run.file(QStringLiteral("input.png")))) {
            content.append(QJsonObject{
                {"type", "image"},
                {"source", QJsonObject{{"type", "base64"},
                                       {"media_type", imageType(*image)},
                                       {"data", QString::fromLatin1(image->toBase64())}}}});
        }
        const QJsonObject line{{"type", "user"},
                               {"message", QJsonObject{{"role", "user"}, {"content", content}}}};
        return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }

public:
    // The run's agent is already running (a warm process started it before its request
    // came): hand it the request and follow it like one of our own.
    int carry(QProcess& p)
    {
        m_clock.start();
        const auto job = Job::load(m_run);
        if (!job)
            return failEarly(QStringLiteral("zephle: the run's job cannot be read"));
        m_job = *job;
        return follow(p);
    }

private:
    int runAgent(const QString& claude)
    {
        QProcess p;
        if (!startAgentProcess(m_job, claude, p)) {
            m_notes << QStringLiteral("zephle: claude could not be started");
            return finish();
        }
        return follow(p);
    }

    int follow(QProcess& p)
    {
        p.write(message());
        p.closeWriteChannel();

        m_events.setFileName(m_run.file(QStringLiteral("events.jsonl")));
        m_events.open(QIODevice::WriteOnly | QIODevice::Append);
        while (p.state() != QProcess::NotRunning) {
            if (!p.waitForReadyRead(100))
                p.waitForFinished(100);
            drain(p, false);
            if (g_signalled)
                return onSignalled(&p);
            if (m_clock.elapsed() > kMaxRunMs) {
                m_notes << QStringLiteral("zephle: claude did not finish within %1 minutes").arg(kMaxRunMs / 60000);
                m_timedOut = true;
                p.kill();
                p.waitForFinished(5000);
                break;
            }
        }
        drain(p, true);
        m_crashed = p.exitStatus() == QProcess::CrashExit;
        m_exitCode = m_crashed ? -1 : p.exitCode();
        if (m_crashed && !m_timedOut)
            m_notes << QStringLiteral("zephle: claude ended abnormally");
        m_events.close();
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
        m_stderr += p.readAllStandardError();
        if (m_stderr.size() > 2 * kStderrKeep)
            m_stderr = m_stderr.right(kStderrKeep);
    }

    void take(QByteArray line)
    {
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return;
        if (m_stream.feed(line)) {
            m_events.write(line + '\n');
            m_events.flush();
        }
        // The session and the model are written as soon as the agent names them.
        if (m_stream.sessionId && !m_wroteSession) {
            m_wroteSession = true;
            if (!m_job.claude.resume)
                m_run.write(QStringLiteral("session_id"), *m_stream.sessionId);
        }
        if (m_stream.model && !m_wroteModel) {
            m_wroteModel = true;
            m_run.write(QStringLiteral("model"), *m_stream.model);
        }
    }

    // Ended by a signal: `stop` has already marked the run and writes its status itself.
    int onSignalled(QProcess* p)
    {
        if (p && p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(1000)) {
                p->kill();
                p->waitForFinished(1000);
            }
        }
        m_run.remove(QStringLiteral(".job.json"));
        if (!m_run.has(QStringLiteral("stopped"))) {
            m_run.write(QStringLiteral("stderr.txt"), QStringLiteral("zephle: the run was ended by a signal\n"));
            m_run.write(QStringLiteral("status"), QStringLiteral("interrupted"));
        }
        return 0;
    }

    int failEarly(const QString& note)
    {
        m_notes << note;
        m_job.hidden = true;
        return finish();
    }

    int finish()
    {
        const QJsonObject result = m_stream.result.value_or(QJsonObject());
        const bool ok = m_stream.result && !result.value("is_error").toBool() && !m_crashed && !m_timedOut
            && m_exitCode == 0 && !m_claudeMissing;
        const QString answer = result.value("result").toString();

        OwnReport own;
        own.report = answer;
        if (ok && m_job.ownRun)
            own = splitOwnReport(answer, m_job.watch);
        if (ok || !answer.isEmpty())
            m_run.write(QStringLiteral("result.md"), own.report);
        writeMeta(result, ok);
        if (!ok) {
            writeErrorText(answer);
            QStringList texts = m_stream.errorTexts;
            texts << QString::fromUtf8(m_stderr);
            m_run.write(QStringLiteral("error_kind"),
                        m_claudeMissing ? QStringLiteral("claude_missing") : errorKind(m_stream.reportedError, texts));
        }
        std::optional<QString> watch;
        if (ok && m_job.ownRun && m_job.watch) {
            watch = own.watch.value_or(QStringLiteral("changed"));
            m_run.write(QStringLiteral("watch"), *watch);
        }
        if (ok && m_job.ownRun) {
            if (!own.remember.isEmpty())
                remember(own.remember);
            if (m_job.task || watch == QLatin1String("done"))
                writeTextAtomic(m_home.agentHome(m_run.agent()) + "/done", QStringLiteral("paused\n"));
        }
        m_run.remove(QStringLiteral(".job.json"));
        if (!waitForMinimumTime())
            return onSignalled(nullptr);
        if (m_run.has(QStringLiteral("stopped")))
            return 0;
        m_run.write(QStringLiteral("status"), ok ? QStringLiteral("done") : QStringLiteral("error"));
        return 0;
    }

    void writeMeta(QJsonObject meta, bool ok)
    {
        if (!m_stream.result) {
            QString reason = QStringLiteral("Claude Code ended without an answer.");
            if (m_claudeMissing)
                reason = QStringLiteral("Claude Code was not found.");
            else if (m_timedOut)
                reason = QStringLiteral("Claude Code took too long and was stopped.");
            else if (m_exitCode > 0)
                reason = QStringLiteral("Claude Code ended without an answer (exit status %1).").arg(m_exitCode);
            meta = QJsonObject{{"result", reason}};
        }
        // A failed run's result is a short sentence the phone can speak.
        if (!ok && meta.value("result").toString().trimmed().isEmpty())
            meta.insert("result", m_exitCode > 0 ? QStringLiteral("Claude Code failed (exit status %1).").arg(m_exitCode)
                                                 : QStringLiteral("Claude Code failed."));
        meta.remove(QStringLiteral("type"));
        meta.insert("is_error", !ok);
        meta.insert("exit_code", m_claudeMissing ? 127 : m_exitCode);
        // Readers take only whole numbers here.
        const QJsonValue d = meta.value("duration_ms");
        meta.insert("duration_ms", d.isDouble() ? qint64(d.toDouble()) : m_clock.elapsed());
        if (m_stream.sessionId && !meta.contains("session_id"))
            meta.insert("session_id", *m_stream.sessionId);
        writeAtomic(m_run.file(QStringLiteral("meta.json")), QJsonDocument(meta).toJson(QJsonDocument::Compact) + '\n');
    }

    void writeErrorText(const QString& answer)
    {
        QString text = QString::fromUtf8(m_stderr.right(kStderrKeep));
        for (const QString& stray : m_stream.strayOutput)
            text += stray + '\n';
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        if (m_stream.result && !answer.trimmed().isEmpty())
            text += answer.trimmed() + '\n';
        if (m_exitCode > 0 && !m_claudeMissing)
            m_notes << QStringLiteral("zephle: claude exited with status %1").arg(m_exitCode);
        else if (!m_stream.result && m_notes.isEmpty())
            m_notes << QStringLiteral("zephle: claude ended without a result");
        for (const QString& n : m_notes)
            text += n + '\n';
        m_run.write(QStringLiteral("stderr.txt"), redactSecrets(text));
    }

    void remember(const QString& lines)
    {
        const QString path = m_home.agentHome(m_run.agent()) + "/memory.md";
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
        if (m_job.hidden)
            return !g_signalled;
        const QDateTime listed = QFileInfo(m_run.file(QStringLiteral("input.md"))).lastModified();
        const QDateTime until = listed.isValid() ? listed.addMSecs(kMinWorkingMs) : QDateTime::currentDateTime();
        while (QDateTime::currentDateTime() < until) {
            if (g_signalled)
                return false;
            QThread::msleep(20);
        }
        return !g_signalled;
    }

    RunFolder m_run;
    DataHome m_home;
    Job m_job;
    QElapsedTimer m_clock;
    AgentStream m_stream;
    QFile m_events;
    QByteArray m_stderr;
    QStringList m_notes;
    int m_exitCode = -1;   // -1: the agent did not run, or was killed by a signal
    bool m_crashed = false;
    bool m_timedOut = false;
    bool m_claudeMissing = false;
    bool m_wroteSession = false;
    bool m_wroteModel = false;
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

int runLead(const QString& firstRunDir)
{
    enterOwnSession();
    const auto plan = readBytes(firstRunDir + "/.lead.json");
    if (!plan)
        return 1;
    const QJsonObject o = QJsonDocument::fromJson(*plan).object();
    auto request = RunRequest::fromJson(o.value("lead").toObject());
    if (!request)
        return 1;
    QList<RunFolder> members;
    for (const QJsonValue& v : o.value("members").toArray())
        members << RunFolder(v.toString());
    QFile::remove(firstRunDir + "/.lead.json");

    for (;;) {
        if (g_signalled)
            return 0;
        bool allEnded = true;
        for (const RunFolder& m : members) {
            if (m.status() == QLatin1String("working") && m.workerAlive())
                allEnded = false;
        }
        if (allEnded)
            break;
        QThread::msleep(300);
    }
    // A stopped team gets no report.
    for (const RunFolder& m : members) {
        if (m.has(QStringLiteral("stopped")))
            return 0;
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
    const auto lead = prepareRun(home, *request, &error);
    if (!lead || !finishStart(*lead, ::getpid(), request->input))
        return 1;
    // Become the lead run's worker, under the same pid, so the run's pid names a process
    // whose command line is "worker <its folder>".
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray dir = QFile::encodeName(lead->dir());
    char* argv[] = {const_cast<char*>(self.constData()), const_cast<char*>("worker"), const_cast<char*>(dir.constData()), nullptr};
    ::execv(self.constData(), argv);
    return Worker(lead->dir()).exec();
}

} // namespace engine
