#pragma once
// English system voices from flite, linked in: cmu_us_slt (the clearest, offered first), rms,
// awb, kal16 and kal, and the talking clock awb_time, which can say only the time and so counts
// as a novelty voice. They say English letters and digits only: an emoji or another script's
// letters give silence.
#include "platform/speech_synth.h"

#include <QMutex>

namespace platform::lnx {

class FliteSpeech final : public SpeechSynth {
public:
    FliteSpeech();
    QList<SynthVoice> voices() const override;
    bool render(const QString& text, const QString& voiceId, const std::function<bool(const PcmChunk&)>& sink) override;

private:
    mutable QMutex lock_;
};

} // namespace platform::lnx
