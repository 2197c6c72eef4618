/*
 * Builds the option lists and sentences of the voice settings from its arguments, the model
 * catalogues and fixed texts, keeping nothing between calls. An option's value tells where it
 * comes from: empty for the automatic choice, "kokoro:" for neural voices, a bare id for system
 * voices, "apple" or "whisper:" for recognizers. The settingsPanes flag switches several texts
 * between macOS wording and that of other desktops, and never changes a value.
 */
#include "base/settings/voice_pane.h"

#include "base/speech/kokoro_voices.h"
#include "base/speech/system_voices.h"
#include "base/speech/whisper_model.h"

namespace VoicePane {

namespace {
// The Qwen voices carry this prefix too, so it does not tell the two neural groups apart; only the
// name after it and the option's group do.
const QString kokoroPrefix = QStringLiteral("kokoro:");

void addSystem(QList<Option>& out, const QList<platform::SynthVoice>& voices, const QString& group)
{
    for (const platform::SynthVoice& v : voices)
        out.append({v.id, SystemVoices::label(v), group});
}
} // namespace

QString systemGroup(bool settingsPanes) { return settingsPanes ? QStringLiteral("macOS") : QStringLiteral("System"); }

QList<Option> voiceOptions(bool neuralModel, const QStringList& kokoro, const QList<platform::SynthVoice>& system,
                           bool settingsPanes)
{
    // This first option is added unconditionally, so the list is never empty, even with no model
    // and no system voices.
    QList<Option> out{
        {QString(), neuralModel ? QStringLiteral("Best: Kokoro Heart") : QStringLiteral("Best installed"), QString()}};
    // Without the model a non-empty `kokoro` list adds nothing; the Qwen names are held back by
    // the same test.
    if (neuralModel) {
        for (const QString& name : kokoro)
            out.append({kokoroPrefix + name, KokoroVoices::label(name), neuralGroup});
        for (const QString& name : KokoroVoices::qwenEnglish())
            out.append({kokoroPrefix + name, KokoroVoices::label(name), qwenGroup});
    }
    addSystem(out, system, systemGroup(settingsPanes));
    return out;
}

QList<Option> chineseOptions(bool neuralModel, const QStringList& kokoroChinese,
                             const QList<platform::SynthVoice>& system, bool settingsPanes)
{
    // Unlike in voiceOptions(), the label and the Kokoro rows follow the name list alone, and
    // neuralModel decides only about the Qwen rows. With two names and neuralModel false, the
    // result is the "Best" row, two Kokoro rows and then the system voices.
    QList<Option> out{
        {QString(), kokoroChinese.isEmpty() ? QStringLiteral("Best installed") : QStringLiteral("Best: Kokoro Voice 1"),
         QString()}};
    for (const QString& name : kokoroChinese)
        out.append({kokoroPrefix + name, KokoroVoices::label(name), neuralGroup});
    if (neuralModel)
        for (const QString& name : KokoroVoices::qwenChinese())
            out.append({kokoroPrefix + name, KokoroVoices::label(name), qwenGroup});
    addSystem(out, system, systemGroup(settingsPanes));
    return out;
}

QList<Option> recognizerOptions(const std::function<bool(const QString& id)>& downloaded, bool settingsPanes,
                                const std::function<bool(const QString& id)>& canRun)
{
    // Only the label depends on the desktop. The value stays "apple" on both, so code that
    // compares values needs no second case.
    QList<Option> out{
        {QStringLiteral("apple"),
         settingsPanes ? QStringLiteral("Apple (default)") : QStringLiteral("System recognizer (default)"), QString()}};
    for (const WhisperModel& m : WhisperModel::all()) {
        // A model that cannot run here is not offered: choosing it could only fail. The system's
        // own recogniser stays, its note saying what it needs.
        if (canRun && m.id != WhisperModel::local() && !canRun(m.id))
            continue;
        QString label = m.label + QStringLiteral(" · ") + m.size;
        // An unset `downloaded` adds no hint, and the local model is never asked about.
        if (m.id != WhisperModel::local() && downloaded && !downloaded(m.id))
            label += QStringLiteral(", downloads on first use");
        out.append({QStringLiteral("whisper:") + m.id, label, QString()});
    }
    return out;
}

QString whisperLeftOutNote()
{
    return QStringLiteral("The Whisper models are not offered: no Whisper engine is installed on this machine, so "
                          "none of them can load. The recognizer here hears English (package pocketsphinx-en-us).");
}

QString whisperNote(const QString& id, const WhisperState& state)
{
    QString bench;
    // An id that is not in the catalogue leaves the measurement empty. One that is found gets a
    // leading space and a closing full stop, so that it can follow the base text as a sentence of
    // its own.
    for (const WhisperModel& m : WhisperModel::all())
        if (m.id == id) {
            if (!m.bench.isEmpty())
                bench = QStringLiteral(" Measured here: ") + m.bench + QLatin1Char('.');
            break;
        }
    // The recognizer installed with the system hears English only.
    const QString base = (id == WhisperModel::local()
                              ? QStringLiteral("It hears English, all on this Mac. The words appear when you let go.")
                              : QStringLiteral("Whisper works out the language itself, English and Chinese in the same "
                                               "sentence, all on this Mac. The words appear when you let go."))
                         + bench;
    // Downloading and loading put their progress before the base text, while a failure replaces it
    // with the error. There is no default case, so a compiler that checks switches over enums can
    // point out a new kind that is not handled.
    switch (state.kind) {
    case WhisperState::Kind::downloading:
        return QStringLiteral("Downloading the model from Hugging Face (once)… ") + base;
    case WhisperState::Kind::loading:
        return QStringLiteral("Loading the model… ") + base;
    case WhisperState::Kind::failed:
        return QStringLiteral("Whisper couldn't load: ") + state.text;
    case WhisperState::Kind::ready:
    case WhisperState::Kind::none:
        break;
    }
    return base;
}

QString testLine(const QString& persona)
{
    return QStringLiteral("Hi, I'm ") + persona + QStringLiteral(". This is how I sound.");
}

QString chineseTestLine(const QString& persona)
{
    return QStringLiteral("你好，我是 ") + persona + QStringLiteral("。今天想聊点什么？");
}

QString languageNote(const QString& languageLabel, bool heardHere, bool settingsPanes)
{
    // The label opens a sentence only where the language is not heard here. With heardHere true it
    // is ignored, and the text speaks of English by name.
    if (!settingsPanes)
        return heardHere ? QStringLiteral("The system recognizer hears English on this computer; nothing leaves it.")
                         : languageLabel
                               + QStringLiteral(" has no recognizer on this computer; a Whisper model above hears it, "
                                                "and English still works.");
    if (heardHere)
        return QStringLiteral("Apple recognises English on this Mac; nothing leaves it. Other languages go to Apple's "
                              "speech servers, and English is still understood alongside them.");
    return languageLabel
           + QStringLiteral(
               " is recognised on Apple's speech servers (like Siri dictation); English is still understood "
               "alongside it.");
}

QString talkHeader(const QString& persona) { return QStringLiteral("Talk to ") + persona; }

QString voiceFooter(bool settingsPanes)
{
    if (settingsPanes)
        return QStringLiteral("Nicer voices: System Settings → Accessibility → Spoken Content → System voice → Manage "
                              "Voices, then pick a Premium one here.");
    return QStringLiteral("More voices: install more flite or espeak-ng voices with the package manager, then pick one "
                          "here.");
}

QString talkFooter(bool settingsPanes)
{
    QString text = QStringLiteral(
        "Hold the keys (or the orb) and speak; let go to send. It answers out loud with the voice above, sentence by "
        "sentence as the reply arrives, and remembers the conversation. While you talk, one Claude session stays warm "
        "(about 250 MB, idle) so replies skip the start-up; it closes after 10 quiet minutes.");
    // The added sentence starts with a space because the text before it ends right after its full
    // stop.
    if (settingsPanes)
        text += QStringLiteral(
            " If Fn is set to Dictation or Emoji in System Settings → Keyboard, set it to Do Nothing.");
    return text;
}

} // namespace VoicePane
