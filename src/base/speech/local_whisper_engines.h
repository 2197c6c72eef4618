#pragma once
// The speech engines this machine has for the Whisper manager. No Whisper engine or model can be
// installed here, so every Whisper identifier fails at once with a plain reason (never a
// download that goes on for ever); the system's English recogniser (pocketsphinx) stands in
// under its own identifier, always naming English and its posterior as the segment's
// log-probability. Its load makes the decoder (on a worker), so the engine is ready when it is
// handed over. Recognition runs on a worker and answers on the main thread.
#include "base/speech/whisper_engine.h"

namespace platform {
class SpeechRecognizer;
}

class LocalWhisperEngines final : public WhisperEngines {
public:
    // The desktop's recogniser when null.
    explicit LocalWhisperEngines(platform::SpeechRecognizer* recognizer = nullptr);
    void create(const QString& id, const QString& folder, const std::optional<WhisperCompute>& compute,
                std::function<void(std::shared_ptr<WhisperEngine>, const QString&)> done) override;
    bool installed(const QString& id) const override;
    // Nothing can fetch a Whisper model here: only what is installed runs.
    bool canRun(const QString& id) const override { return installed(id); }
    // Why `id` cannot be loaded here.
    static QString unavailable(const QString& id);

private:
    platform::SpeechRecognizer* recognizer_;
};
