#pragma once
// What the Voice pane offers: the voice pickers' options from the neural and system voices
// installed, the recognizer's options, the note under a chosen Whisper model and the texts
// around them. Read afresh at every redraw.
#include "base/speech/whisper_state.h"
#include "platform/synth_voice.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace VoicePane {

struct Option {
    QString value;
    QString label;
    QString group; // empty for the first, ungrouped option
    bool operator==(const Option&) const = default;
};

// The English voice picker: best first, the neural groups while the model lies in the data
// home, then the system voices.
QList<Option> voiceOptions(bool neuralModel, const QStringList& kokoro, const QList<platform::SynthVoice>& system,
                           bool settingsPanes);
QList<Option> chineseOptions(bool neuralModel, const QStringList& kokoroChinese,
                             const QList<platform::SynthVoice>& system, bool settingsPanes);
// "Apple (default)", then one option per Whisper model (the one installed with the system
// included), its size and whether it still downloads.
// The recognisers: the system's, then the Whisper models this machine can run (`canRun`; unset:
// all of them).
QList<Option> recognizerOptions(const std::function<bool(const QString& id)>& downloaded, bool settingsPanes,
                                const std::function<bool(const QString& id)>& canRun = {});
// Beside the list where Whisper models were left out: why, and what hears instead.
QString whisperLeftOutNote();
// The note under a chosen Whisper model, following the manager's state.
QString whisperNote(const QString& id, const WhisperState& state);

QString testLine(const QString& persona);
QString chineseTestLine(const QString& persona);
// The note under "I speak": whether the chosen language is heard on this computer.
QString languageNote(const QString& languageLabel, bool heardHere, bool settingsPanes);
QString talkHeader(const QString& persona);
inline const QString talkLabel = QStringLiteral("Talk keys on (the dock tile always works by holding it)");
inline const QString autoSpeakLabel
    = QStringLiteral("Read Chat replies aloud when they arrive (never pulls, voice or Telegram)");
QString voiceFooter(bool settingsPanes);
QString talkFooter(bool settingsPanes);
inline const QString neuralGroup = QStringLiteral("Kokoro (on this Mac)");
inline const QString qwenGroup = QStringLiteral("Qwen3-TTS 0.6B (on this Mac, 1 GB on first use)");
QString systemGroup(bool settingsPanes);

} // namespace VoicePane
