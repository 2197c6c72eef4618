#include "base/usage/activity_model.h"

#include "base/foundation/engine_request.h"
#include "base/foundation/process_runner.h"
#include "base/foundation/setting.h"

namespace {

const Setting<QString> activityPeriodSetting{QStringLiteral("activity.period"), QStringLiteral("all")};
constexpr qsizetype activityOutCap = 32 * 1024 * 1024;

} // namespace

ActivityModel::ActivityModel(UsageDeps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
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
    ++running_;
    emit changed();
    const QString word = period_;
    foundation::ProcessRunner::Request request
        = foundation::EngineRequest{[program] { return program; }, deps_.environment}(
            {QStringLiteral("stats"), word}, activityOutCap, deps_.engineLimitMs);
    foundation::ProcessRunner::run(std::move(request), this, [this, word](const foundation::ProcessRunner::Result& r) {
        --running_;
        if (period_ != word) {
            emit changed();
            return; // asked for a period no longer chosen
        }
        // The exit status is not asked: whatever was printed is read.
        QString why;
        if (auto report = r.started ? ActivityReport::decode(r.out, &why) : std::nullopt) {
            report_ = std::move(report);
            stale_ = false;
        } else {
            if (r.started && deps_.log)
                deps_.log(QStringLiteral("usage: the engine's activity report does not read: ") + why);
            stale_ = report_.has_value();
        }
        emit changed();
    });
}
