/*
 * Holds one ask's data and signals `changed` only when a setter really alters a value, so repeated
 * partial texts cause no redraw.
 */
#include "base/enhance/ask_state.h"

AskState::AskState(QByteArray png, QObject* parent) : QObject(parent), png_(std::move(png)) {}

void AskState::setQuestion(const QString& question)
{
    if (question_ == question)
        return;
    question_ = question;
    emit changed();
}

void AskState::setPhase(Phase phase)
{
    if (phase_ == phase)
        return;
    phase_ = phase;
    emit changed();
}

void AskState::setAnswer(const QString& answer)
{
    if (answer_ == answer)
        return;
    answer_ = answer;
    emit changed();
}

void AskState::setRun(const QString& agent, const QString& id)
{
    // Emits nothing: a view sees the run at its next `changed`.
    runAgent_ = agent;
    runID_ = id;
}
