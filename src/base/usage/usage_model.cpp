/*
 * Moves the usage window between kept, fresh and failed reports. `load` shows what is kept, starts
 * a `usage` run and leaves the outcome to `land`, which alone ends the run's count and decides
 * whether the answer is shown. `checkLimits` and `tick` run `limits` first and then load, because
 * a limits reading reaches the window inside the next report.
 */
#include "base/usage/usage_model.h"

#include "base/foundation/engine_request.h"
#include "base/foundation/process_runner.h"
#include "base/foundation/setting.h"
#include "base/foundation/stored_file.h"
#include "base/guard/prerequisites.h"
#include "base/usage/usage_settings.h"

#include <memory>

namespace {

const Setting<QString>& usagePeriodSetting = usage_settings::usagePeriod;
const QString usageFailed = QStringLiteral("Couldn't read usage. See the log.");
// A report of a year of days is some hundred kilobytes; far beyond that is not a report.
constexpr qsizetype usageOutCap = 32 * 1024 * 1024;

} // namespace

UsageModel::UsageModel(UsageDeps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // Without a settings store the period is the setting's fallback, "7", and later choices last
    // only as long as the model.
    period_ = deps_.defaults ? usagePeriodSetting.get(*deps_.defaults) : usagePeriodSetting.fallback;
}

void UsageModel::setPeriod(const QString& period)
{
    period_ = period;
    if (deps_.defaults)
        usagePeriodSetting.set(*deps_.defaults, period);
    emit changed();
    load();
}

void UsageModel::load()
{
    const QString p = UsageReport::enginePeriod(period_);
    // Compares engine periods, not chosen ones: going from "7" to "30" asks for "7" both times, so
    // a report of "7" stays and no file is read.
    if (!report_ || report_->period != p) {
        // The kept report of the period, at once; anything wrong with it is passed over.
        const QString file = deps_.dataFile ? deps_.dataFile(UsageReport::cacheName(p)) : QString();
        if (const auto bytes = file.isEmpty() ? std::nullopt : foundation::stored::whole(file, usageOutCap)) {
            if (auto kept = UsageReport::decode(*bytes)) {
                report_ = std::move(kept);
                stale_ = true;
            }
        }
    }
    // Numbered when asked, not when answered: if run 2 lands first, `shown_` becomes 2 and run 1's
    // report is dropped, as 1 is not above 2.
    const quint64 generation = ++generation_;
    // Lowered only in `land`, so each way out of the callback below must reach `land` once;
    // otherwise `loading` stays true and `tick` does nothing more.
    ++running_;
    emit changed();
    run({QStringLiteral("usage"), p}, [this, generation](const std::optional<QByteArray>& out) {
        if (!out) {
            land(generation, std::nullopt, false, {});
            return;
        }
        // Read off the GUI thread; the run counts as out until its answer is read.
        auto read = std::make_shared<std::pair<std::optional<UsageReport>, QString>>();
        // The first function touches only its own copy of the bytes and the shared pair; the
        // model's members are left to the second.
        deps_.offload(
            this, [bytes = *out, read] { read->first = UsageReport::decode(bytes, &read->second); },
            [this, generation, read] { land(generation, std::move(read->first), true, read->second); });
    });
}

void UsageModel::land(quint64 generation, std::optional<UsageReport> fresh, bool answered, const QString& why)
{
    --running_;
    if (answered && !fresh && deps_.log)
        deps_.log(QStringLiteral("usage: the engine's report does not read: ") + why);
    // A failure does not move `shown_`. If run 3 fails and run 2 reads after it, with 1 shown, run
    // 2's report still goes up and clears the stale mark.
    if (fresh && generation > shown_) {
        report_ = std::move(fresh);
        shown_ = generation;
        error_.reset();
        stale_ = false;
    } else if (!fresh && generation > shown_) {
        if (!report_)
            error_ = usageFailed;
        else
            stale_ = true;
    }
    emit changed();
}

void UsageModel::checkLimits()
{
    // Set before `load`, whose `changed` then shows the check as begun. The runner is called
    // directly, not through `run`, because `limitsEnded` needs the status and error text, not just
    // the output.
    checking_ = true;
    load();
    foundation::ProcessRunner::Request request = foundation::EngineRequest{deps_.engine, deps_.environment}(
        {QStringLiteral("limits")}, usageOutCap, deps_.engineLimitMs);
    foundation::ProcessRunner::run(std::move(request), this, [this](const foundation::ProcessRunner::Result& r) {
        // The problem and the flag are settled before `load`, so its `changed` shows both at once.
        // This load has a higher generation than the first and so wins over it.
        limitsEnded(r);
        checking_ = false;
        load();
    });
}

QString UsageModel::noClaudeText()
{
    return QStringLiteral("No reading: Claude Code, the claude agent, is not installed, and the limits are read "
                          "through it. Install it with \u201C")
           + Setup::claudeInstallCommand() + QStringLiteral("\u201D in a terminal, then press Check now.");
}

void UsageModel::limitsEnded(const foundation::ProcessRunner::Result& r)
{
    if (r.status() == 0) {
        limitsProblem_.reset();
        // Forgotten on success, so the same failure coming back later is logged again.
        loggedLimitsFailure_.clear();
        return;
    }
    // Looked up only after a failure; with no `claudeFound` given, the agent counts as present.
    const bool noClaude = deps_.claudeFound && !deps_.claudeFound();
    limitsProblem_ = noClaude ? noClaudeText() : limitsFailedText;
    QString why = noClaude ? QStringLiteral("no claude agent")
                           : (r.started ? QString::fromUtf8(r.err).section(u'\n', 0, 0).trimmed() : r.error);
    if (why.isEmpty())
        why = QStringLiteral("exit %1").arg(r.status());
    // Holds back only the log line; the text for the view is already set above.
    if (why == loggedLimitsFailure_ || !deps_.log)
        return;
    loggedLimitsFailure_ = why;
    deps_.log(QStringLiteral("helper limits failed: %1 (said again only when it changes)").arg(why));
}

void UsageModel::startTicking()
{
    if (ticker_)
        return;
    ticker_ = new QTimer(this);
    ticker_->setInterval(tickMs);
    connect(ticker_, &QTimer::timeout, this, &UsageModel::tick);
    ticker_->start();
}

void UsageModel::tick()
{
    // `visible_` answers false until `setVisible` is called, so ticks do nothing before that.
    if (!visible_() || loading() || checking_)
        return;
    // A fresh reading, then the report once: the report on screen stays while the reading is
    // taken, and the engine counts again only when a transcript changed.
    checking_ = true;
    emit changed();
    // The outcome is not looked at: the report is loaded after a failed reading too.
    run({QStringLiteral("limits")}, [this](const std::optional<QByteArray>&) {
        checking_ = false;
        load();
    });
}

void UsageModel::run(const QStringList& args, std::function<void(const std::optional<QByteArray>&)> done)
{
    foundation::ProcessRunner::Request request
        = foundation::EngineRequest{deps_.engine, deps_.environment}(args, usageOutCap, deps_.engineLimitMs);
    const QString what = args.value(0);
    foundation::ProcessRunner::run(std::move(request), this,
                                   [this, what, done = std::move(done)](const foundation::ProcessRunner::Result& r) {
                                       if (r.started && r.status() != 0 && deps_.log)
                                           deps_.log(QStringLiteral("helper %1 failed").arg(what));
                                       // `done` is called once on either branch, which `load`
                                       // needs to bring its count of runs back down.
                                       if (r.status() != 0) {
                                           done(std::nullopt);
                                           return;
                                       }
                                       done(r.out);
                                   });
}
