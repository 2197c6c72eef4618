/*
 * Asks the engine for the statistics of the chosen period and keeps the last report that could be
 * read. A load starts a child process, its output is decoded through offload, and land takes the
 * result back into the state. Runs may overlap, so each carries the period it was asked for, and
 * land compares that with the current one.
 */
#include "base/usage/activity_model.h"

#include "base/foundation/engine_request.h"
#include "base/foundation/process_runner.h"
#include "base/foundation/setting.h"
#include "base/usage/usage_settings.h"

#include <memory>

namespace {

const Setting<QString>& activityPeriodSetting = usage_settings::activityPeriod;
constexpr qsizetype activityOutCap = 32 * 1024 * 1024;

} // namespace

ActivityModel::ActivityModel(UsageDeps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // Without a settings store the fallback period is used, and setPeriod then keeps the choice in
    // memory only.
    period_ = deps_.defaults ? activityPeriodSetting.get(*deps_.defaults) : activityPeriodSetting.fallback;
}

void ActivityModel::setPinned(const std::optional<QString>& model)
{
    pinned_ = model;
    emit changed();
}

void ActivityModel::setPeriod(const QString& period)
{
    period_ = period;
    if (deps_.defaults)
        activityPeriodSetting.set(*deps_.defaults, period);
    emit changed();
    load();
}

void ActivityModel::load()
{
    const auto program = deps_.engine ? deps_.engine() : std::nullopt;
    if (!program)
        return;
    // A count rather than a flag, because a change of period can start a run while another is out.
    // Every path from here has to end in land, or loading() would stay true.
    ++running_;
    emit changed();
    const QString word = period_;
    foundation::ProcessRunner::Request request
        = foundation::EngineRequest{[program] { return program; }, deps_.environment}(
            {QStringLiteral("stats"), word}, activityOutCap, deps_.engineLimitMs);
    foundation::ProcessRunner::run(std::move(request), this, [this, word](const foundation::ProcessRunner::Result& r) {
        // An outdated answer is not decoded, but still goes through land so that the count drops.
        if (period_ != word || !r.started) {
            land(word, std::nullopt, r.started, {});
            return;
        }
        // The exit status is not asked: whatever was printed is read, off the GUI thread.
        auto read = std::make_shared<std::pair<std::optional<ActivityReport>, QString>>();
        // Shared by the two functions: the first fills it, the second reads it after that. The
        // period may change in between, so land checks it again.
        deps_.offload(
            this, [bytes = r.out, read] { read->first = ActivityReport::decode(bytes, &read->second); },
            [this, word, read] { land(word, std::move(read->first), true, read->second); });
    });
}

void ActivityModel::land(const QString& word, std::optional<ActivityReport> report, bool answered, const QString& why)
{
    --running_;
    if (period_ != word) {
        // The report stays as it is, but loading() may have changed.
        emit changed();
        return; // asked for a period no longer chosen
    }
    if (report) {
        report_ = std::move(report);
        stale_ = false;
    } else {
        // A run that never started is not logged here. Without an earlier report there is nothing
        // to mark as stale.
        if (answered && deps_.log)
            deps_.log(QStringLiteral("usage: the engine's activity report does not read: ") + why);
        stale_ = report_.has_value();
    }
    emit changed();
}
