#pragma once
// The desktop's speech engines: the voices they have and text rendered by one of them to PCM.
// Rendering blocks its thread until the text is spoken into samples, so callers run it on a
// worker; the engines are not reentrant, so calls are serialised inside.
#include "platform/synth_voice.h"

#include <QList>
#include <QString>
#include <functional>

namespace platform {

// A run of mono 16-bit samples as the engine hands them over.
struct PcmChunk {
    int sampleRate = 0;
    const qint16* samples = nullptr;
    int count = 0;
};

class SpeechSynth {
public:
    virtual ~SpeechSynth() = default;
    // Every installed voice, in the engines' own order.
    virtual QList<SynthVoice> voices() const = 0;
    // Speaks `text` with the voice `voiceId` into `sink`, chunk by chunk, in order. `sink`
    // answers false to stop early. False when the voice is unknown or the engine failed;
    // a text with nothing to say gives true and no chunk.
    virtual bool render(const QString& text, const QString& voiceId, const std::function<bool(const PcmChunk&)>& sink)
        = 0;
};

} // namespace platform
