#pragma once
// The Enhance window's model: the rough ask, the pictures attached to it with a note on each,
// the rewritten prompt and the state of the job that rewrites the ask.
// One shared instance lives for the whole process (Enhance::model()); every field changes on
// the GUI thread, and `changed` says so.
#include "base/enhance/enhance_shot.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace foundation {
class Clock;
}

class EnhanceModel final : public QObject {
    Q_OBJECT
public:
    struct Deps {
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

signals:
    void changed();

private:
    void log(const QString& line) const;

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
