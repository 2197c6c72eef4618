/*
 * Holds the composer's text rules and follows one message from sending until its run shows up.
 * `send` starts the run and marks the sender as waiting; the callback supplies the run's id or a
 * failure, and `published` ends the wait once that id is in the list. The state is held by a
 * shared pointer, because the callback may be called after the sender is gone. A failure leaves a
 * note, and a late one also puts the text back in the field.
 */
#include "base/conversation/chat_send.h"

#include <algorithm>
#include <utility>

namespace {

bool isSpaceOrTab(QChar c) { return c == u' ' || c == u'\t'; }

bool isBlank(QChar c)
{
    return isSpaceOrTab(c) || c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// The caller's predicate defines blank: the send button's rule drops spaces and tabs, the
// submitted text loses line breaks at its ends as well.
template <class Pred> QString trimBy(const QString& text, Pred drop)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && drop(text.at(from)))
        ++from;
    while (to > from && drop(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

} // namespace

namespace ComposerRules {

QString trimmed(const QString& text) { return trimBy(text, isBlank); }

bool sendEnabled(const QString& message, bool hasImage, bool busy)
{
    if (busy)
        return false;
    return hasImage || !trimBy(message, isSpaceOrTab).isEmpty();
}

std::optional<QString> submitText(const QString& message, bool hasImage, bool busy)
{
    // Trimmed before the image is considered, so a screenshot sent with blank text gets the
    // standard question.
    QString text = trimmed(message);
    if (text.isEmpty() && hasImage)
        text = screenshotQuestion;
    if (text.isEmpty() || busy)
        return std::nullopt;
    return text;
}

ReturnKey onReturn(bool shift, bool option) { return shift || option ? ReturnKey::lineBreak : ReturnKey::submit; }

QString liveText(const QString& heard) { return heard == ellipsis ? QString() : heard; }

Dictated dictated(const QString& heard, const QString& message)
{
    // Heard text replaces the message entirely. With nothing heard the message stays, except that
    // a lone ellipsis is emptied.
    if (!heard.isEmpty())
        return {heard, true};
    return {message == ellipsis ? QString() : message, false};
}

} // namespace ComposerRules

namespace ChatSend {

QString restored(const QString& sent, const QString& field)
{
    if (ComposerRules::trimmed(field).isEmpty())
        return sent;
    // Avoids doubling a text the field still holds. Otherwise the sent text goes first: "a" sent
    // and "b" typed since give "a", a line break, "b".
    if (field.contains(sent))
        return field;
    return sent + u'\n' + field;
}

} // namespace ChatSend

struct ChatSender::State {
    Hooks hooks;
    bool waiting = false;
    bool followUp = false;
    QString text;
    std::optional<QString> runId;
    std::function<void()> arrived;
    QString note;
    quint64 generation = 0; // tells a late answer of an earlier send apart
    bool starting = false;  // inside `start`: a failure heard now is the send's own answer
    bool failedAtOnce = false;
};

ChatSender::ChatSender(Hooks hooks) : s_(std::make_shared<State>()) { s_->hooks = std::move(hooks); }

bool ChatSender::send(const QString& text, const Start& start, const QString& refused, std::function<void()> arrived,
                      bool followUp)
{
    // Raised before anything else, so answers to an earlier send no longer match and are ignored.
    const quint64 generation = ++s_->generation;
    s_->waiting = true;
    s_->followUp = followUp;
    s_->text = text;
    s_->runId.reset();
    s_->arrived = std::move(arrived);
    s_->note.clear();
    s_->starting = true;
    s_->failedAtOnce = false;
    // The callback holds the state weakly, so a pending answer does not keep it alive and finds
    // nothing once the sender is destroyed.
    std::weak_ptr<State> weak = s_;
    bool went = start(text, [weak, generation](std::optional<QString> runId) {
        const auto s = weak.lock();
        if (!s || s->generation != generation || !s->waiting)
            return;
        if (runId) {
            s->runId = runId;
        } else if (s->starting) {
            // `send` is still on the stack and will report this failure by returning false, so the
            // field and the note are left alone here.
            s->failedAtOnce = true;
            return;
        } else {
            s->waiting = false;
            // By now `send` has returned true, so the message must be given back through the
            // field, joined with whatever was typed meanwhile.
            s->note = ChatSend::notStarted;
            if (s->hooks.setField)
                s->hooks.setField(ChatSend::restored(s->text, s->hooks.field ? s->hooks.field() : QString()));
        }
        if (s->hooks.changed)
            s->hooks.changed();
    });
    s_->starting = false;
    // The generation is compared again because `start` may have led to another send, whose state
    // must not be overwritten. A false from `start` shows the caller's `refused` text; a failure
    // reported during the call shows the general one.
    if (s_->generation == generation && (!went || s_->failedAtOnce)) {
        s_->waiting = false;
        s_->note = went ? ChatSend::notStarted : refused;
        went = false;
    }
    if (s_->hooks.changed)
        s_->hooks.changed();
    return went;
}

void ChatSender::published(const QList<Run>& runs)
{
    // Without an id there is nothing to look for, so a list published before the id arrives does
    // not end the wait; a later one has to.
    if (!s_->waiting || !s_->runId)
        return;
    if (std::none_of(runs.begin(), runs.end(), [&](const Run& r) { return r.id == *s_->runId; }))
        return;
    s_->waiting = false;
    // Taken out before it is called, so it runs once and may itself call `send`, which stores a
    // new `arrived`.
    const auto arrived = std::exchange(s_->arrived, {});
    if (arrived)
        arrived();
    if (s_->hooks.changed)
        s_->hooks.changed();
}

bool ChatSender::waiting() const { return s_->waiting; }

bool ChatSender::following() const { return s_->waiting && s_->followUp; }

const std::optional<QString>& ChatSender::runId() const { return s_->runId; }

const QString& ChatSender::note() const { return s_->note; }

void ChatSender::clearNote()
{
    // Returns early so that views are not told of a change when there was no note.
    if (s_->note.isEmpty())
        return;
    s_->note.clear();
    if (s_->hooks.changed)
        s_->hooks.changed();
}
