/*
 * Resets a look's results by writing the fields directly, so listeners hear one changed() instead
 * of one per field.
 */
#include "base/guide/guide_state.h"

#include "base/foundation/main_thread.h"

GuideState::GuideState(qint64 nowMs, QObject* parent) : QObject(parent), sinceMs(nowMs) {}

void GuideState::clearForLook(qint64 nowMs)
{
    foundation::assertMainThread();
    steps.clear();
    after.clear();
    answer.reset();
    answering = false;
    sinceMs = nowMs;
    emit changed();
}
