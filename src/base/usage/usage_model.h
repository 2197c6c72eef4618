#pragma once
// The usage window's state: the report on screen, taken at once from the kept report of the
// chosen period and then asked afresh of the engine (`usage today|7`), fresh limits readings
// (`limits`, then the report again), and a minute tick that checks while the window is visible
// and idle. A QObject on the GUI thread; `changed` tells the views to re-read.
//
// Answers arrive in any order: each `usage` run carries a generation, and one older than the
// report on screen never replaces it; `loading` lasts while any `usage` run is out. A run that
// fails, or an answer that does not decode, keeps the report on screen and marks it stale (the
// reason goes to the log once per run); only with no report at all is there an error text.
#include "base/foundation/process_runner.h"
#include "base/usage/usage_deps.h"
#include "base/usage/usage_report.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

class UsageModel : public QObject {
    Q_OBJECT
public:
    explicit UsageModel(UsageDeps deps, QObject* parent = nullptr);

    const std::optional<UsageReport>& report() const { return report_; }
    bool loading() const { return running_ > 0; }
    bool checking() const { return checking_; }
    // Why the last limits check gave no reading, to show in place of one: the missing `claude`
    // agent and how to install it, or that the check failed; none after a check that read.
    const std::optional<QString>& limitsProblem() const { return limitsProblem_; }
    static QString noClaudeText(); // names the agent and the command that installs it
    static inline const QString limitsFailedText
        = QStringLiteral("The last check could not read Claude Code's /usage. The log says why.");
    // "Couldn't read usage. See the log." while no report could be had.
    const std::optional<QString>& error() const { return error_; }
    // The report on screen is not the newest run's answer: the kept file shown while the engine
    // is asked, or what stayed when the engine failed.
    bool stale() const { return stale_; }
    // "today", "7", "30", "year" or "all", kept under "usagePeriod"; "7" when none is kept.
    const QString& period() const { return period_; }
    // Keeps the choice and loads (also for the period already chosen).
    void setPeriod(const QString& period);

    void load();
    void checkLimits();
    // The minute timer, created once and never stopped.
    void startTicking();
    // What one tick does when the window is visible and nothing runs: a limits reading, then
    // the report once (a check asks for the report around the reading as well).
    void tick();
    void setVisible(std::function<bool()> visible) { visible_ = std::move(visible); }

    static constexpr int tickMs = 60'000;

signals:
    void changed();

private:
    // A `usage` run's end: its report when it read, whether the engine answered at all, and why
    // an answer did not read.
    void land(quint64 generation, std::optional<UsageReport> fresh, bool answered, const QString& why);
    void run(const QStringList& args, std::function<void(const std::optional<QByteArray>&)> done);
    // A limits check's end: its problem kept for the view, and the failure logged only when it
    // differs from the one logged last (a check runs every minute).
    void limitsEnded(const foundation::ProcessRunner::Result& r);

    UsageDeps deps_;
    std::optional<UsageReport> report_;
    std::optional<QString> error_;
    std::optional<QString> limitsProblem_;
    QString loggedLimitsFailure_;
    QString period_;
    int running_ = 0;
    bool checking_ = false;
    bool stale_ = false;
    quint64 generation_ = 0, shown_ = 0;
    QTimer* ticker_ = nullptr;
    std::function<bool()> visible_ = [] { return false; };
};
