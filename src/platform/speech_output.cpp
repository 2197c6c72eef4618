/*
 * Builds the speech engine and the sound output, each on the first call for it, and returns the
 * same object from then on. Both functions hold one mutex while they look up or build.
 */
#include "platform/speech_output.h"

#include "platform/desktop.h"
#include "platform/linux/audio/media_audio.h"
#include "platform/linux/speech/system_speech.h"
#include "platform/sim/timed_audio.h"

#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {
QMutex lock;
}

SpeechSynth& speechSynth()
{
    QMutexLocker locker(&lock);
    static std::unique_ptr<SpeechSynth> made = std::make_unique<lnx::SystemSpeech>();
    return *made;
}

AudioOutput& audioOutput()
{
    QMutexLocker locker(&lock);
    // The simulation is asked about once, so the first call settles the choice.
    static std::unique_ptr<AudioOutput> made = Desktop::current().simulation()
                                                   ? std::unique_ptr<AudioOutput>(std::make_unique<sim::TimedAudio>())
                                                   : std::make_unique<lnx::MediaAudio>();
    return *made;
}

} // namespace platform
