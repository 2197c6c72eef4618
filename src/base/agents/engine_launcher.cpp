#include "base/agents/engine_launcher.h"

#include "base/foundation/clock.h"
#include "base/foundation/graphemes.h"
#include "base/foundation/private_temp.h"
#include "base/foundation/process_runner.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Only the first word of standard output and the first 200 characters of standard error are
// ever used; an engine that floods either pipe is still drained, but not kept.
constexpr qsizetype kKeptBytes = 64 * 1024;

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
    // Processes still running outlive no one to report to: ending their context ends them,
    // and their temporaries go with them.
    processes_.reset();
    for (const auto& run : runs_)
        removeTemps(run->temps);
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
        deps_.log(QStringLiteral("helper failed to start: no engine root is set"));
        // The caller hears of it on a later turn of the event loop, as it would of a run, and
        // never from inside its own call to launch().
        QMetaObject::invokeMethod(
            processes_.get(), [this, run] { answer(run, std::nullopt); }, Qt::QueuedConnection);
        return;
    }

    QProcessEnvironment env = deps_.environment();
    if (const auto claude = deps_.claudePath())
        env.insert(QStringLiteral("ZEPHLE_CLAUDE"), *claude);

    foundation::ProcessRunner::Request request;
    request.program = *exe;
    request.args = args;
    request.environment = env;
    request.outCap = kKeptBytes;
    request.errCap = kKeptBytes;
    request.timeLimitMs = deps_.timeoutMs;
    request.scheduler = deps_.scheduler;
    foundation::ProcessRunner::run(std::move(request), processes_.get(),
                                   [this, run](const foundation::ProcessRunner::Result& r) { finish(run, r); });
}

void EngineLauncher::finish(const std::shared_ptr<Run>& run, const foundation::ProcessRunner::Result& r)
{
    if (!r.started) {
        deps_.log(QStringLiteral("helper failed to start: ") + r.error);
        answer(run, std::nullopt);
        return;
    }
    if (r.timedOut)
        deps_.log(QStringLiteral("helper ") + run->args.value(0) + QStringLiteral(" stopped after ")
                  + QString::number(deps_.timeoutMs / 1000) + QStringLiteral(" s"));
    const std::optional<QString> id = runId(decode(r.out));
    answer(run, r.status() == 0 ? id : std::nullopt);
    const QString line = exitLine(run->args, r.exitCode, decode(r.err));
    // The usage job asks for a limits reading every 15 minutes: a reading that cannot be made
    // for the same reason is said once, and again when the reason changes or a reading was
    // made in between.
    const bool limits = run->args.value(0) == QLatin1String("limits");
    if (!(limits && r.exitCode != 0 && line == lastLimitsFailure_))
        deps_.log(line);
    if (limits)
        lastLimitsFailure_ = r.exitCode != 0 ? line : QString();
    if (deps_.ended)
        deps_.ended();
}

void EngineLauncher::answer(const std::shared_ptr<Run>& run, const std::optional<QString>& id)
{
    runs_.erase(run);
    if (run->started)
        run->started(id);
    removeTemps(run->temps);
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
        QFile::remove(info.absoluteFilePath()); // already gone: nothing to do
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
