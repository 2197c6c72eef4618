#pragma once
// The decoding options of one Whisper pass, in the speech engine's own terms. The defaults are
// the values every pass starts from; quick mode and the second pass change a few of them.
#include <QList>
#include <QString>
#include <optional>

struct WhisperOptions {
    bool translate = false; // the task: transcribe, never translate
    std::optional<QString> language;
    bool detectLanguage = false;
    double temperature = 0;
    double temperatureIncrementOnFallback = 0.2;
    int temperatureFallbackCount = 5;
    int sampleLength = 224; // tokens decoded at most per window; 224 is the engine's context
    int topK = 5;
    bool usePrefillPrompt = true;
    bool skipSpecialTokens = false;
    bool withoutTimestamps = false;
    bool wordTimestamps = false;
    QList<float> clipTimestamps;
    double windowClipTime = 1.0;
    bool suppressBlank = false;
    double compressionRatioThreshold = 2.4;
    double logProbThreshold = -1.0;
    double firstTokenLogProbThreshold = -1.5;
    double noSpeechThreshold = 0.6;
    bool verbose = false;
    bool operator==(const WhisperOptions&) const = default;
};
