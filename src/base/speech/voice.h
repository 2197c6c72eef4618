#pragma once
// Dictation and spoken answers as the conversation views use them: the live text of a dictation
// and speaking a text under an identifier, so each "Read aloud" button knows whether its own
// text is the one being spoken. The speech engines implement it; while no voice is installed as
// the shared one, the views leave out the controls that would need it.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class Voice : public QObject {
    Q_OBJECT
public:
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
    // Stops what is spoken, then speaks `text` (markdown removed) as `id`.
    virtual void speak(const QString& text, const QString& id) = 0;
    virtual void stop() = 0;

signals:
    void listeningChanged();
    void heardChanged();
    void speakingChanged();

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
