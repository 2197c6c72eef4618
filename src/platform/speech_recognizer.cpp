/*
 * Hands out one recogniser and one microphone, each built on its first call and kept until the
 * program ends. The language makes a function's static initialise once even when threads race to
 * it, so no mutex is needed here.
 */
#include "platform/speech_recognizer.h"

#include "platform/desktop.h"
#include "platform/linux/audio/qt_microphone.h"
#include "platform/linux/speech/sphinx_recognizer.h"
#include "platform/microphone.h"
#include "platform/sim/file_microphone.h"

#include <memory>

namespace platform {

SpeechRecognizer& speechRecognizer()
{
    static const std::unique_ptr<SpeechRecognizer> made = std::make_unique<lnx::SphinxRecognizer>();
    return *made;
}

Microphone& microphone()
{
    // The simulated desktop records silence: no device is touched.
    static const std::unique_ptr<Microphone> made
        = Desktop::current().simulation() ? std::unique_ptr<Microphone>(std::make_unique<sim::FileMicrophone>())
                                          : std::make_unique<lnx::QtMicrophone>();
    return *made;
}

} // namespace platform
