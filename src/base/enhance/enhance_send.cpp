/*
 * Sends the enhanced prompt, or the rough ask when there is none, to the chat app together with
 * the pictures, and copies the result on request. A send saves the work, builds the text, hides
 * the window and starts a pass whose outcome arrives later in a callback. Success marks the ask as
 * sent and empties the model; failure keeps it, puts the words on the clipboard and reopens the
 * window with a note. The hide and reopen hooks are shared by the whole process.
 */
#include "base/enhance/enhance_send.h"

#include "base/enhance/enhance_history.h"
#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_request.h"
#include "base/paste/chat_app_words.h"
#include "base/paste/one_pass_send.h"
#include "base/paste/paster.h"
#include "platform/desktop.h"
#include "platform/pasteboard.h"
#include "platform/sounds.h"
#include "platform/words.h"

#include <QPointer>
#include <memory>

namespace {

struct EnhanceWindowHooks {
    std::function<void()> hide;
    std::function<void()> reopen;
};

EnhanceWindowHooks& enhanceWindowHooks()
{
    static EnhanceWindowHooks hooks;
    return hooks;
}

} // namespace

namespace Enhance {

QString sendText(const QString& words, const QStringList& notes, int lines)
{
    QString pictureLines;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        // Separates one picture's line from the next: with lines at 2 there are two newlines
        // between them, with 0 a single space. A blank note still leaves its label, so the
        // numbering has no gaps.
        if (i > 0)
            pictureLines += lines > 0 ? QString(lines, u'\n') : QStringLiteral(" ");
        pictureLines += pictureLabel(int(i + 1)) + u' ' + notes[i].trimmed();
    }
    QStringList parts;
    if (!words.isEmpty())
        parts << words;
    if (!pictureLines.isEmpty())
        parts << pictureLines;
    return parts.join(notes.isEmpty() ? QString() : QStringLiteral("\n\n"));
}

QString sendWords(const EnhanceModel& model)
{
    const QString result = model.result().trimmed();
    return result.isEmpty() ? model.draft().trimmed() : result;
}

void setWindowHooks(std::function<void()> hide, std::function<void()> reopen)
{
    enhanceWindowHooks() = {std::move(hide), std::move(reopen)};
}

QString notSentNote(const QString& why, const QString& appName)
{
    const ChatAppWords::Named app{appName.isEmpty() ? ChatAppWords::Named::Kind::none : ChatAppWords::Named::Kind::user,
                                  appName};
    return platform::Words::shown(QStringLiteral("Not sent: ") + why
                                  + QStringLiteral(" Nothing here was cleared, and the words are on the clipboard: ")
                                  + ChatAppWords::pasteThemYourself(app));
}

void send()
{
    SendDeps d;
    d.hide = enhanceWindowHooks().hide;
    d.reopen = enhanceWindowHooks().reopen;
    send(model(), d);
}

void send(EnhanceModel& model, const SendDeps& given)
{
    Paster& paster = given.paster ? *given.paster : Paster::shared();
    auto save = given.save ? given.save : [](EnhanceModel& m, bool sent) { EnhanceHistory::save(m, sent); };
    const QString words = sendWords(model);
    if (words.isEmpty() && model.shots().isEmpty())
        return;
    // Saved before anything leaves the window, so the ask is stored whatever becomes of the send.
    // The text and pictures are then taken as copies for the pass.
    save(model, false);
    const QString text = sendText(words, model.notes(), paster.labels().linesBetween());
    if (given.hide)
        given.hide();
    const QList<QByteArray> pictures = model.pictures();
    const qsizetype count = pictures.size();
    // With no chat app set, the send says so and which setting names one, not "Claude".
    const bool noneSet = paster.target() == PasteTarget::claude
                         && ChatAppWords::claudeRole(paster.deps().defaults, paster.deps().desktop->workspace()).kind
                                == ChatAppWords::Named::Kind::none;
    const QString appName = noneSet ? QString() : paster.appName();
    // The outcome may come after the model is gone; the pointer is then null and the callback does
    // nothing. The paster is captured by reference and so has to outlive the pass.
    QPointer<EnhanceModel> m(&model);
    auto reopen = given.reopen;
    // The pass lives in the route's queue; its outcome comes back here once.
    auto pass = std::make_shared<OnePassSend>(paster);
    // The callback holds the shared pointer to its own pass, which keeps the pass alive after this
    // function returns.
    pass->send(pictures, text, [pass, m, &paster, save, reopen, text, count, appName](Sent sent) {
        const PasteDeps& deps = paster.deps();
        if (!m)
            return;
        if (sent.ok) {
            deps.say(QStringLiteral("enhance: sent %1 pictures (%2)").arg(count).arg(sent.note));
            // Must come before the setters below, since it stores what the model still holds.
            // Clearing the entry afterwards detaches the emptied window from the ask just sent.
            save(*m, true);
            paster.labels().continueAfter(count);
            m->setDraft(QString());
            m->setResult(QString());
            m->setShots({});
            m->setEntry(std::nullopt);
            m->setNote(std::nullopt);
            m->setProblem(std::nullopt);
            return;
        }
        deps.say(QStringLiteral("enhance: not sent (") + sent.why + QStringLiteral("); kept, and the words copied"));
        // An empty app name means that no chat app is set, and that reason replaces the one the
        // pass gave.
        const QString why = appName.isEmpty() ? ChatAppWords::noneSet() : sent.why;
        platform::Pasteboard& pb = deps.desktop->pasteboards().general();
        pb.clearContents();
        pb.setString(text);
        // Set before the window reopens, so the note is already in the model when it shows. The
        // draft, result and pictures stay untouched for another try.
        m->setNote(notSentNote(why, appName));
        if (reopen)
            reopen();
    });
}

void copy() { copy(model(), Paster::shared()); }

void copy(const EnhanceModel& model, Paster& paster)
{
    // Copies the result exactly as it stands, without the trimming a send does, and never falls
    // back to the draft.
    platform::Pasteboard& pb = paster.deps().desktop->pasteboards().general();
    pb.clearContents();
    pb.setString(model.result());
    paster.deps().desktop->sounds().play(QStringLiteral("Pop"));
}

} // namespace Enhance
