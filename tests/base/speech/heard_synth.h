#pragma once
// The system's speech engines, with every text they are asked to speak written down, so a test
// can say what was read aloud as well as hear it.
#include "platform/speech_output.h"
#include "platform/speech_synth.h"

#include <QMutex>
#include <QStringList>

namespace speechtest {

struct HeardSynth final : platform::SpeechSynth {
    QMutex lock;
    QStringList texts;
    QList<platform::SynthVoice> voices() const override { return platform::speechSynth().voices(); }
    bool render(const QString& text, const QString& voiceId,
                const std::function<bool(const platform::PcmChunk&)>& sink) override
    {
        {
            QMutexLocker locker(&lock);
            texts << text;
        }
        return platform::speechSynth().render(text, voiceId, sink);
    }
    QStringList said()
    {
        QMutexLocker locker(&lock);
        return texts;
    }
};

} // namespace speechtest
