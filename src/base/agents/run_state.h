#pragma once
// One run folder as a caller that waits for its answer sees it: the status, the answer, the
// tail of the engine's error output, the claude session and the class of failure. This is a
// narrow reader of the folder, independent of the agent store: a feature that holds a run id
// polls the folder itself and never waits for the store to publish the run.
#include <QString>
#include <functional>
#include <optional>

namespace foundation {
class Clock;
class Scheduler;
} // namespace foundation

struct RunState {
    QString status;                   // "working" while it goes on; "done" on success
    std::optional<QString> result;    // result.md
    std::optional<QString> error;     // the last 600 characters of stderr.txt; none when empty
    std::optional<QString> session;   // session_id
    std::optional<QString> errorKind; // error_kind

    bool operator==(const RunState&) const = default;

    using Done = std::function<void(const RunState&)>;

    // What a watch needs; the defaults are the data home, the system clock and the GUI
    // thread's scheduler.
    struct Deps {
        QString home; // the data home (Zephle::home when empty)
        foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
    };

    // How often a watch looks and when it gives up.
    static constexpr qint64 pollMs = 100;
    static constexpr qint64 giveUpMs = 300'000;
    static inline const QString timeoutText = QStringLiteral("No answer after 5 minutes.");

    // Reads agents/<agent>/runs/<id> of the data home once. None when the folder has no
    // readable "status" file, or when the agent or id could step outside the runs folder.
    static std::optional<RunState> read(const QString& agent, const QString& id);
    static std::optional<RunState> readIn(const QString& home, const QString& agent, const QString& id);
    // Reads a run folder given by its path.
    static std::optional<RunState> readFolder(const QString& dir);

    // Waits for the run to end: looks at once, then every 0.1 s, and hands `done` the first
    // ended state, or the time-out state once more than 300 s have passed. `done` runs exactly
    // once, on the GUI thread; when the run has already ended it runs before this returns.
    // A missing folder or status file counts as still working.
    static void watch(const QString& agent, const QString& id, Done done);
    static void watch(const Deps& deps, const QString& agent, const QString& id, Done done);

    // Status "error", no result, "No answer after 5 minutes.", no session, no error kind.
    static RunState timedOut();

    // The user's sentence for a failed run, or none for a finished one or one with nothing
    // to say; logs what went wrong when there is error text ("run problem (<kind>): ...").
    std::optional<QString> plainProblem() const;
    std::optional<QString> plainProblem(const std::function<void(const QString&)>& log) const;
};
