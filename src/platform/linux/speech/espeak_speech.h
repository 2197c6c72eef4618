#pragma once
// The other languages' system voices, from espeak-ng's library. The library keeps one global
// state, so every call holds one process-wide lock. Its language tags become the locale ids the
// app uses: a region in upper case, Mandarin ("cmn") as "zh-CN", Cantonese ("yue") as "zh-HK",
// and the app's own languages given their usual region when espeak names none ("ja" is "ja-JP").
#include "platform/speech_synth.h"

namespace platform::lnx {

class EspeakSpeech final : public SpeechSynth {
public:
    EspeakSpeech();
    QList<SynthVoice> voices() const override;
    bool render(const QString& text, const QString& voiceId, const std::function<bool(const PcmChunk&)>& sink) override;

    // An espeak language tag as a locale id.
    static QString localeOf(const QString& tag);

private:
    bool ready_ = false;
    int rate_ = 0;
    QList<SynthVoice> voices_;
};

} // namespace platform::lnx
