#pragma once
// The message box under a conversation: a field that grows from one to eight lines, a send
// button, a hold-to-talk button for dictation (only while a voice exists) and, while a
// screenshot waits, a small preview of it with a button that discards it. It decides when a
// message may go and what text goes, and hands that text to its owner; the text itself lives
// in the owner's binding, so it survives the composer.
#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QToolButton;
class Voice;

class Composer : public QWidget {
    Q_OBJECT
public:
    struct Binding {
        std::function<QString()> get;
        std::function<void(const QString&)> set;
    };
    // Receives the final text; true when it went, and the field is then emptied. False keeps
    // the text in the field (nothing could carry it).
    using Send = std::function<bool(const QString& text)>;

    Composer(Binding message, Send send, Voice* voice, QWidget* parent = nullptr);

    void setPlaceholder(const QString& text);
    // A turn is working: typing, sending and dictation are held back.
    void setBusy(bool busy);
    // The screenshot waiting to go with the next message (PNG); its chip's cross is imageDropped().
    void setImage(const std::optional<QByteArray>& png);
    // A line under the field about the last send; empty hides it.
    void setNote(const QString& text);
    // Takes the binding's text into the field when it differs, keeping the cursor.
    void refresh();
    // Sends the message when there is one and the composer is not busy.
    void submit();

    bool busy() const { return busy_; }
    QPlainTextEdit* field() const { return field_; }
    QToolButton* sendButton() const { return send_; }
    QToolButton* talkButton() const { return talk_; }
    QWidget* chip() const { return chip_; }
    QLabel* note() const { return note_; }
    QString placeholder() const { return placeholder_; }

signals:
    void imageDropped(); // the user took the waiting screenshot off the message

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setMessage(const QString& text);
    void sync();
    void fitHeight();
    void talkPressed();
    void talkReleased();
    void heardChanged();

    Binding message_;
    Send sendAction_;
    QPointer<Voice> voice_;
    std::optional<QByteArray> image_;
    QString placeholder_;
    bool busy_ = false;
    bool writing_ = false; // the field is being set from the binding
    std::optional<bool> drawnListening_;
    QWidget* chip_;
    QLabel* picture_;
    QPlainTextEdit* field_;
    QToolButton* send_;
    QToolButton* talk_;
    QLabel* note_;
};
