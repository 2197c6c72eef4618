#pragma once
// The state behind the live status card: the sessions offered, the one followed, and what its
// transcript shows now. Watching a session reads its transcript once off the GUI thread (it can
// be long), then once a second on the GUI thread; after each read that brought complete lines
// the reader's rows are published, rows of a transcript quiet for more than 300 seconds as
// stopped, and only the newest 12 steps of a turn. A second in which nothing new came only
// advances `tick`, so the times of running rows move on.
//
// The timer runs while the card follows a session: stop() ends it (the window calls it when it
// closes), and so does the model's end.
//
// GUI thread only; `changed` tells the view to re-read.
#include "base/foundation/offload.h"
#include "base/status/status_reader.h"
#include "base/status/status_row.h"
#include "base/status/status_session.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class Clock;
class Scheduler;
using TaskId = quint64;
} // namespace foundation

class StatusModel : public QObject {
    Q_OBJECT
public:
    using Offload = foundation::Offload;
    struct Deps {
        const foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        Offload offload;
        // The running app's (the system clock, the GUI thread's scheduler, the global thread
        // pool), as src/app/wiring/status_wiring.cpp makes them.
        static Deps process();
    };

    static constexpr qint64 tickMs = 1000;
    // A transcript whose newest line is older than this shows its running rows as stopped.
    static constexpr qint64 quietMs = 300'000;
    // The most steps of a turn shown; older ones are counted in `earlier`.
    static constexpr qsizetype shownSteps = 12;

    explicit StatusModel(Deps deps, QObject* parent = nullptr);
    ~StatusModel() override;

    // Starts following the session's transcript, dropping the one followed before.
    void watch(const StatusSession& session);
    // Ends the timer; what was published stays. watch() starts again.
    void stop();
    // Copies the reader's state into the published fields.
    void publish(const StatusReader& reader);

    const QList<StatusSession>& sessions() const { return sessions_; }
    void setSessions(const QList<StatusSession>& sessions);
    const std::optional<StatusSession>& session() const { return session_; }
    // The render mode shows a session without following it.
    void setSession(const std::optional<StatusSession>& session);
    const QList<StatusRow>& rows() const { return rows_; }
    bool tasks() const { return tasks_; }
    const QString& ask() const { return ask_; }
    int earlier() const { return earlier_; }
    quint64 tick() const { return tick_; }
    // The timer runs.
    bool following() const { return timer_ != 0; }
    // True once the watched reader's first read is published.
    bool ready() const { return ready_; }
    const foundation::Clock& clock() const { return *deps_.clock; }

signals:
    void changed();

private:
    void fire();

    Deps deps_;
    QList<StatusSession> sessions_;
    std::optional<StatusSession> session_;
    QList<StatusRow> rows_;
    bool tasks_ = false;
    QString ask_;
    int earlier_ = 0;
    quint64 tick_ = 0;
    std::shared_ptr<StatusReader> reader_;
    bool ready_ = false;
    foundation::TaskId timer_ = 0;
};
