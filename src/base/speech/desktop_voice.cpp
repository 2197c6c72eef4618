/*
 * Speaks text through one of two engines, neural or system, and renders text to audio files with
 * the same choice of voice. Each text is cleaned, then pick() chooses its voice by script and
 * settings. A whole utterance goes through speak(); a stream must run beginSpeaking(),
 * appendSpeech() per piece, endSpeaking(). The speaking id, streamID_ and streamKokoro_ tie these
 * together: neuralDone() and synthFinished() use them to tell when the last sound has ended and to
 * drop late results. Dictation is forwarded to its own object, whose changes are copied back into
 * this one.
 */
#include "base/speech/desktop_voice.h"

#include "base/foundation/setting.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"
#include "base/speech/dictation.h"
#include "base/speech/kokoro.h"
#include "base/speech/kokoro_voices.h"
#include "base/speech/speech_settings.h"
#include "base/speech/synthesizer.h"
#include "base/speech/system_voices.h"
#include "base/speech/text_script.h"
#include "base/speech/whisper.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

using platform::SynthVoice;

namespace {
const Setting<bool>& autoSpeakSetting = speech_settings::autoSpeak;
const Setting<QString>& voiceIDSetting = speech_settings::voiceID;
const Setting<QString>& chineseVoiceSetting = speech_settings::chineseVoice;
const Setting<QString>& languageSetting = speech_settings::language;
const QString& recognizerKey = speech_settings::recognizer.key;
// The length of the prefix that marks a neural voice in the settings: cutting 7 characters from
// "kokoro:jf_alpha" leaves "jf_alpha". It must change together with the prefix.
constexpr qsizetype kPrefix = 7; // "kokoro:"

bool englishOrChinese(const QString& language)
{
    return language.startsWith(QLatin1String("en")) || language.startsWith(QLatin1String("zh"));
}
} // namespace

// The state of one render() call, kept alive by the callbacks of the chunk being rendered. `next`
// is the index of the chunk to take next, and `files` collects the results in text order.
struct DesktopVoiceRender {
    QStringList chunks;
    qsizetype next = 0;
    QStringList files;
    QPointer<QObject> guard;
    // A null guard alone cannot tell a destroyed context from one that was never given; this flag
    // keeps the two apart.
    bool guarded = false;
    std::function<void(const QStringList&)> done;
};

DesktopVoice::DesktopVoice() : DesktopVoice(Deps{}) {}

DesktopVoice::DesktopVoice(Deps deps, QObject* parent) : Voice(parent), deps_(std::move(deps))
{
    if (!deps_.defaults)
        deps_.defaults = &platform::Desktop::current().standardDefaults();
    if (!deps_.dataHome)
        deps_.dataHome = [] { return Zephle::home(); };
    if (!deps_.log)
        deps_.log = [](const QString& line) { Log::line(line); };
    // An engine made here is a child of this object and goes with it; one passed in keeps its
    // owner.
    synth_ = deps_.synth ? deps_.synth : new Synthesizer(Synthesizer::Deps{}, this);
    kokoro_ = deps_.kokoro ? deps_.kokoro : &Kokoro::shared();
    connect(synth_, &Synthesizer::finishedUtterance, this, &DesktopVoice::synthFinished);
    dictation_ = deps_.dictation;
    if (!dictation_) {
        Dictation::Deps d;
        platform::Defaults* defaults = deps_.defaults;
        // A stored value that is not a string counts as no choice, so the dictation starts with
        // its default.
        d.loadChoice = [defaults]() -> std::optional<QString> {
            const std::optional<QVariant> v = defaults->object(recognizerKey);
            if (v && v->typeId() == QMetaType::QString)
                return v->toString();
            return std::nullopt;
        };
        d.storeChoice = [defaults](const QString& choice) { defaults->set(recognizerKey, choice); };
        // Asked anew at each call, so a changed language setting applies without rebuilding the
        // dictation.
        d.locale = [this] { return language().id; };
        // The dictation calls this as it starts, so that the microphone does not pick up the app's
        // own speech.
        d.stopSpeech = [this] { stop(); };
        d.log = deps_.log;
        dictation_ = new Dictation(std::move(d), this);
    }
    // The signals carry no value, so the current state is read back from the dictation and passed
    // through the base class's setters.
    connect(dictation_, &Dictation::listeningChanged, this, [this] { setListening(dictation_->listening()); });
    connect(dictation_, &Dictation::heardChanged, this, [this] { setHeard(dictation_->heard()); });
    connect(dictation_, &Dictation::soundHeard, this, &Voice::soundHeard);
}

void DesktopVoice::startListening() { dictation_->start(); }
void DesktopVoice::finishListening(std::function<void(const QString&)> done) { dictation_->finish(std::move(done)); }
std::optional<QString> DesktopVoice::whisperModel() const { return dictation_->whisperModel(); }
QString DesktopVoice::whisperLanguage() const { return dictation_->whisper().lastLanguage(); }
QString DesktopVoice::recognizerChoice() const { return dictation_->choice(); }
void DesktopVoice::setRecognizerChoice(const QString& choice)
{
    dictation_->setChoice(choice);
    emit settingsChanged();
}
QString DesktopVoice::recognizerLabel() const { return dictation_->recognizerLabel(); }

DesktopVoice::~DesktopVoice() = default;

bool DesktopVoice::autoSpeak() const { return autoSpeakSetting.get(*deps_.defaults); }
void DesktopVoice::setAutoSpeak(bool on)
{
    autoSpeakSetting.set(*deps_.defaults, on);
    emit settingsChanged();
}
QString DesktopVoice::voiceID() const { return voiceIDSetting.get(*deps_.defaults); }
void DesktopVoice::setVoiceID(const QString& id)
{
    voiceIDSetting.set(*deps_.defaults, id);
    emit settingsChanged();
}
QString DesktopVoice::chineseVoice() const { return chineseVoiceSetting.get(*deps_.defaults); }
void DesktopVoice::setChineseVoice(const QString& id)
{
    chineseVoiceSetting.set(*deps_.defaults, id);
    emit settingsChanged();
}
Voice::Language DesktopVoice::language() const { return VoiceLanguage::chosen(*deps_.defaults); }
void DesktopVoice::setLanguage(const Language& language)
{
    languageSetting.set(*deps_.defaults, language.id);
    emit settingsChanged();
}

QList<SynthVoice> DesktopVoice::systemVoices() const { return synth_->voices(); }

bool DesktopVoice::neuralInstalled() const { return KokoroVoices::installed(deps_.dataHome()); }

// An id with the "kokoro:" prefix gives that voice as it stands, any other non-empty id means a
// system voice was chosen, and an empty id takes the first installed neural voice. A language
// other than English or Chinese gives none, whatever the id says.
std::optional<QString> DesktopVoice::kokoroVoice() const
{
    if (!englishOrChinese(language().id))
        return std::nullopt;
    const QString id = voiceID();
    if (id.startsWith(QLatin1String("kokoro:")))
        return id.mid(kPrefix);
    if (!id.isEmpty())
        return std::nullopt;
    if (neuralInstalled()) {
        const QStringList voices = KokoroVoices::voices(deps_.dataHome());
        if (!voices.isEmpty())
            return voices.first();
    }
    return std::nullopt;
}

// With English or Chinese set, the chosen id wins if it is among the installed voices, else the
// first English voice is taken; Chinese text itself is handled earlier, in pickFrom(). With
// another language voiceID() is not consulted, and the voice comes from the language alone.
std::optional<SynthVoice> DesktopVoice::voice() const
{
    const QList<SynthVoice> all = systemVoices();
    const QString lang = language().id;
    if (englishOrChinese(lang)) {
        if (auto chosen = SystemVoices::byId(all, voiceID()))
            return chosen;
        const QList<SynthVoice> english = SystemVoices::english(all);
        if (!english.isEmpty())
            return english.first();
        return std::nullopt;
    }
    return SystemVoices::forLanguage(all, lang);
}

DesktopVoice::Pick DesktopVoice::pick(const QString& text) const { return pickFrom(text, true); }

// The order of the tests matters: Japanese comes before Chinese because the two scripts share
// characters, and both come before the general rule, whose voices are meant for other text. Within
// a branch the first match returns, so the later lines are fallbacks.
DesktopVoice::Pick DesktopVoice::pickFrom(const QString& text, bool allowNeural) const
{
    const QString home = deps_.dataHome();
    // Neural voices lying in the data home without their model cannot speak: the system
    // voices stand in.
    const bool neural = allowNeural && neuralInstalled();
    if (Voice::isJapanese(text)) {
        const QStringList k = neural ? KokoroVoices::japaneseVoices(home) : QStringList();
        if (k.contains(QLatin1String("jf_alpha")))
            return {QStringLiteral("jf_alpha"), std::nullopt};
        if (!k.isEmpty())
            return {k.first(), std::nullopt};
        const QList<SynthVoice> all = systemVoices();
        const QList<SynthVoice> japanese = SystemVoices::japanese(all);
        if (!japanese.isEmpty())
            return {std::nullopt, japanese.first()};
        return {std::nullopt, SystemVoices::forLanguage(all, QStringLiteral("ja-JP"))};
    }
    if (Voice::isChinese(text)) {
        const QString chosen = chineseVoice();
        if (allowNeural && chosen.startsWith(QLatin1String("kokoro:")))
            return {chosen.mid(kPrefix), std::nullopt};
        const QList<SynthVoice> all = systemVoices();
        if (!chosen.isEmpty())
            if (auto v = SystemVoices::byId(all, chosen))
                return {std::nullopt, v};
        // The Chinese voices have a model file of their own, so they can be offered even where
        // neuralInstalled() is false.
        const bool zhModel = QFile::exists(KokoroVoices::homeZh(home) + QStringLiteral("/model.onnx"));
        const QStringList k = neural || zhModel ? KokoroVoices::chineseVoices(home) : QStringList();
        if (k.contains(QLatin1String("zf_001")))
            return {QStringLiteral("zf_001"), std::nullopt};
        if (!k.isEmpty())
            return {k.first(), std::nullopt};
        // Mandarin, unless the user speaks Cantonese.
        return {std::nullopt, SystemVoices::forChinese(all, language().id)};
    }
    const std::optional<QString> neuralVoice = allowNeural ? kokoroVoice() : std::nullopt;
    const std::optional<SynthVoice> system = voice();
    // A voice says its own language's letters and Latin ones: text in another script goes to a
    // voice of that script, rather than being spelled out or left silent.
    if (const std::optional<TextScript> script = TextScript::of(text)) {
        // The settings' voice is kept when its main language matches the script's. Just the part
        // before the first hyphen is compared, so a "ru-RU" voice counts as able to say text whose
        // script language is "ru". A neural voice is not assumed to manage another script, hence
        // the first condition.
        const bool says = !neuralVoice && system && !script->language.isEmpty()
                          && system->language.section(QLatin1Char('-'), 0, 0).toLower()
                                 == script->language.section(QLatin1Char('-'), 0, 0);
        if (says)
            return {std::nullopt, system};
        if (!script->language.isEmpty())
            if (auto v = SystemVoices::forLanguage(systemVoices(), script->language))
                return {std::nullopt, v};
        // After this line the text still goes to the settings' voice below, so something is
        // attempted even when no match was found.
        unspoken(script->name + QStringLiteral(" text"));
    } else if (TextScript::symbolsOnly(text) && !neuralVoice && system && !system->saysSymbols) {
        // Emoji alone: an English voice that says them by name.
        QList<SynthVoice> naming;
        for (const SynthVoice& v : systemVoices())
            if (v.saysSymbols)
                naming.append(v);
        // The user's own kind of English is kept, so "en-GB" stays "en-GB", while a setting such
        // as "de-DE" asks for "en-US".
        const QString english = language().id.startsWith(QLatin1String("en")) ? language().id : QStringLiteral("en-US");
        if (auto v = SystemVoices::forLanguage(naming, english))
            return {std::nullopt, v};
        unspoken(QStringLiteral("symbols"));
    }
    if (neuralVoice)
        return {neuralVoice, std::nullopt};
    return {std::nullopt, system};
}

void DesktopVoice::unspoken(const QString& what) const
{
    // pick() runs for each sentence of a stream, so without this set the same line would fill the
    // log. The set is mutable because picking is const.
    if (unspoken_.contains(what))
        return;
    unspoken_.insert(what);
    deps_.log(QStringLiteral("speak: no installed voice can say ") + what);
}

// Builds the callback that ends a neural utterance. `text` is given for a whole utterance, which
// can be repeated by a system voice, and is empty for a stream, whose earlier sentences are not
// kept here.
std::function<void(bool)> DesktopVoice::neuralDone(const QString& id, const std::optional<QString>& text)
{
    return [guard = QPointer<DesktopVoice>(this), id, text](bool ok) {
        // The object may be gone, or stop() or another utterance may have changed the speaking id
        // since; a late result must not touch what is playing now.
        if (!guard || guard->speakingID() != id)
            return;
        if (!ok) {
            guard->deps_.log(QStringLiteral("speak ") + id
                             + QStringLiteral(": the neural voice failed; a system voice speaks"));
            if (text) {
                const Pick p = guard->pickFrom(*text, false);
                // The speaking id stays set here; synthFinished() clears it when the system voice
                // is done.
                guard->synth_->speak(*text, p.system ? std::optional<QString>(p.system->id) : std::nullopt);
                return;
            }
            // The stream is still open, so the id must stay: appendSpeech() ignores text once the
            // speaking id differs from streamID_. If endSpeaking() has already run, control falls
            // through to the check below instead.
            if (guard->streamID_ == id) {
                guard->streamKokoro_ = false; // the rest of the stream
                return;
            }
        }
        // Sentences of a stream that went to a system voice may still be playing.
        if (!guard->synth_->isSpeaking())
            guard->setSpeakingID(std::nullopt);
    };
}

void DesktopVoice::speak(const QString& text, const QString& id)
{
    stop();
    const QString t = Voice::plain(text);
    const Pick p = pick(t);
    if (p.kokoro) {
        // Set before the engine is called, because neuralDone() discards a result whose id is not
        // the current one.
        setSpeakingID(id);
        deps_.log(QStringLiteral("speak ") + id + QStringLiteral(" with Kokoro ") + *p.kokoro);
        kokoro_->speak(t, *p.kokoro, neuralDone(id, t));
        return;
    }
    setSpeakingID(id);
    synth_->speak(t, p.system ? std::optional<QString>(p.system->id) : std::nullopt);
    QStringList top;
    // The ranked English voices serve the log line alone; they have no part in the choice made
    // above.
    const QList<SynthVoice> ranked = SystemVoices::english(systemVoices());
    for (qsizetype i = 0; i < ranked.size() && i < 4; ++i)
        top.append(ranked[i].name);
    deps_.log(QStringLiteral("speak ") + id + QStringLiteral(" with ")
              + (p.system ? p.system->name : QStringLiteral("default")) + QStringLiteral(" (top voices: ")
              + top.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

void DesktopVoice::stop()
{
    // With the stream id gone, pieces still arriving through appendSpeech() are ignored. Clearing
    // the speaking id at the end likewise makes neuralDone() drop results that come later.
    streamID_.reset();
    kokoro_->stop();
    if (synth_->isSpeaking())
        synth_->stop();
    setSpeakingID(std::nullopt);
}

void DesktopVoice::synthFinished()
{
    // One finished utterance is not the end while the stream is open, another system utterance
    // plays, or the neural voice is still busy with its share of the sentences.
    if (!streamID_ && !synth_->isSpeaking() && !kokoro_->active())
        setSpeakingID(std::nullopt);
}

void DesktopVoice::beginSpeaking(const QString& id)
{
    stop();
    setSpeakingID(id);
    streamID_ = id;
    // Decided once per stream; a neural failure can turn it off midway, but nothing turns it on
    // again before the next stream.
    streamKokoro_ = neuralInstalled();
    if (streamKokoro_) {
        // The voice the neural stream opens with: the settings' voice, else the first installed
        // one, else the built-in default. Each sentence still names its own voice in
        // appendSpeech(), so this does not bind the stream.
        QString v = QString::fromLatin1(KokoroVoices::defaultVoice);
        if (auto k = kokoroVoice()) {
            v = *k;
        } else {
            const QStringList voices = KokoroVoices::voices(deps_.dataHome());
            if (!voices.isEmpty())
                v = voices.first();
        }
        kokoro_->begin(v, neuralDone(id, std::nullopt));
    }
    deps_.log(QStringLiteral("speak (streaming) ") + id);
}

void DesktopVoice::appendSpeech(const QString& text)
{
    // Text is taken only between beginSpeaking() and endSpeaking(), and not after stop() or
    // another utterance has taken over.
    if (!streamID_ || speakingID() != streamID_)
        return;
    const QString t = Voice::plain(text).trimmed();
    if (t.isEmpty())
        return;
    const Pick p = pick(t);
    if (streamKokoro_) {
        if (p.kokoro) {
            kokoro_->append(t, *p.kokoro);
            return;
        }
        // A sentence in a script that needs a system voice goes there even in a neural stream, so
        // both engines can have work from one stream.
        if (p.system) {
            synth_->speak(t, p.system->id);
            return;
        }
    }
    // Outside neural streaming a pick may still name a neural voice and no system one; the
    // settings' system voice then takes the sentence.
    const std::optional<SynthVoice> v = p.system ? p.system : voice();
    synth_->speak(t, v ? std::optional<QString>(v->id) : std::nullopt);
}

void DesktopVoice::endSpeaking()
{
    if (!streamID_ || speakingID() != streamID_)
        return;
    // Cleared before the checks, since synthFinished() leaves the speaking id alone while a stream
    // is open.
    streamID_.reset();
    if (!streamKokoro_) {
        // If the system voice has already fallen silent, no further finish signal is due, so the
        // id is cleared here. Otherwise synthFinished() does it.
        if (!synth_->isSpeaking())
            setSpeakingID(std::nullopt);
        return;
    }
    kokoro_->end();
}

void DesktopVoice::render(const QString& text, QObject* context, std::function<void(const QStringList& files)> done)
{
    auto job = std::make_shared<DesktopVoiceRender>();
    job->chunks = Kokoro::split(Voice::plain(text));
    job->guard = context;
    job->guarded = context != nullptr;
    job->done = std::move(done);
    if (job->chunks.isEmpty()) {
        // Text with nothing to say still gets its answer, an empty list, but from the event loop,
        // so `done` does not run inside the caller's own call.
        QTimer::singleShot(0, this, [job] {
            if (!job->guarded || job->guard)
                job->done({});
        });
        return;
    }
    renderChunk(job);
}

// Renders one chunk and calls itself from that chunk's callback, so chunks run one after another
// and the files keep the order of the text.
void DesktopVoice::renderChunk(const std::shared_ptr<DesktopVoiceRender>& job)
{
    if (job->guarded && !job->guard) {
        // The receiver is gone, so the files made so far would have no one to delete them.
        for (const QString& f : std::as_const(job->files))
            QFile::remove(f);
        return;
    }
    if (job->next >= job->chunks.size()) {
        job->done(job->files);
        return;
    }
    // The index moves on before rendering starts, so the callback's call to renderChunk() finds
    // the following chunk, or the end.
    const QString chunk = job->chunks.at(job->next++);
    const Pick p = pick(chunk);
    auto bySystem = [this, job, chunk, p] {
        const std::optional<SynthVoice> v = p.system ? p.system : voice();
        synth_->render(chunk, v ? std::optional<QString>(v->id) : std::nullopt, this,
                       [this, job](std::optional<QString> file) {
                           // A chunk that gives no file is passed over and the rest goes on, so
                           // the list can be shorter than the number of chunks.
                           if (file)
                               job->files.append(*file);
                           renderChunk(job);
                       });
    };
    if (p.kokoro && neuralInstalled()) {
        kokoro_->render(chunk, *p.kokoro, this, [this, job, bySystem](std::optional<QString> file) {
            if (!file) {
                bySystem(); // a neural render that gives nothing falls back for this chunk
                return;
            }
            job->files.append(*file);
            renderChunk(job);
        });
        return;
    }
    bySystem();
}

void DesktopVoice::warm()
{
    if (!kokoro_->start())
        return;
    // The general voice is looked at first and the Chinese one second; at most one of them is
    // warmed.
    QString chosen = voiceID();
    if (!chosen.startsWith(QLatin1String("kokoro:qwen:")))
        chosen = chineseVoice();
    if (!chosen.startsWith(QLatin1String("kokoro:qwen:")))
        return;
    // Just the first prefix is cut, so the helper receives a name that still begins with "qwen:".
    kokoro_->render(QStringLiteral("Hi."), chosen.mid(kPrefix), this, [](std::optional<QString> file) {
        if (file)
            QFile::remove(*file);
    });
}
