#pragma once
// Voice on the owner's bot, both ways. A voice or video note the owner sends is fetched from
// Telegram, its sound brought to 16 kHz mono WAV and heard by the recogniser dictation uses; an
// answer to a spoken turn is rendered in the app's own voices and sent back as one OGG/Opus
// voice note. The conversions are the audio helper's, a script in the engine root run through
// uv: it runs as a child of its own group with a time limit, so a stalled one is stopped and
// never holds the GUI thread.
//
// Every file of a note lives in the private temporary folder (0700, files 0600) and is gone
// when the call answers, whatever the outcome.
#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace foundation {
class Scheduler;
}
class Telegram;
class Voice;
class Whisper;

class TelegramVoice final : public QObject {
    Q_OBJECT
public:
    struct Deps {
        Telegram* telegram = nullptr;
        std::function<std::optional<QString>()> root;       // Zephle::root when unset
        std::function<QProcessEnvironment()> environment;   // Zephle::engineEnv when unset
        std::function<std::optional<QString>()> tempFolder; // foundation::privateTempFolder when unset
        std::function<void(const QString&)> log;            // Log::line when unset
        std::function<Voice*()> voice;                      // Voice::shared() when unset
        Whisper* whisper = nullptr;                         // Whisper::shared() when null
        foundation::Scheduler* scheduler = nullptr;         // the helper's time limit; the GUI thread's when null
        // A note of some minutes converts in seconds; past this the helper is taken as stalled.
        qint64 helperLimitMs = 120'000;
    };

    explicit TelegramVoice(Deps deps, QObject* parent = nullptr);

    // The process's, made with Telegram::shared() by the app's wiring
    // (src/app/wiring/telegram_wiring.cpp).
    static TelegramVoice& shared();
    static void setShared(TelegramVoice* voice);

    // The words of the note Telegram keeps as `fileID`, or none (no token, nothing fetched, a
    // sound that could not be read, nothing recognised). `done` once, on a later turn.
    void transcribe(const QString& fileID, std::function<void(std::optional<QString>)> done);
    // `text` read aloud and sent to the owner's private chat as a voice note; nothing without a
    // token or an owner's chat, or when nothing could be rendered. A failure is logged only.
    // `done` once the attempt has ended, on a later turn.
    void sendVoice(const QString& text, std::function<void()> done = {});

    // Runs the audio helper with `args` (after the script's path); true when it exited with 0.
    void audio(const QStringList& args, std::function<void(bool ok)> done);
    // The sound of a file in another container (a video note's MP4) as a WAV beside it (the
    // path with the extension "wav"), through the helper; none when it has no sound to give.
    void exportAudio(const QString& source, std::function<void(std::optional<QString>)> done);

    // The pieces, for tests.
    // The extension a note's file is kept under: Telegram's, lower-cased, or "bin" when it has
    // none or one that is no plain extension.
    static QString extensionOf(const QString& filePath);
    // The form "sendVoice" takes: the chat, then the file as "zephle.ogg" of type "audio/ogg".
    static QByteArray voiceForm(const QString& boundary, qint64 chat, const QByteArray& ogg);
    // "zephle-" and a new UUID, upper case.
    static QString newBoundary();
    // The model a note is heard with: the dictation's Whisper model, else the recogniser this
    // machine has.
    static QString modelFor(const Voice* voice);

private:
    void heard(const QString& source, const QString& ext, std::function<void(std::optional<QString>)> done);
    void recognise(const QVector<float>& samples, std::function<void(std::optional<QString>)> done);
    void upload(const QByteArray& note, qint64 chat, std::function<void()> done);
    void later(std::function<void()> done);

    Deps deps_;
};
