/*
 * Builds the voice section and the talk section of a settings form. Each control starts from the
 * present value of the voice or the agent, and its handler writes the user's choice straight back
 * to that object. The handlers hold plain pointers, so those objects must outlive the controls.
 * Without a voice its controls are left out, and without an agent a note takes their place, while
 * headers and footers are added in either case.
 */
#include "base/live/voice_agent.h"
#include "base/settings/settings_sources.h"
#include "base/settings/voice_pane.h"
#include "base/speech/desktop_voice.h"
#include "base/speech/kokoro_voices.h"
#include "base/speech/system_voices.h"
#include "base/speech/voice_language.h"
#include "base/speech/whisper.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

#include <algorithm>

namespace gui {

namespace {
// Carries value, label and group over to the form's option type in the same order; the two fields
// between label and group stay empty.
QList<SettingsForm::Option> options(const QList<VoicePane::Option>& from)
{
    QList<SettingsForm::Option> out;
    for (const VoicePane::Option& o : from)
        out.append({o.value, o.label, {}, {}, o.group});
    return out;
}
} // namespace

void voicePane(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    DesktopVoice* voice = s.voice;
    Whisper* whisper = s.whisper;
    VoiceAgent* agent = s.voiceAgent;
    const QString persona = s.personaName ? s.personaName() : QStringLiteral("Marlo");
    const bool panes = s.settingsPanes;

    form.section(QStringLiteral("Voice"));
    if (voice) {
        form.toggle(VoicePane::autoSpeakLabel, voice->autoSpeak(), true, [voice](bool on) { voice->setAutoSpeak(on); });
        // Looked up once per build and used for both voice lists, so voices installed later appear
        // when the pane is next built.
        const bool neural = KokoroVoices::installed(s.dataHome);
        const QList<platform::SynthVoice> system = voice->systemVoices();
        form.picker(QStringLiteral("Voice"),
                    options(VoicePane::voiceOptions(neural, KokoroVoices::voices(s.dataHome),
                                                    SystemVoices::english(system), panes)),
                    voice->voiceID(), [voice](const QString& id) { voice->setVoiceID(id); });
        form.button(QStringLiteral("Test voice"),
                    [voice, persona] { voice->speak(VoicePane::testLine(persona), QStringLiteral("test")); });
        form.picker(QStringLiteral("Chinese voice"),
                    options(VoicePane::chineseOptions(neural, KokoroVoices::chineseVoices(s.dataHome),
                                                      SystemVoices::chinese(system), panes)),
                    voice->chineseVoice(), [voice](const QString& id) { voice->setChineseVoice(id); });
        form.button(QStringLiteral("Test Chinese voice"),
                    [voice, persona] { voice->speak(VoicePane::chineseTestLine(persona), QStringLiteral("test-zh")); });
        // Without a Whisper object this is false for every id, so the recognizer list is built as
        // if no model could run.
        const auto canRun = [whisper](const QString& id) { return whisper && whisper->canRun(id); };
        form.picker(QStringLiteral("Recognizer"),
                    options(VoicePane::recognizerOptions(
                        [whisper](const QString& id) { return whisper && whisper->downloaded(id); }, panes, canRun)),
                    voice->recognizerChoice(), [voice](const QString& v) { voice->setRecognizerChoice(v); });
        // A Whisper model and the language picker exclude each other: with a model chosen, a note
        // on its state stands where the picker would be. The choice is made during the build, so
        // the recognizer handler above does not itself swap these rows.
        if (const std::optional<QString> model = voice->whisperModel()) {
            form.note(VoicePane::whisperNote(*model, whisper ? whisper->state() : WhisperState::none()));
        } else {
            QList<SettingsForm::Option> languages;
            for (const VoiceLanguage& l : VoiceLanguage::all())
                languages.append({l.id, l.label, {}, {}, {}});
            const VoiceLanguage now = voice->language();
            // The language is set before toolsChanged(), because the session that call leads to
            // has to find the new language in place.
            form.picker(QStringLiteral("I speak"), languages, now.id, [voice, agent](const QString& id) {
                voice->setLanguage(VoiceLanguage::named(id));
                // The live conversation goes on in a new session that hears the new language.
                if (agent)
                    agent->toolsChanged();
            });
            form.note(VoicePane::languageNote(now.label, now.code() == QLatin1String("en"), panes));
        }
        // Why the list holds no Whisper model, said beside it.
        const QList<WhisperModel>& models = WhisperModel::all();
        // One model that cannot run is enough, and the note is added once however many there are.
        // The local() model is passed over: if it alone cannot run, no note appears.
        if (std::any_of(models.begin(), models.end(),
                        [&](const WhisperModel& m) { return m.id != WhisperModel::local() && !canRun(m.id); }))
            form.note(VoicePane::whisperLeftOutNote());
    }
    form.footer(VoicePane::voiceFooter(panes));

    form.section(VoicePane::talkHeader(persona));
    if (agent) {
        form.toggle(VoicePane::talkLabel, agent->enabled(), true, [agent](bool on) { agent->setEnabled(on); });
        QList<SettingsForm::Option> keys;
        for (const VoiceHotkey& k : VoiceHotkey::all())
            keys.append({k.id, k.label, {}, {}, {}});
        // The in-app key picker is only the fallback: it is added when desktopShortcutRows()
        // returns false, so the form does not offer two ways to set the same key.
        if (!desktopShortcutRows(form, s, DesktopShortcuts::talk()))
            form.picker(QStringLiteral("Hold to talk"), keys, agent->hotkey().id,
                        [agent](const QString& id) { agent->setHotkey(id); });
        QList<SettingsForm::Option> styles;
        for (VoiceAgent::Style st : VoiceAgent::styles())
            styles.append({VoiceAgent::rawValue(st), VoiceAgent::label(st), {}, {}, {}});
        form.picker(QStringLiteral("Answer style"), styles, VoiceAgent::rawValue(agent->style()),
                    [agent](const QString& raw) {
                        // Styles travel through the picker as raw strings. One that names no style
                        // gives an empty optional, and the agent keeps the style it had.
                        if (const auto st = VoiceAgent::style(raw))
                            agent->setStyle(*st);
                    });
    } else {
        form.note(QStringLiteral("The voice agent is not running in this start."));
    }
    form.footer(VoicePane::talkFooter(panes));
}

} // namespace gui
