#pragma once
// The system voices' speaker: utterances queued and spoken one after another, each sentence
// rendered to PCM on a worker while the one before it plays, and one "finished" per utterance;
// and texts rendered to a sound file for a phone call or a voice note. The engine and the sound
// output are the desktop's (platform::SpeechSynth, platform::AudioOutput).
#include "platform/synth_voice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class AudioOutput;
class AudioPlayback;
class SpeechSynth;
} // namespace platform

class Synthesizer final : public QObject {
    Q_OBJECT
public:
    struct Deps {
        platform::SpeechSynth* engine = nullptr; // the desktop's when null
        platform::AudioOutput* audio = nullptr;  // the desktop's when null
        // Where sentence files go (foundation::privateTempFolder when unset).
        std::function<std::optional<QString>()> tempFolder;
        // Called on the worker with each utterance's first samples; for measuring.
        std::function<void()> firstSamples;
    };
    Synthesizer();
    explicit Synthesizer(Deps deps, QObject* parent = nullptr);
    ~Synthesizer() override;

    // Queues an utterance of `text` with the voice `voiceId` (none, or an unknown id: the
    // first English voice). Utterances play in the order they were queued.
    void speak(const QString& text, const std::optional<QString>& voiceId);
    // An utterance is queued or playing.
    bool isSpeaking() const { return utterances_ > 0; }
    // Silences everything at once and drops the queued utterances; no "finished" follows for
    // them. Renders are not affected.
    void stop();

    // `text` spoken into "zephle-tg-<UUID>.wav" in the private temporary folder as 16 kHz
    // mono 16-bit PCM with the plain 44-byte header; `done` gets its path, or none when the
    // voice could not speak it or the file could not be written. The file is the caller's.
    void render(const QString& text, const std::optional<QString>& voiceId, QObject* context,
                std::function<void(std::optional<QString> file)> done);

    // The voices of the engine.
    QList<platform::SynthVoice> voices() const;

    // The sample rate of the rendered files.
    static constexpr int renderRate = 16000;

signals:
    void finishedUtterance();

private:
    struct Segment {
        quint64 generation = 0;
        std::optional<QString> file; // none: the sentence gave no sound
        bool last = false;           // the utterance's last sentence
    };
    struct Shared;
    QString resolved(const std::optional<QString>& voiceId) const;
    void arrived(const Segment& segment);
    void playNext();
    void played();

    Deps deps_;
    std::shared_ptr<Shared> shared_;
    QThreadPool pool_;
    std::deque<Segment> ready_;
    std::unique_ptr<platform::AudioPlayback> playing_;
    bool playingLast_ = false;
    int utterances_ = 0;
};
