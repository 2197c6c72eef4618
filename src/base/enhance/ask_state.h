#pragma once
// One open ask panel: the capture it asks about, the question as typed or heard, where the ask
// stands, and the answer (or the sentence saying why there is none). The run that answers is
// known by its agent and id together, as ids are unique only within an agent's runs.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

class AskState : public QObject {
    Q_OBJECT
public:
    enum class Phase { asking, thinking, answered, failed };

    explicit AskState(QByteArray png, QObject* parent = nullptr);

    const QByteArray& png() const { return png_; }
    const QString& question() const { return question_; }
    void setQuestion(const QString& question);
    Phase phase() const { return phase_; }
    void setPhase(Phase phase);
    const QString& answer() const { return answer_; }
    void setAnswer(const QString& answer);
    // The answering run, once the engine has named it.
    const std::optional<QString>& runID() const { return runID_; }
    const QString& runAgent() const { return runAgent_; }
    void setRun(const QString& agent, const QString& id);

signals:
    // The question, the phase or the answer moved; the view draws again.
    void changed();

private:
    const QByteArray png_;
    QString question_;
    Phase phase_ = Phase::asking;
    QString answer_;
    std::optional<QString> runID_;
    QString runAgent_;
};
