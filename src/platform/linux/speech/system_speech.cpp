/*
 * Joins two speech engines behind one voice list and one render(), choosing the engine by the
 * prefix of the voice id.
 */
#include "platform/linux/speech/system_speech.h"

#include "platform/linux/speech/espeak_speech.h"
#include "platform/linux/speech/flite_speech.h"

namespace platform::lnx {

// Both engines are constructed here, so espeak's voices are already listed when voices() is
// called.
SystemSpeech::SystemSpeech() : flite_(std::make_unique<FliteSpeech>()), espeak_(std::make_unique<EspeakSpeech>()) {}

SystemSpeech::~SystemSpeech() = default;

QList<SynthVoice> SystemSpeech::voices() const { return flite_->voices() + espeak_->voices(); }

bool SystemSpeech::render(const QString& text, const QString& voiceId, const std::function<bool(const PcmChunk&)>& sink)
{
    if (voiceId.startsWith(QLatin1String("flite:")))
        return flite_->render(text, voiceId, sink);
    if (voiceId.startsWith(QLatin1String("espeak:")))
        return espeak_->render(text, voiceId, sink);
    // An id with neither prefix fails without the sink being called.
    return false;
}

} // namespace platform::lnx
