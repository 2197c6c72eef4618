#pragma once
// What the message box under a conversation does with the text typed: when its send button is
// enabled, what a submit hands on, what Return does, how a dictation's live and final text land
// in the field, and where a message goes (a new chat, a follow-up, or nowhere). A message that
// cannot go anywhere stays in the field.
#include "base/agents/conversation.h"
#include "base/agents/run.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace ComposerRules {

inline const QString screenshotQuestion = QStringLiteral("What's in this screenshot?");
inline const QString listeningPlaceholder = QStringLiteral("Listening\u2026");
inline const QString screenshotNote = QStringLiteral("Screenshot attached. Ask about it and press Enter.");
inline const QString talkHelp = QStringLiteral("Hold to talk, let go to send");
inline const QString sendHelp = QStringLiteral("Send (Enter)");
// What a Whisper dictation publishes before it has recognised a word.
inline const QString ellipsis = QStringLiteral("\u2026");

// The text without spaces, tabs and line breaks at either end.
QString trimmed(const QString& text);
// The send button: not while busy; otherwise when the text without spaces and tabs at either
// end is not empty (line breaks count here), or a screenshot waits.
bool sendEnabled(const QString& message, bool hasImage, bool busy);
// The text a submit hands on; none when nothing is sent (the field then keeps its text).
std::optional<QString> submitText(const QString& message, bool hasImage, bool busy);

enum class ReturnKey : quint8 { lineBreak, submit };
ReturnKey onReturn(bool shift, bool option);

// The field while a dictation records: the heard words, the field emptied for "…".
QString liveText(const QString& heard);
// The end of a dictation: the field's new text, and whether to submit it.
struct Dictated {
    QString message;
    bool submit = false;
    bool operator==(const Dictated&) const = default;
};
Dictated dictated(const QString& heard, const QString& message);

} // namespace ComposerRules

namespace ChatSend {

// Said under the field when a message could not go and stayed in the field.
inline const QString cannotFollow = QStringLiteral(
    "This conversation can't be continued, so your message is still here. Start a new chat to send it.");
inline const QString notStarted
    = QStringLiteral("That message didn't go out. It's back in the field; the log says why.");

// The field after a launch that started nothing: the message put back, in front of anything
// typed meanwhile (and not twice when it is already there).
QString restored(const QString& sent, const QString& field);

} // namespace ChatSend

// One composer's sending: the message on its way and the note under the field. A message is
// on its way from its send until its run is published (or its launch failed); meanwhile the
// composer counts as busy, so a second message cannot follow up an older conversation than the
// one the first is starting. A launch that starts nothing puts the text back.
class ChatSender {
public:
    using Started = std::function<void(std::optional<QString> runId)>;
    // Starts the message; false when nothing could be started (`started` is then never called).
    using Start = std::function<bool(const QString& text, Started started)>;

    struct Hooks {
        std::function<QString()> field; // the composer's text now
        std::function<void(const QString&)> setField;
        std::function<void()> changed; // waiting or the note changed
    };
    explicit ChatSender(Hooks hooks);

    // Hands `text` to `start`. False when it did not go: the caller keeps the text and
    // `refused` becomes the note. `arrived` runs once the message's run is published. A
    // follow-up continues the conversation on screen; otherwise the message starts a new one.
    bool send(const QString& text, const Start& start, const QString& refused, std::function<void()> arrived = {},
              bool followUp = false);
    // The runs now published for the agent spoken to; ends the wait when the run is there.
    void published(const QList<Run>& runs);

    bool waiting() const;
    // Waiting for a follow-up (not a new conversation's first message).
    bool following() const;
    const std::optional<QString>& runId() const;
    const QString& note() const;
    void clearNote();

private:
    struct State;
    std::shared_ptr<State> s_;
};
