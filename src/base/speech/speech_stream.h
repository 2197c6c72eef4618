#pragma once
// The platform's recogniser as dictation uses it: one task per dictation, fed the recording as
// it comes and reporting its text as it goes (a recognition error is a final report without text).
// Reports arrive on the main thread.
#include "base/speech/dictation_report.h"

#include <QVector>
#include <functional>

class SpeechStream {
public:
    virtual ~SpeechStream() = default;
    virtual bool available() const = 0;
    // Whether it recognises on this machine rather than on a server.
    virtual bool onDevice() const = 0;
    // Starts a task; `report` gets every report of it until cancel().
    virtual void begin(std::function<void(const DictationReport&)> report) = 0;
    // 16 kHz mono samples of the recording.
    virtual void feed(const QVector<float>& samples) = 0;
    // The recording has ended; the final report follows.
    virtual void endAudio() = 0;
    // Drops the task: no report comes after it.
    virtual void cancel() = 0;
};
