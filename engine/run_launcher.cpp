#include "run_launcher.h"

#include "files.h"
#include "live_runs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {
QJsonValue optionalText(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

std::optional<QString> optionalText(const QJsonValue& v)
{
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}
} // namespace

QJsonObject Job::toJson() const
{
    QJsonObject c;
    c.insert("model", optionalText(claude.model));
    c.insert("resume", optionalText(claude.resume));
    c.insert("system_prompt", claude.systemPrompt);
    c.insert("no_tools", claude.noTools);
    c.insert("allowed_tools", QJsonArray::fromStringList(claude.allowedTools));
    c.insert("disallowed_tools", QJsonArray::fromStringList(claude.disallowedTools));
    c.insert("mcp_config", optionalText(claude.mcpConfig));
    QJsonObject o;
    o.insert("workdir", workdir);
    o.insert("claude", c);
    if (thinkingTokens)
        o.insert("thinking_tokens", *thinkingTokens);
    o.insert("preamble", preamble);
    o.insert("hidden", hidden);
    o.insert("own_run", ownRun);
    o.insert("watch", watch);
    o.insert("task", task);
    return o;
}

std::optional<Job> Job::fromJson(const QJsonObject& o)
{
    if (!o.value("workdir").isString() || !o.value("claude").isObject())
        return std::nullopt;
    Job j;
    j.workdir = o.value("workdir").toString();
    const QJsonObject c = o.value("claude").toObject();
    j.claude.model = optionalText(c.value("model"));
    j.claude.resume = optionalText(c.value("resume"));
    j.claude.systemPrompt = c.value("system_prompt").toString();
    j.claude.noTools = c.value("no_tools").toBool();
    for (const QJsonValue& v : c.value("allowed_tools").toArray())
        j.claude.allowedTools << v.toString();
    for (const QJsonValue& v : c.value("disallowed_tools").toArray())
        j.claude.disallowedTools << v.toString();
    j.claude.mcpConfig = optionalText(c.value("mcp_config"));
    if (o.value("thinking_tokens").isDouble())
        j.thinkingTokens = o.value("thinking_tokens").toInt();
    j.preamble = o.value("preamble").toString();
    j.hidden = o.value("hidden").toBool();
    j.ownRun = o.value("own_run").toBool();
    j.watch = o.value("watch").toBool();
    j.task = o.value("task").toBool();
    return j;
}

std::optional<Job> Job::load(const RunFolder& run)
{
    const auto bytes = readBytes(run.file(QStringLiteral(".job.json")));
    if (!bytes)
        return std::nullopt;
    return fromJson(QJsonDocument::fromJson(*bytes).object());
}

QJsonObject RunRequest::toJson() const
{
    QJsonObject o;
    o.insert("agent", agent);
    o.insert("kind", kind);
    o.insert("input", input);
    o.insert("satellite", optionalText(satellite));
    o.insert("batch", optionalText(batch));
    o.insert("heartbeat", heartbeat);
    o.insert("job", job.toJson());
    return o;
}

std::optional<RunRequest> RunRequest::fromJson(const QJsonObject& o)
{
    auto job = Job::fromJson(o.value("job").toObject());
    if (!job || !o.value("agent").isString() || !o.value("kind").isString())
        return std::nullopt;
    RunRequest r;
    r.agent = o.value("agent").toString();
    r.kind = o.value("kind").toString();
    r.input = o.value("input").toString();
    r.satellite = optionalText(o.value("satellite"));
    r.batch = optionalText(o.value("batch"));
    r.heartbeat = o.value("heartbeat").toBool();
    r.job = *job;
    return r;
}

void discardRun(const RunFolder& run)
{
    QDir(run.dir()).removeRecursively();
    releaseRun(run);
}

std::optional<RunFolder> prepareRun(const DataHome& home, const RunRequest& r, QString* error)
{
    auto run = RunFolder::create(home, r.agent, error);
    if (!run)
        return std::nullopt;
    bool ok = run->write(QStringLiteral("kind"), r.kind);
    if (r.satellite)
        ok = ok && run->write(QStringLiteral("satellite"), *r.satellite);
    if (r.batchIsSelf || r.batch)
        ok = ok && run->write(QStringLiteral("batch"), r.batchIsSelf ? run->id() : *r.batch);
    if (r.heartbeat)
        ok = ok && run->touch(QStringLiteral("heartbeat"));
    if (r.job.claude.resume) {
        // A follow-up continues the session, so its own session is the same one.
        ok = ok && run->write(QStringLiteral("resume"), *r.job.claude.resume)
             && run->write(QStringLiteral("session_id"), *r.job.claude.resume);
    }
    if (r.job.claude.model)
        ok = ok && run->write(QStringLiteral("model"), *r.job.claude.model);
    ok = ok && run->write(QStringLiteral("status"), QStringLiteral("working"));
    // The run is listed as live from its folder's making, so a `stop` may have marked it and
    // written its final status before the line above: it stays stopped. (A stop that marks it
    // from now on finds "working" and writes the final status itself.)
    if (ok && run->has(QStringLiteral("stopped")))
        ok = run->write(QStringLiteral("status"), QStringLiteral("interrupted"));
    if (!ok) {
        *error = QStringLiteral("cannot write the run folder");
        discardRun(*run);
        return std::nullopt;
    }
    // The app deletes the originals as soon as this process ends: copy them now.
    if (r.imageFile && !copyFile(*r.imageFile, run->file(QStringLiteral("input.png")), 0600, kPictureLimit)) {
        *error = QStringLiteral("cannot read the --image file");
        discardRun(*run);
        return std::nullopt;
    }
    if (r.contextFile && !copyFile(*r.contextFile, run->file(QStringLiteral("context.md")), 0600)) {
        *error = QStringLiteral("cannot read the --context file");
        discardRun(*run);
        return std::nullopt;
    }
    if (!writeAtomic(run->file(QStringLiteral(".job.json")),
                     QJsonDocument(r.job.toJson()).toJson(QJsonDocument::Compact), 0600)) {
        *error = QStringLiteral("cannot write the run folder");
        discardRun(*run);
        return std::nullopt;
    }
    return run;
}

std::optional<qint64> startDetached(const QString& mode, const QString& dir)
{
    QProcess p;
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments({mode, dir});
    // The worker must not hold the launcher's pipes, or the app's read of our output would
    // last as long as the run.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setWorkingDirectory(dir);
    // Out of the app's session from the start; the worker makes its own group on arrival.
    p.setChildProcessModifier([] { ::setsid(); });
    // The worker starts with the user's umask, as this process did, so it knows which one its
    // agent gets (a detached start takes the umask as it is; nothing else runs meanwhile).
    const mode_t ours = ::umask(mode_t(userUmask()));
    qint64 pid = 0;
    const bool started = p.startDetached(&pid);
    ::umask(ours);
    if (!started || pid <= 0)
        return std::nullopt;
    return pid;
}

namespace {
bool recordCarrier(const RunFolder& run, qint64 pid)
{
    return run.setCarrier(pid) && run.write(QStringLiteral("pid"), QString::number(pid));
}
} // namespace

bool finishStart(const RunFolder& run, qint64 pid, const QString& input)
{
    return recordCarrier(run, pid) && run.write(QStringLiteral("input.md"), input);
}

std::optional<qint64> launchWorker(const RunFolder& run, const QString& mode, const QString& input)
{
    if (!run.write(QStringLiteral("input.md"), input))
        return std::nullopt;
    const auto pid = startDetached(mode, run.dir());
    // Tests hold the launch here, where a kill would leave the run to its worker alone.
    if (pid && qEnvironmentVariableIsSet("ZEPHLE_TEST_HOLD_LAUNCH"))
        ::raise(SIGSTOP);
    if (pid && !recordCarrier(run, *pid)) {
        ::kill(pid_t(*pid), SIGTERM);
        return std::nullopt;
    }
    return pid;
}

bool claimRun(const RunFolder& run)
{
    if (!QFileInfo(run.dir()).isDir() || !run.has(QStringLiteral("input.md")))
        return false;
    if (run.carrier() == ::getpid())
        return true;
    return recordCarrier(run, ::getpid());
}

std::optional<RunFolder> startRun(const DataHome& home, const RunRequest& request, QString* error)
{
    auto run = prepareRun(home, request, error);
    if (!run)
        return std::nullopt;
    if (!launchWorker(*run, QStringLiteral("worker"), request.input)) {
        *error = QStringLiteral("cannot start the run");
        discardRun(*run);
        return std::nullopt;
    }
    return run;
}

} // namespace engine
