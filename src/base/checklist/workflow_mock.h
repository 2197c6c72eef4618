#pragma once
// The practice run: the planning workflow walked on built-in sample tickets (draft, rank,
// pick, run, review, next milestone) with every answer and every piece of work simulated by a
// fixed wait. It calls no engine, reads and writes no file and uses no network.
//
// Waits go through the injected scheduler. "Start over" ends every wait of the run before it,
// and a wait that ends finds its ticket again by id, so nothing of an old run writes into the
// fresh one.
#include "base/checklist/mock_ticket.h"
#include "base/look/palette.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace foundation {
class Scheduler;
}

class WorkflowMock : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 rankMs = 1200;
    static constexpr qint64 answerMs = 1000;
    static constexpr qint64 workMs = 2000;
    static constexpr qint64 pausePollMs = 200;

    // Scheduler::main() when none.
    explicit WorkflowMock(foundation::Scheduler* scheduler = nullptr, QObject* parent = nullptr);
    ~WorkflowMock() override;

    static const QStringList& steps();     // "Draft", "Rank", "Pick", "Run", "Review"
    static const QStringList& repoOrder(); // the order of the sections
    static QList<MockTicket> sample();
    // A section's colour: hobbet blue, larchway purple, pinwheel green, showroom teal, else gray.
    static Palette::Tone repoColor(const QString& repo);

    int step() const { return step_; }
    const QList<MockTicket>& tickets() const { return tickets_; }
    bool thinking() const { return thinking_; }
    bool paused() const { return paused_; }
    int milestone() const { return milestone_; }
    std::optional<qint64> asking() const { return asking_; }
    const QString& question() const { return question_; }

    // What the view writes directly.
    void setStep(int step);
    void setPaused(bool paused);
    void setAsking(std::optional<qint64> id);
    void setQuestion(const QString& text);
    void togglePicked(qint64 id);

    // Derived.
    QStringList repos() const;
    QList<MockTicket> tickets(const QString& repo) const; // by rank, else id
    QList<MockTicket> picked() const;
    bool running() const;
    int count(const QString& state) const;
    // The footer's sentence for the step.
    QString hint() const;
    // The footer's main button for the step: its label and whether it can be pressed.
    QString mainLabel() const;
    bool mainEnabled() const;
    // What the main button does.
    void pressMain();

    void rank();
    void ask(qint64 id, const QString& question);
    void start();
    void nextMilestone();
    void reset();

signals:
    void changed();

private:
    void later(qint64 ms, std::function<void()> fn);
    void work(const QString& repo);
    int indexOf(qint64 id) const;

    foundation::Scheduler* scheduler_;
    int step_ = 0;
    QList<MockTicket> tickets_;
    bool thinking_ = false;
    bool paused_ = false;
    int milestone_ = 1;
    std::optional<qint64> asking_;
    QString question_;
    qint64 nextID_ = 100;
    QSet<quint64> waits_; // the scheduler's ids of the waits under way
};
