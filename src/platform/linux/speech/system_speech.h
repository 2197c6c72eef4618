#pragma once
// The desktop's system voices: flite's English voices first, then espeak-ng's, each voice
// rendered by the engine its id names. An engine is started on first use.
#include "platform/speech_synth.h"

#include <memory>

namespace platform::lnx {

class SystemSpeech final : public SpeechSynth {
public:
    SystemSpeech();
    ~SystemSpeech() override;
    QList<SynthVoice> voices() const override;
    bool render(const QString& text, const QString& voiceId, const std::function<bool(const PcmChunk&)>& sink) override;

private:
    std::unique_ptr<SpeechSynth> flite_;
    std::unique_ptr<SpeechSynth> espeak_;
};

} // namespace platform::lnx
