#pragma once
// Dictation and spoken answers as the conversation views use them: the live text of a dictation
// and speaking a text under an identifier, so each "Read aloud" button knows whether its own
// text is the one being spoken; an answer spoken sentence by sentence while it is still being
// written; and texts rendered to sound files for calls and voice notes. The speech engines
// implement it; while no voice is installed as the shared one, the views leave out the
// controls that would need it.
//
// It also holds what everything spoken rests on: the speech languages, the script tests that
// choose a voice family, markdown turned into lines a voice can read, and the language of a turn.
#include "base/speech/voice_language.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Voice : public QObject {
    Q_OBJECT
public:
    using Language = VoiceLanguage;

    explicit Voice(QObject* parent = nullptr) : QObject(parent) {}

    // The process's one voice; null while none is installed (or after it was destroyed).
    static Voice* shared();
    static void setShared(Voice* voice);

    // True while a dictation records.
    bool listening() const { return listening_; }
    // The words heard so far in the current dictation; "…" while a Whisper recording has
    // recognised nothing yet.
    const QString& heard() const { return heard_; }
    // The identifier of the text being spoken; none while nothing is spoken.
    const std::optional<QString>& speakingID() const { return speakingID_; }

    // Starts a dictation (nothing when one runs): stops speech, empties `heard`, records.
    virtual void startListening() = 0;
    // Ends the dictation and calls `done` once, later, with what was recognised (empty when
    // nothing was). Without a running dictation nothing happens and `done` is never called.
    virtual void finishListening(std::function<void(const QString& text)> done) = 0;
    // Whether finished agent results are read aloud by themselves ("autoSpeak").
    virtual bool autoSpeak() const { return false; }
    // Whether this voice can take dictation; the views offer the microphone only then.
    virtual bool canListen() const { return true; }
    // Stops what is spoken, then speaks `text` (markdown removed) as `id`.
    virtual void speak(const QString& text, const QString& id) = 0;
    // Stops every kind of speech at once; `speakingID` becomes none.
    virtual void stop() = 0;
    // Streamed speech: stops what is spoken and opens a stream as `id`; each appended text (a
    // sentence or so) is spoken after the ones before it; after the end `speakingID` clears
    // once the last of it has been heard. Appends and ends of a stream that was stopped or
    // replaced do nothing.
    virtual void beginSpeaking(const QString& id) = 0;
    virtual void appendSpeech(const QString& text) = 0;
    virtual void endSpeaking() = 0;
    // `text` (markdown removed) as sound files in order, for a call or a voice note; `done`
    // once, later, with the files (the caller's to delete), empty when nothing could be
    // rendered. Dropped when `context` goes first.
    virtual void render(const QString& text, QObject* context, std::function<void(const QStringList& files)> done) = 0;

    // The speech language the user chose ("voiceLanguage").
    virtual Language language() const { return VoiceLanguage::chosen(); }
    // The Whisper model chosen as the recognizer; none while the platform's recognizer is. The
    // dictation side answers it; a voice without one never chooses Whisper.
    virtual std::optional<QString> whisperModel() const { return std::nullopt; }
    // The language the last Whisper transcription detected; empty before the first.
    virtual QString whisperLanguage() const { return {}; }
    // The label of the chosen recognizer that goes with a spoken turn ("Apple" for the
    // platform's, else the Whisper model's).
    virtual QString recognizerLabel() const { return QStringLiteral("Apple"); }

    // The language the user speaks as the chosen recognizer last saw it: Whisper's detected
    // language while a Whisper model is chosen and has detected one, else the chosen language's
    // two-letter code.
    QString spokenLanguage() const;
    static QString spokenLanguage(const std::optional<QString>& whisperModel, const QString& whisperLanguage,
                                  const Language& chosen);
    // The language of one heard text: "ja" for kana, "zh" for Chinese characters without kana,
    // else the spoken language, except that a text with letters is "en" to a Chinese speaker.
    QString languageOf(const QString& text) const;
    static QString languageOf(const QString& text, const QString& spoken);

    // Kana (U+3040 to U+30FF) anywhere in the text. Ask this before isChinese: kanji with kana
    // is Japanese.
    static bool isJapanese(const QString& text);
    // A CJK ideograph (U+4E00 to U+9FFF, U+3400 to U+4DBF) anywhere in the text.
    static bool isChinese(const QString& text);
    // An answer in markdown as lines a voice can read, joined by "\n": code blocks, empty lines,
    // table separators and bare addresses go; links keep their text, table rows become
    // "a, b."; heading, quote and bullet marks and emphasis go; each kept line is spoken().
    static QString plain(const QString& text);
    // One line spelled for the ear: ranges, money, percent, degrees, units, a few
    // abbreviations, "&" and decimal points as they are said.
    static QString spoken(const QString& text);

signals:
    void listeningChanged();
    void heardChanged();
    void speakingChanged();
    // While listening: the microphone picked up the sound of speech just now. A pause after
    // speech is told by these stopping, since `heard` may change only once the recording ends.
    void soundHeard();

protected:
    // For implementations: each publishes only a real change.
    void setListening(bool on);
    void setHeard(const QString& text);
    void setSpeakingID(const std::optional<QString>& id);

private:
    bool listening_ = false;
    QString heard_;
    std::optional<QString> speakingID_;
};
