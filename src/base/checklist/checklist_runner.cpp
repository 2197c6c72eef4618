/*
 * Runs one engine command and boils its ending down to an Outcome. argv() puts the fixed words
 * before the caller's, and the callback in run() tests start, time limit and exit status in that
 * order, so the first that applies gives the failure text.
 */
#include "base/checklist/checklist_runner.h"

#include "base/foundation/engine_request.h"
#include "base/foundation/wired.h"

#include <QStringDecoder>

namespace {
// A board of thousands of rows is a few megabytes.
constexpr qsizetype checklistOutCap = 32 * 1024 * 1024;
// A refusal is one sentence; what an engine prints past this is read and dropped.
constexpr qsizetype checklistErrCap = 64 * 1024;
} // namespace

ChecklistRunner::Deps ChecklistRunner::Deps::process() { return wired::make<Deps>("ChecklistRunner::Deps"); }

// The args "--repo /work/a -- show" with json become "checklist --by bram --json --repo /work/a --
// show".
QStringList ChecklistRunner::argv(const QStringList& args, bool json)
{
    QStringList all{QStringLiteral("checklist"), QStringLiteral("--by"), actor};
    if (json)
        all << QStringLiteral("--json");
    return all + args;
}

void ChecklistRunner::run(const QStringList& args, bool json, QObject* context,
                          std::function<void(const Outcome&)> done) const
{
    foundation::ProcessRunner::Request request
        = foundation::EngineRequest{deps_.engine, deps_.environment}(argv(args, json), checklistOutCap, deps_.limitMs);
    request.errCap = checklistErrCap;
    // The verb is the word after the first "--" and serves the log lines alone; without one it
    // stays empty.
    const auto sep = args.indexOf(QStringLiteral("--"));
    const QString verb = sep >= 0 && sep + 1 < args.size() ? args.at(sep + 1) : QString();
    // Copied because run() returns before the callback fires, and the callback holds no pointer to
    // this runner.
    const auto log = deps_.log;
    foundation::ProcessRunner::run(
        std::move(request), context, [done = std::move(done), log, verb](const foundation::ProcessRunner::Result& r) {
            Outcome o;
            o.started = r.started;
            o.out = r.out;
            if (!r.started) {
                if (log)
                    log(QStringLiteral("helper checklist %1 could not start: %2").arg(verb, r.error));
                o.failure = notStarted;
            } else if (r.timedOut) {
                if (log)
                    log(QStringLiteral("helper checklist %1 stopped: no answer in time").arg(verb));
                o.failure = QStringLiteral("The checklist did not answer in time.");
            } else if (r.status() != 0) {
                QStringDecoder utf8(QStringDecoder::Utf8);
                // The bytes are converted on becoming a QString, so hasError() has to be asked
                // after this line. Text that is not valid UTF-8 is emptied, and the general
                // refusal stands in for it.
                QString err = utf8(r.err);
                if (utf8.hasError())
                    err.clear();
                if (log)
                    log(QStringLiteral("helper checklist %1 exit=%2: %3").arg(verb).arg(r.exitCode).arg(err.left(200)));
                o.failure = err.isEmpty() ? refused : err;
            }
            done(o);
        });
}
