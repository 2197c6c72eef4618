#pragma once
// The platform recognizer of this desktop for dictation: the system's English recogniser
// (pocketsphinx) heard over the whole recording. It has no partial results, so the text comes
// once, in the final report after the audio ends; its confidence is the recogniser's posterior.
// English locales only.
#include "base/speech/speech_stream.h"

#include <QString>
#include <memory>

namespace platform {
class SpeechRecognizer;
}

class SphinxStream final : public SpeechStream {
public:
    // The desktop's recogniser when null.
    explicit SphinxStream(QString locale, platform::SpeechRecognizer* recognizer = nullptr);
    ~SphinxStream() override;
    bool available() const override;
    bool onDevice() const override { return true; }
    void begin(std::function<void(const DictationReport&)> report) override;
    void feed(const QVector<float>& samples) override;
    void endAudio() override;
    void cancel() override;

private:
    QString locale_;
    platform::SpeechRecognizer* recognizer_;
    std::function<void(const DictationReport&)> report_;
    QVector<float> samples_;
    // Reports of a cancelled task, or of a stream that is gone, are dropped.
    std::shared_ptr<int> task_ = std::make_shared<int>(0);
};
