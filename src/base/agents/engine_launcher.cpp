#include "base/agents/engine_launcher.h"

#include "base/shell/zephle.h"
#include "base/foundation/clock.h"
#include "base/foundation/graphemes.h"
#include "base/foundation/private_temp.h"
#include "base/shell/log.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>

namespace {

// Only the first word of standard output and the first 200 characters of standard error are
// ever used; an engine that floods either pipe is still drained, but not kept.
constexpr qsizetype kKeptBytes = 64 * 1024;

void keep(QByteArray& buffer, const QByteArray& more)
{
    const qsizetype room = kKeptBytes - buffer.size();
    if (room > 0)
        buffer.append(more.left(room));
}

// Undecodable output counts as no output at all. A tail cut off inside a character by the
// cap above is not an error: the decoder holds it back.
QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

struct EngineLauncher::Run {
    QStringList args;
    QStringList temps;
    Started started;
    QProcess* process = nullptr;
    QByteArray out;
    QByteArray err;
    foundation::TaskId timer = 0;
    bool done = false;
};

EngineLauncher::EngineLauncher(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.environment)
        deps_.environment = [] { return Zephle::engineEnv(); };
    if (!deps_.claudePath)
        deps_.claudePath = [] { return std::optional<QString>(); };
    if (!deps_.tempFolder)
        deps_.tempFolder = [] { return foundation::privateTempFolder(); };
    if (!deps_.log)
        deps_.log = [](const QString& text) { Log::line(text); };
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
}

EngineLauncher::~EngineLauncher()
{
    // Processes still running outlive no one to report to; their temporaries go with them.
    for (const auto& run : runs_) {
        run->done = true;
        if (run->timer)
            deps_.scheduler->cancel(run->timer);
        if (run->process) {
            run->process->disconnect(this);
            run->process->kill();
            run->process->waitForFinished(1000);
            delete run->process;
        }
        removeTemps(run->temps);
    }
}

std::optional<QString> EngineLauncher::program() const
{
    if (!deps_.root)
        return std::nullopt;
    return *deps_.root + QLatin1Char('/') + Zephle::cliFor(deps_.root);
}

std::optional<QString> EngineLauncher::writeTemp(const QString& kind, const QString& ext, const QByteArray& bytes) const
{
    const auto folder = deps_.tempFolder();
    if (!folder)
        return std::nullopt;
    return foundation::writePrivateTempFile(*folder, kind, ext, bytes);
}

void EngineLauncher::launch(const QStringList& args, const QStringList& tempFiles, Started started)
{
    auto run = std::make_shared<Run>();
    run->args = args;
    run->temps = tempFiles;
    run->started = std::move(started);
    runs_.insert(run);

    const auto exe = program();
    if (!exe) {
        refuse(run, QStringLiteral("no engine root is set"));
        return;
    }

    QProcessEnvironment env = deps_.environment();
    if (const auto claude = deps_.claudePath())
        env.insert(QStringLiteral("ZEPHLE_CLAUDE"), *claude);

    auto* process = new QProcess(this);
    run->process = process;
    process->setProgram(*exe);
    process->setArguments(args);
    process->setProcessEnvironment(env);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->setProcessChannelMode(QProcess::SeparateChannels);

    // Both pipes are read as data arrives, so a chatty engine never blocks on a full pipe.
    connect(process, &QProcess::readyReadStandardOutput, this,
            [process, r = run.get()] { keep(r->out, process->readAllStandardOutput()); });
    connect(process, &QProcess::readyReadStandardError, this,
            [process, r = run.get()] { keep(r->err, process->readAllStandardError()); });
    connect(process, &QProcess::errorOccurred, this, [this, run, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            refuse(run, process->errorString());
    });
    connect(process, &QProcess::finished, this, [this, run] { finish(run); });

    const QString subcommand = args.value(0);
    QPointer<QProcess> guard(process);
    run->timer = deps_.scheduler->after(deps_.timeoutMs, [this, guard, subcommand, run] {
        run->timer = 0;
        if (!guard || guard->state() == QProcess::NotRunning)
            return;
        deps_.log(QStringLiteral("helper ") + subcommand + QStringLiteral(" stopped after ") +
                  QString::number(deps_.timeoutMs / 1000) + QStringLiteral(" s"));
        guard->kill();
    });

    process->start();
}

void EngineLauncher::refuse(const std::shared_ptr<Run>& caller, const QString& why)
{
    // The reference may live in a connection that the disconnect below destroys.
    const std::shared_ptr<Run> run = caller;
    if (run->done)
        return;
    run->done = true;
    if (run->timer) {
        deps_.scheduler->cancel(run->timer);
        run->timer = 0;
    }
    deps_.log(QStringLiteral("helper failed to start: ") + why);
    if (run->process) {
        run->process->disconnect(this);
        run->process->deleteLater();
        run->process = nullptr;
    }
    // The caller hears of it on a later turn of the event loop, as it would of a run, and
    // never from inside its own call to launch().
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            if (run->started)
                run->started(std::nullopt);
            removeTemps(run->temps);
            runs_.erase(run);
        },
        Qt::QueuedConnection);
}

void EngineLauncher::finish(const std::shared_ptr<Run>& caller)
{
    // The reference lives in the connection that the disconnect below destroys.
    const std::shared_ptr<Run> run = caller;
    if (run->done)
        return;
    run->done = true;
    if (run->timer) {
        deps_.scheduler->cancel(run->timer);
        run->timer = 0;
    }
    QProcess* process = run->process;
    run->process = nullptr;
    keep(run->out, process->readAllStandardOutput());
    keep(run->err, process->readAllStandardError());
    const bool normal = process->exitStatus() == QProcess::NormalExit;
    const int status = process->exitCode();
    process->disconnect(this);
    process->deleteLater();

    const QString errText = decode(run->err);
    const std::optional<QString> id = runId(decode(run->out));
    runs_.erase(run);

    if (run->started)
        run->started(normal && status == 0 ? id : std::nullopt);
    removeTemps(run->temps);
    deps_.log(exitLine(run->args, status, errText));
    if (deps_.ended)
        deps_.ended();
}

void EngineLauncher::removeTemps(const QStringList& files) const
{
    if (files.isEmpty())
        return;
    const auto folder = deps_.tempFolder();
    if (!folder)
        return;
    const QString own = QFileInfo(*folder).canonicalFilePath();
    if (own.isEmpty())
        return;
    for (const QString& file : files) {
        // A path that is not one of our temporaries is never deleted, whoever handed it over.
        const QFileInfo info(file);
        if (QFileInfo(info.absolutePath()).canonicalFilePath() != own)
            continue;
        QFile::remove(info.absoluteFilePath());   // already gone: nothing to do
    }
}

std::optional<QString> EngineLauncher::runId(const QString& output)
{
    const QStringList words = output.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    const QStringList parts = words.first().trimmed().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    const QString id = parts.last().trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

QString EngineLauncher::exitLine(const QStringList& args, int status, const QString& stderrText)
{
    QString line = QStringLiteral("helper ") + args.value(0) + QStringLiteral(" exit=") + QString::number(status);
    if (!stderrText.isEmpty())
        line += QStringLiteral(": ") + foundation::graphemePrefix(stderrText, 200);
    return line;
}
