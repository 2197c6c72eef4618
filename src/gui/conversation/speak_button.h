#pragma once
// The "Read aloud" control under an answer: a click has the shared voice speak the text, a
// second click while that text is spoken stops it. Many can be on screen; each knows by its
// identifier whether the voice speaks its own text, so starting one turns the others back.
#include <QPointer>
#include <QToolButton>

class Voice;

class SpeakButton : public QToolButton {
    Q_OBJECT
public:
    // Equal identifiers count as the same text. Callers build one only while a voice exists.
    SpeakButton(const QString& id, const QString& text, Voice* voice, QWidget* parent = nullptr);

    void setSpoken(const QString& id, const QString& text);
    const QString& id() const { return id_; }
    const QString& spokenText() const { return text_; }
    // The voice is speaking this button's text.
    bool speaking() const;

private:
    void sync();
    QString id_;
    QString text_;
    QPointer<Voice> voice_;
};
