/*
 * Hands the text to the injected copy function, then raises a flag that a scheduled task lowers
 * again.
 */
#include "base/settings/support_state.h"

#include "base/settings/support_pane.h"

SupportState::SupportState(foundation::Scheduler& scheduler, std::function<void(const QString&)> copyText,
                           QObject* parent)
    : QObject(parent), scheduler_(scheduler), copyText_(std::move(copyText))
{
}

SupportState::~SupportState()
{
    // Pending resets capture this, so they must not outlive the object.
    for (foundation::TaskId id : std::as_const(resets_))
        scheduler_.cancel(id);
}

void SupportState::copy(const QString& text)
{
    if (copyText_)
        copyText_(text);
    if (!copied_) {
        copied_ = true;
        emit copiedChanged(true);
    }
    const foundation::TaskId id = scheduler_.after(SupportPane::copiedMs, [this] {
        if (!resets_.isEmpty())
            resets_.removeFirst();
        // After presses at 0 and 1000 ms, the reset at 2500 finds the flag already down and emits
        // nothing.
        if (copied_) {
            copied_ = false;
            emit copiedChanged(false);
        }
    });
    resets_.append(id);
}
