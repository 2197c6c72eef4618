#pragma once
// The Enhance window's model: the rough ask, the pictures attached to it with a note on each,
// the rewritten prompt, and the job that rewrites the ask through the engine's enhance agent.
// One shared instance lives for the whole process (Enhance::model()); every field changes on
// the GUI thread, and `changed` says so.
//
// A job hands the request to the warm enhance process when it is ready (else to a cold engine
// run), waits for the run's answer and puts the unwrapped prompt into `result`, or says in
// `problem` why there is none. When the user's Claude Code lacks the chosen model the job tries
// that model's fallback once, and later jobs of the process go to the fallback at once.
#include "base/agents/run_state.h"
#include "base/enhance/enhance_choice.h"
#include "base/enhance/enhance_shot.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class WarmAgent;
namespace foundation {
class Clock;
}

class EnhanceModel final : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // The warm enhance process, whose own launcher also carries the cold runs
        // (WarmAgent::enhance() when null).
        WarmAgent* warm = nullptr;
        // Waits for a run of an agent to end (RunState::watch when unset).
        std::function<void(const QString& agent, const QString& id, RunState::Done done)> watch;
        // Saves the work to the history (EnhanceHistory::save over the data home when unset).
        std::function<void(EnhanceModel& model, bool sent)> save;
        // One log line (Log::line when unset).
        std::function<void(const QString&)> log;
        foundation::Clock* clock = nullptr; // the system clock when null
    };

    EnhanceModel();
    explicit EnhanceModel(Deps deps, QObject* parent = nullptr);
    ~EnhanceModel() override;

    const QString& draft() const { return draft_; }
    void setDraft(const QString& text);
    const QList<EnhanceShot>& shots() const { return shots_; }
    void setShots(QList<EnhanceShot> shots);
    // The note of the picture at `index`; an index out of range changes nothing.
    void setShotNote(qsizetype index, const QString& note);
    const QString& result() const { return result_; }
    void setResult(const QString& text);
    bool working() const { return working_; }
    // When the current or last job started (the model's creation before the first).
    const QDateTime& since() const { return since_; }
    const std::optional<QString>& problem() const { return problem_; }
    void setProblem(const std::optional<QString>& text);
    const std::optional<QString>& note() const { return note_; }
    void setNote(const std::optional<QString>& text);
    const std::optional<QUuid>& expanded() const { return expanded_; }
    void setExpanded(const std::optional<QUuid>& id);
    const std::optional<QUuid>& hovering() const { return hovering_; }
    void setHovering(const std::optional<QUuid>& id);
    // The history folder that holds the current work; none until its first save.
    const std::optional<QString>& entry() const { return entry_; }
    void setEntry(const std::optional<QString>& name) { entry_ = name; }

    // Each picture's PNG bytes, in order.
    QList<QByteArray> pictures() const;
    QStringList notes() const;

    // Appends a picture with a new id and an empty note; allowed in every state.
    void attach(const QByteArray& png);

    // Starts a job for the trimmed ask; nothing happens when it is blank or a job runs.
    void enhance();

    // "<fallback> answered. Your Claude Code doesn't have <choice> yet. …"
    static QString fallbackNote(const Enhance::Choice& choice, const Enhance::Choice& fallback);
    static inline const QString noStartProblem = QStringLiteral("Couldn't start your Claude.");
    static inline const QString noAnswerProblem = QStringLiteral("Your Claude didn't answer. Try again.");

signals:
    void changed();

private:
    struct Job;
    using Finished = std::function<void(const std::optional<RunState>&)>;
    void run(const std::shared_ptr<Job>& job, const std::optional<QString>& model, Finished done);
    bool finish(const std::shared_ptr<Job>& job, const std::optional<RunState>& state);
    void log(const QString& line) const;
    WarmAgent& warm() const;

    Deps deps_;
    QString draft_;
    QList<EnhanceShot> shots_;
    QString result_;
    bool working_ = false;
    QDateTime since_;
    std::optional<QString> problem_;
    std::optional<QString> note_;
    std::optional<QUuid> expanded_;
    std::optional<QUuid> hovering_;
    std::optional<QString> entry_;
};

namespace Enhance {
// The one model of the process, made on first use.
EnhanceModel& model();
} // namespace Enhance
