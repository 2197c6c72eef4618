#pragma once
// The app's voice on this desktop: speech through the neural helper (Kokoro) where a neural
// voice is installed and chosen, else through the system voices (flite and espeak-ng); the
// voice settings ("autoSpeak", "voiceID", "voiceLanguage", "chineseVoice"); and the choice of
// voice for each text by its script; and dictation, through its `Dictation` (the recognizer
// choice "recognizer" included).
#include "base/speech/voice.h"
#include "platform/synth_voice.h"

#include <QList>
#include <QSet>
#include <optional>

namespace platform {
class Defaults;
}
class Dictation;
class Kokoro;
struct DesktopVoiceRender;
class Synthesizer;

class DesktopVoice final : public Voice {
    Q_OBJECT
public:
    struct Deps {
        Synthesizer* synth = nullptr;            // one of its own when null
        Kokoro* kokoro = nullptr;                // Kokoro::shared() when null
        platform::Defaults* defaults = nullptr;  // the app's own when null
        std::function<QString()> dataHome;       // Zephle::home when unset
        std::function<void(const QString&)> log; // Log::line when unset
        Dictation* dictation = nullptr;          // one of its own over the desktop's microphone when null
    };
    DesktopVoice();
    explicit DesktopVoice(Deps deps, QObject* parent = nullptr);
    ~DesktopVoice() override;

    bool canListen() const override { return true; }
    void startListening() override;
    void finishListening(std::function<void(const QString&)> done) override;
    std::optional<QString> whisperModel() const override;
    QString whisperLanguage() const override;
    // "apple" (the platform's recognizer) or "whisper:" and a model identifier.
    QString recognizerChoice() const;
    void setRecognizerChoice(const QString& choice);
    QString recognizerLabel() const override;
    Dictation& dictation() const { return *dictation_; }

    void speak(const QString& text, const QString& id) override;
    void stop() override;
    void beginSpeaking(const QString& id) override;
    void appendSpeech(const QString& text) override;
    void endSpeaking() override;
    void render(const QString& text, QObject* context, std::function<void(const QStringList& files)> done) override;
    Language language() const override;

    // Starts the neural helper ahead of use, and renders "Hi." once with a chosen Qwen voice
    // (whose model loads on first use), throwing the file away.
    void warm();

    // The settings.
    bool autoSpeak() const override;
    void setAutoSpeak(bool on);
    QString voiceID() const;
    void setVoiceID(const QString& id);
    QString chineseVoice() const;
    void setChineseVoice(const QString& id);
    void setLanguage(const Language& language);

    // The voice for a text: a neural voice name, or a system voice, or neither (the default
    // system voice then speaks). Text mostly in a script the settings' voice cannot say (Arabic
    // to an English voice) goes to a system voice of that script's language, and emoji alone
    // to an English voice that says them; when no installed voice can, the log says so once.
    struct Pick {
        std::optional<QString> kokoro;
        std::optional<platform::SynthVoice> system;
        bool operator==(const Pick&) const = default;
    };
    Pick pick(const QString& text) const;
    // The neural voice the settings give text that is neither Japanese nor Chinese.
    std::optional<QString> kokoroVoice() const;
    // The system voice the settings give it.
    std::optional<platform::SynthVoice> voice() const;
    // The neural voices are installed (the Kokoro model lies in the data home).
    bool neuralInstalled() const;

    // Whether the current stream speaks through the neural voice.
    bool streamingNeural() const { return streamKokoro_; }

    // The installed system voices (the settings' voice pickers list them).
    QList<platform::SynthVoice> systemVoices() const;

signals:
    void settingsChanged();

private:
    void synthFinished();
    // The completion of a neural utterance spoken as `id`; when the neural voice fails, a
    // system voice speaks `text` instead, or the rest of the stream.
    std::function<void(bool ok)> neuralDone(const QString& id, const std::optional<QString>& text);
    Pick pickFrom(const QString& text, bool neural) const;
    // Says once in the log that no installed voice can say `what`.
    void unspoken(const QString& what) const;
    void renderChunk(const std::shared_ptr<DesktopVoiceRender>& job);

    Deps deps_;
    Synthesizer* synth_ = nullptr;
    Kokoro* kokoro_ = nullptr;
    Dictation* dictation_ = nullptr;
    std::optional<QString> streamID_;
    bool streamKokoro_ = false;
    mutable QSet<QString> unspoken_;
};
