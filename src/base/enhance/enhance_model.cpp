/*
 * Keeps the Enhance window's state and tells listeners of edits through `changed`. The constructor
 * fills in the unset dependencies, so the job code can call them unchecked; the job reads the
 * draft, notes and pictures from here and puts its result, problem or note back.
 */
#include "base/enhance/enhance_model.h"

#include "base/agents/warm_agent.h"
#include "base/enhance/enhance_history.h"
#include "base/enhance/enhance_models.h"
#include "base/foundation/clock.h"
#include "base/shell/log.h"

EnhanceModel::EnhanceModel() : EnhanceModel(Deps{}) {}

EnhanceModel::EnhanceModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // Calling an empty std::function throws, so each unset one gets its default here.
    if (!deps_.watch)
        deps_.watch = [](const QString& agent, const QString& id, RunState::Done done) {
            RunState::watch(agent, id, std::move(done));
        };
    if (!deps_.save)
        deps_.save = [](EnhanceModel& model, bool sent) { EnhanceHistory::save(model, sent); };
    if (!deps_.log)
        deps_.log = [](const QString& line) { Log::line(line); };
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    // Needs the clock chosen just above.
    since_ = deps_.clock->now();
}

EnhanceModel::~EnhanceModel() = default;

void EnhanceModel::setDraft(const QString& text)
{
    // Equal text ends here without a signal, so a listener that writes the same text back doesn't
    // loop. The setters for shots, problem, note, expanded and hovering have no such check and
    // emit on each call.
    if (draft_ == text)
        return;
    draft_ = text;
    emit changed();
}

void EnhanceModel::setShots(QList<EnhanceShot> shots)
{
    shots_ = std::move(shots);
    emit changed();
}

void EnhanceModel::setShotNote(qsizetype index, const QString& note)
{
    if (index < 0 || index >= shots_.size() || shots_[index].note == note)
        return;
    shots_[index].note = note;
    emit changed();
}

void EnhanceModel::setResult(const QString& text)
{
    if (result_ == text)
        return;
    result_ = text;
    emit changed();
}

void EnhanceModel::setProblem(const std::optional<QString>& text)
{
    problem_ = text;
    emit changed();
}

void EnhanceModel::setNote(const std::optional<QString>& text)
{
    note_ = text;
    emit changed();
}

void EnhanceModel::setExpanded(const std::optional<QUuid>& id)
{
    expanded_ = id;
    emit changed();
}

void EnhanceModel::setHovering(const std::optional<QUuid>& id)
{
    hovering_ = id;
    emit changed();
}

QList<QByteArray> EnhanceModel::pictures() const
{
    QList<QByteArray> out;
    out.reserve(shots_.size());
    for (const EnhanceShot& s : shots_)
        out.append(s.png);
    return out;
}

// Empty notes stay in the list, so note i belongs to picture i of pictures().
QStringList EnhanceModel::notes() const
{
    QStringList out;
    out.reserve(shots_.size());
    for (const EnhanceShot& s : shots_)
        out.append(s.note);
    return out;
}

void EnhanceModel::attach(const QByteArray& png)
{
    shots_.append(EnhanceShot{QUuid::createUuid(), png, QString()});
    log(QStringLiteral("enhance: picture ") + QString::number(shots_.size()) + QStringLiteral(" attached"));
    emit changed();
}

void EnhanceModel::log(const QString& line) const { deps_.log(line); }

// Looked up on each call, so building a model without its own agent doesn't touch the shared one.
WarmAgent& EnhanceModel::warm() const { return deps_.warm ? *deps_.warm : WarmAgent::enhance(); }

namespace Enhance {
EnhanceModel& model()
{
    // Made once and never deleted, so no destructor runs at exit. The picker is installed first,
    // before a job can start through this model.
    static EnhanceModel* shared = [] {
        installWarmPick();
        return new EnhanceModel();
    }();
    return *shared;
}
} // namespace Enhance
