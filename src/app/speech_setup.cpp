/*
 * One desktop voice, owned by the application object, answers the report cards' speech hooks; call
 * this after that object exists.
 */
#include "app/speech_setup.h"

#include "base/agent_window/report_forwarding.h"
#include "base/speech/desktop_voice.h"

#include <QCoreApplication>

namespace {
DesktopVoice* voice = nullptr;
} // namespace

void installSpeech()
{
    if (voice)
        return;
    voice = new DesktopVoice(DesktopVoice::Deps{}, QCoreApplication::instance());
    Voice::setShared(voice);
    ReportOutlets::Speech& s = ReportOutlets::shared().speech;
    // The outlet passes the id first, while the voice takes the text first.
    s.speak = [](const QString& id, const QString& text) { voice->speak(text, id); };
    s.stop = [] { voice->stop(); };
    s.speaking = [] { return voice->speakingID(); };
    s.watch = [](QObject* context, std::function<void()> changed) {
        // The connection ends when context is destroyed.
        QObject::connect(voice, &Voice::speakingChanged, context, std::move(changed));
    };
}
