/*
 * Turns held-key speech into text, either live through a recognizer stream or by recording a clip
 * that Whisper transcribes after the release. start() asks for permission, answered() checks that
 * the press still stands, and beginAudio() opens the microphone for the chosen route. finish()
 * stops the microphone and stores the caller's callback in onFinal_, which is taken out when the
 * text is handed over, so it runs once. generation_ goes up with each start, letting stream
 * reports and timers of an earlier dictation be recognised and ignored.
 */
#include "base/speech/dictation.h"

#include "base/shell/log.h"
#include "base/shell/notice.h"
#include "base/speech/sphinx_stream.h"
#include "base/speech/whisper.h"
#include "platform/microphone.h"

#include <QMetaObject>
#include <QTimer>

#include <cmath>

namespace {
const QString ellipsis = QStringLiteral("\u2026");
}

Dictation::Dictation(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    mic_ = deps_.mic ? deps_.mic : &platform::microphone();
    whisper_ = deps_.whisper ? deps_.whisper : &Whisper::shared();
    if (!deps_.askPermissions)
        deps_.askPermissions = [](std::function<void(bool)> answer) { answer(true); };
    if (!deps_.recognizer)
        deps_.recognizer = [](const QString& locale) { return std::make_unique<SphinxStream>(locale); };
    if (!deps_.locale)
        deps_.locale = [] { return QStringLiteral("en-US"); };
    if (!deps_.stopSpeech)
        deps_.stopSpeech = [] {};
    if (!deps_.log)
        deps_.log = [](const QString& line) { Log::line(line); };
    if (!deps_.notice)
        deps_.notice = [](const QString& text) { Notice::show(text, 5); };
    if (!deps_.later)
        deps_.later = [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); };
    const std::optional<QString> stored = deps_.loadChoice ? deps_.loadChoice() : std::nullopt;
    choice_ = stored ? *stored : defaultChoice();
}

// Callbacks still under way hold a copy of the flag, and learn from it that this object must no
// longer be touched.
Dictation::~Dictation()
{
    *alive_ = false;
    stopAudio();
}

const QString& Dictation::defaultChoice()
{
    // The one recogniser this machine has; the Whisper models cannot be installed here.
    static const QString choice = QStringLiteral("whisper:pocketsphinx-en-us");
    return choice;
}

// The prefix "whisper:" is 8 characters long, so "whisper:pocketsphinx-en-us" gives
// "pocketsphinx-en-us". No value means the platform's recognizer, which is how the rest of the
// code tells the two routes apart.
std::optional<QString> Dictation::whisperModelOf(const QString& choice)
{
    if (!choice.startsWith(QLatin1String("whisper:")))
        return std::nullopt;
    return choice.mid(8);
}

QString Dictation::labelOf(const QString& choice)
{
    const std::optional<QString> model = whisperModelOf(choice);
    if (!model)
        return QStringLiteral("Apple");
    for (const WhisperModel& m : WhisperModel::all())
        if (m.id == *model)
            return m.label;
    return QStringLiteral("Whisper");
}

void Dictation::setChoice(const QString& choice)
{
    choice_ = choice;
    if (deps_.storeChoice)
        deps_.storeChoice(choice);
    // The new model is prepared at once rather than at the next dictation; choosing the platform's
    // recognizer lets the loaded one go.
    if (const std::optional<QString> model = whisperModel())
        whisper_->prepare(*model);
    else
        whisper_->unload();
}

void Dictation::setListening(bool on)
{
    if (listening_ == on)
        return;
    listening_ = on;
    emit listeningChanged();
}

void Dictation::setHeard(const QString& text)
{
    if (heard_ == text)
        return;
    heard_ = text;
    emit heardChanged();
}

// Keeps one recognizer and makes a new one when the locale changes. It stays owned here, so the
// returned pointer holds until a call with a different locale.
SpeechStream* Dictation::recognizerFor(const QString& locale)
{
    if (!recognizer_ || recognizerLocale_ != locale) {
        recognizer_ = deps_.recognizer(locale);
        recognizerLocale_ = locale;
    }
    return recognizer_.get();
}

// ---------------------------------------------------------------------------------------------
// Starting

void Dictation::start()
{
    if (listening_)
        return;
    deps_.stopSpeech();
    ++generation_;
    // Set before permission is known, so a release in the meantime is noticed and answered() can
    // tell that the user has let go.
    setListening(true);
    setHeard(QString());
    samples_.clear();
    const quint64 gen = generation_;
    deps_.askPermissions([this, alive = alive_, gen](bool granted) {
        // The answer may come on any thread: it is read on the main one.
        QMetaObject::invokeMethod(
            this,
            [this, alive, gen, granted] {
                if (*alive && gen == generation_)
                    answered(granted);
            },
            Qt::QueuedConnection);
    });
}

void Dictation::answered(bool granted)
{
    if (!granted) {
        setListening(false);
        deps_.log(QStringLiteral("dictation: microphone or speech recognition not allowed"));
    } else if (!listening_) {
        deps_.log(QStringLiteral("dictation: released before the microphone was ready"));
    } else if (onFinal_) {
        // A callback still waiting belongs to a finish() whose text has not arrived; opening the
        // microphone now would mix two dictations.
        setListening(false);
        deps_.log(QStringLiteral("dictation: the last dictation is still being delivered"));
    } else {
        beginAudio();
    }
}

void Dictation::beginAudio()
{
    // Said as what it is, on screen too: a press that hears nothing would otherwise look broken.
    if (!mic_->present()) {
        setListening(false);
        deps_.log(QStringLiteral("dictation: no microphone"));
        deps_.notice(QStringLiteral("No microphone is connected, so there is nothing to listen to."));
        return;
    }
    if (const std::optional<QString> model = whisperModel()) {
        beginRecording(*model);
        return;
    }
    const QString locale = deps_.locale();
    SpeechStream* main = recognizerFor(locale);
    if (!main || !main->available()) {
        setListening(false);
        deps_.log(QStringLiteral("dictation: recognizer unavailable"));
        return;
    }
    const quint64 gen = generation_;
    // For another language a second stream hears the same samples as English, so choose() can
    // compare the two at the end. It is optional: without it altHeard_ stays empty and the main
    // text stands.
    if (!locale.startsWith(QLatin1String("en"))) {
        std::unique_ptr<SpeechStream> english = deps_.recognizer(QStringLiteral("en-US"));
        if (english && english->available() && english->onDevice()) {
            alt_ = std::move(english);
            alt_->begin([this, gen](const DictationReport& r) {
                if (gen != generation_ || !r.text)
                    return;
                altHeard_ = *r.text;
                altConfidence_ = r.confidence;
            });
        }
    }
    // Borrowed from recognizer_, not owned. Both streams begin before the microphone starts, so
    // the first samples already have somewhere to go.
    request_ = main;
    main->begin([this, gen](const DictationReport& r) {
        if (gen != generation_)
            return;
        if (r.text) {
            setHeard(*r.text);
            mainConfidence_ = r.confidence;
        }
        // Interim reports just update the shown text; the final one hands it over, unless no
        // finish() is waiting, in which case deliver() does nothing.
        if (r.final)
            deliver();
    });
    QString error;
    const bool started = mic_->start(
        [this](const QVector<float>& samples) {
            if (holdsSound(samples))
                emit soundHeard();
            if (request_)
                request_->feed(samples);
            if (alt_)
                alt_->feed(samples);
        },
        &error);
    if (!started) {
        deps_.log(QStringLiteral("dictation: mic failed to start: ") + error);
        stopAudio();
        setListening(false);
    }
}

void Dictation::beginRecording(const QString& model)
{
    if (!mic_->formatSupported()) {
        setListening(false);
        deps_.log(QStringLiteral("dictation: audio format unsupported"));
        return;
    }
    // Whisper gives no text until the release, so this stands in for the live words.
    setHeard(ellipsis);
    QString error;
    const bool started = mic_->start(
        [this](const QVector<float>& samples) {
            samples_ += samples;
            if (holdsSound(samples))
                emit soundHeard();
        },
        &error);
    if (!started) {
        deps_.log(QStringLiteral("dictation: mic failed to start: ") + error);
        setListening(false);
        return;
    }
    // Loaded while the user speaks, so the release does not wait for it.
    whisper_->prepare(model);
}

// ---------------------------------------------------------------------------------------------
// Finishing

void Dictation::finish(std::function<void(const QString&)> done)
{
    // With no dictation running, `done` is dropped without being called.
    if (!listening_)
        return;
    onFinal_ = std::move(done);
    mic_->stop();
    const std::optional<QString> model = whisperModel();
    if (!model) {
        if (request_)
            request_->endAudio();
        if (alt_)
            alt_->endAudio();
        const quint64 gen = generation_;
        // The final report usually delivers first. If none comes within 800 ms, the text heard so
        // far is used; whichever comes second finds onFinal_ empty and does nothing.
        deps_.later(800, [this, alive = alive_, gen] {
            if (*alive && gen == generation_)
                deliver();
        });
        return;
    }
    // Moves the recording out and leaves the buffer empty for the next dictation.
    const QVector<float> clip = std::exchange(samples_, {});
    setListening(false);
    // A clip this short is not transcribed, but the caller still gets its answer, an empty text.
    if (clip.size() < shortest) {
        deps_.log(QStringLiteral("dictation: too short"));
        const auto c = std::exchange(onFinal_, nullptr);
        c(QString());
        return;
    }
    whisper_->transcribe(clip, *model, std::nullopt, false, [this, alive = alive_](const QString& text) {
        if (!*alive)
            return;
        setHeard(text);
        if (const auto c = std::exchange(onFinal_, nullptr))
            c(text);
    });
}

// Compares the root mean square of the block with soundLevel. Samples 0.3 and -0.4 give squares
// summing to 0.25, a mean of 0.125 and a level of about 0.35. An empty block returns early, as it
// has no mean.
bool Dictation::holdsSound(const QVector<float>& samples)
{
    if (samples.isEmpty())
        return false;
    double sum = 0;
    for (const float v : samples)
        sum += double(v) * v;
    return std::sqrt(sum / double(samples.size())) > soundLevel;
}

void Dictation::stopAudio()
{
    if (mic_->running())
        mic_->stop();
    // The main recognizer is cancelled but kept for the next dictation, while the English one is
    // destroyed.
    if (request_)
        request_->cancel();
    request_ = nullptr;
    if (alt_)
        alt_->cancel();
    alt_.reset();
}

Dictation::Delivery Dictation::choose(const QString& main, const QString& english, double mainConfidence,
                                      double englishConfidence)
{
    // English must lead by more than 0.1, which favours the user's own language. Against a main
    // confidence of 0.60, English at 0.75 wins, since 0.70 is below it, while 0.65 does not. If
    // the main text is empty, any English text wins.
    if (!english.isEmpty() && (main.isEmpty() || mainConfidence + 0.1 < englishConfidence))
        return {english, QString::asprintf("dictation: English won (%.2f vs %.2f)", englishConfidence, mainConfidence)};
    QString line = QStringLiteral("dictation: ")
                   + QString::number(main.split(QLatin1Char(' '), Qt::SkipEmptyParts).size())
                   + QStringLiteral(" words");
    if (!english.isEmpty())
        line += QString::asprintf(" (%.2f vs English %.2f)", mainConfidence, englishConfidence);
    return {main, line};
}

void Dictation::deliver()
{
    if (!onFinal_)
        return;
    // Taken out before anything else, so a second call returns at the check above. The callback
    // itself runs last, when all state is reset, so it may start another dictation.
    const auto c = std::exchange(onFinal_, nullptr);
    stopAudio();
    setListening(false);
    const Delivery d = choose(heard_.trimmed(), altHeard_.trimmed(), mainConfidence_, altConfidence_);
    deps_.log(d.log);
    // Cleared so that a later dictation without an English stream is not compared with these
    // words.
    altHeard_.clear();
    mainConfidence_ = 0;
    altConfidence_ = 0;
    c(d.text);
}
