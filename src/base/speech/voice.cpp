/*
 * Keeps the shared voice in a guarded pointer that does not own it, and publishes dictation and
 * speech state. Each setter stores the value before it emits, so a slot reading the getter sees
 * the new state.
 */
#include "base/speech/voice.h"

#include <QPointer>

namespace {
QPointer<Voice>& installed()
{
    static QPointer<Voice> voice;
    return voice;
}
} // namespace

Voice* Voice::shared() { return installed().data(); }

void Voice::setShared(Voice* voice) { installed() = voice; }

void Voice::setListening(bool on)
{
    if (on == listening_)
        return;
    listening_ = on;
    emit listeningChanged();
}

void Voice::setHeard(const QString& text)
{
    if (text == heard_)
        return;
    heard_ = text;
    emit heardChanged();
}

void Voice::setSpeakingID(const std::optional<QString>& id)
{
    if (id == speakingID_)
        return;
    speakingID_ = id;
    emit speakingChanged();
}
