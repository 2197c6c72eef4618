#pragma once
// Dictation: the listening side of the shared voice. A press starts it (speech stops, both
// permissions are asked), a release finishes it and the caller's completion gets the text once.
// Two recognizers, chosen in the settings ("recognizer"): the platform's streaming recognizer
// ("apple", or anything not starting with "whisper:"), which shows the text as it goes and, for
// a language other than English, has an English recognizer listen beside it so the more
// confident text wins; or a Whisper model ("whisper:<model>"), which records 16 kHz mono samples
// and transcribes the clip after the release.
//
// Every failure ends in `listening` false or an empty text, with one log line saying why.
#include "base/speech/dictation_report.h"
#include "base/speech/speech_stream.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Microphone;
}
class Whisper;

class Dictation final : public QObject {
    Q_OBJECT
public:
    struct Deps {
        platform::Microphone* mic = nullptr; // the desktop's when null
        Whisper* whisper = nullptr;          // Whisper::shared() when null
        // Asks for the microphone (and speech recognition); may answer on any thread. Granted
        // when unset: this desktop asks no permission for either.
        std::function<void(std::function<void(bool granted)>)> askPermissions;
        // The platform recognizer for a locale ("en-US"); none when there is none.
        std::function<std::unique_ptr<SpeechStream>(const QString& locale)> recognizer;
        std::function<QString()> locale;                          // the chosen speech language's locale
        std::function<void()> stopSpeech;                         // nothing when unset
        std::function<void(const QString&)> log;                  // Log::line when unset
        std::function<void(const QString&)> notice;               // Notice::show when unset
        std::function<void(int ms, std::function<void()>)> later; // a main-loop timer when unset
        std::function<std::optional<QString>()> loadChoice;       // the stored "recognizer"
        std::function<void(const QString&)> storeChoice;
    };
    explicit Dictation(Deps deps, QObject* parent = nullptr);
    ~Dictation() override;

    bool listening() const { return listening_; }
    const QString& heard() const { return heard_; }
    // Nothing while listening; otherwise starts a dictation.
    void start();
    // Ends the recording and arranges the one delivery to `done` (which replaces an earlier
    // completion still waiting). Nothing, and `done` is never called, while not listening.
    void finish(std::function<void(const QString& text)> done);
    bool pending() const { return static_cast<bool>(onFinal_); }
    Whisper& whisper() const { return *whisper_; }

    const QString& choice() const { return choice_; }
    // Stores the choice and loads its Whisper model, or unloads Whisper for the platform's.
    void setChoice(const QString& choice);
    std::optional<QString> whisperModel() const { return whisperModelOf(choice_); }
    QString recognizerLabel() const { return labelOf(choice_); }

    // The rules, for tests.
    static const QString& defaultChoice();
    static std::optional<QString> whisperModelOf(const QString& choice);
    static QString labelOf(const QString& choice);
    struct Delivery {
        QString text;
        QString log;
        bool operator==(const Delivery&) const = default;
    };
    // The text delivered from the main and the English recognizers' texts and confidences.
    static Delivery choose(const QString& main, const QString& english, double mainConfidence,
                           double englishConfidence);
    // Clips shorter than this are not transcribed.
    static constexpr qsizetype shortest = 4000;

    // A recorded chunk louder than this (root mean square, samples from -1 to 1) holds sound of
    // speech rather than a quiet room.
    static constexpr float soundLevel = 0.015F;
    // Whether a chunk of samples is that loud.
    static bool holdsSound(const QVector<float>& samples);

signals:
    void listeningChanged();
    void heardChanged();
    // A loud chunk was recorded. Neither recogniser here reports words before the recording
    // ends, so a pause after speech is told by the sound stopping.
    void soundHeard();

private:
    void setListening(bool on);
    void setHeard(const QString& text);
    void answered(bool granted);
    void beginAudio();
    void beginRecording(const QString& model);
    void deliver();
    void stopAudio();
    SpeechStream* recognizerFor(const QString& locale);

    Deps deps_;
    platform::Microphone* mic_ = nullptr;
    Whisper* whisper_ = nullptr;
    bool listening_ = false;
    QString heard_;
    QString choice_;
    QVector<float> samples_;
    std::unique_ptr<SpeechStream> recognizer_;
    QString recognizerLocale_;
    SpeechStream* request_ = nullptr; // the main recognizer while a dictation uses it
    std::unique_ptr<SpeechStream> alt_;
    QString altHeard_;
    double mainConfidence_ = 0;
    double altConfidence_ = 0;
    std::function<void(const QString&)> onFinal_;
    // Told apart so that a timer or an answer of an earlier dictation never acts on a later one.
    quint64 generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
