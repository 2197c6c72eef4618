#pragma once
// The activity section's state: the statistics of the chosen period ("all", "30" or "7", kept
// under "activity.period"), asked of the engine (`stats <period>`) at each load and held in
// memory only, the model pinned in the per-model chart, and whether a run is out. An answer for a
// period no longer chosen is dropped; one that does not decode keeps the report on screen,
// marks it stale and logs why. A QObject on the GUI thread; `changed` tells the views to re-read.
#include "base/usage/activity_report.h"
#include "base/usage/usage_deps.h"

#include <QObject>
#include <optional>

class ActivityModel : public QObject {
    Q_OBJECT
public:
    explicit ActivityModel(UsageDeps deps, QObject* parent = nullptr);

    const std::optional<ActivityReport>& report() const { return report_; }
    bool loading() const { return running_ > 0; }
    // The last run for the chosen period gave nothing that reads: the report on screen is older.
    bool stale() const { return stale_; }
    const std::optional<QString>& pinned() const { return pinned_; }
    void setPinned(const std::optional<QString>& model);
    const QString& period() const { return period_; }
    // Keeps the choice and loads, also when it is the period already chosen.
    void setPeriod(const QString& period);

    void load();

signals:
    void changed();

private:
    // A run's end for `word`: its report when the answer read, whether it ran, and why not.
    void land(const QString& word, std::optional<ActivityReport> report, bool answered, const QString& why);

    UsageDeps deps_;
    std::optional<ActivityReport> report_;
    std::optional<QString> pinned_;
    QString period_;
    int running_ = 0;
    bool stale_ = false;
};
