/*
 * Carries a text or a picture into the chosen app, or leaves it on the clipboard with a notice
 * when that fails. deliver() queues the item and picks the app, run() looks for a chat app's
 * message box, pasteAfter() puts in a picture's label first, and pasteItem() puts in the item and
 * later restores the old clipboard. Accessibility requests go through aside(), which hands their
 * results to a second callback in shared objects. Snippets take a shorter way through paste().
 * Each queued job reports its end through `finished`.
 */
#include "base/paste/paster.h"

#include "base/foundation/wired.h"
#include "base/paste/chat_app_words.h"
#include "base/paste/chat_apps.h"
#include "base/paste/other_app.h"
#include "base/paste/saved_pasteboard.h"
#include "platform/desktop.h"
#include "platform/keys.h"
#include "platform/pasteboard.h"
#include "platform/privacy.h"
#include "platform/sounds.h"
#include "platform/words.h"

#include <QBuffer>
#include <QHash>
#include <QImage>

using platform::Pasteboard;
using platform::RunningApp;

namespace {
// A label's arrival is looked for every labelPollMs until labelWaitMs have passed. Where the box's
// text could not be read, fixedGapMs takes the place of that check.
constexpr qint64 labelPollMs = 20;
constexpr qint64 labelWaitMs = 400;
constexpr qint64 fixedGapMs = 250;
constexpr qint64 sameImageMs = 2000;

// Whether the desktop took both halves of the key.
bool postCommandV(platform::Keys& keys)
{
    // Both halves are posted before either result is looked at; joining the calls with && would
    // skip the key-up after a refused key-down.
    const bool down = keys.post({platform::MacKey::v, platform::ModifierFlag::command, true});
    const bool up = keys.post({platform::MacKey::v, platform::ModifierFlag::command, false});
    return down && up;
}
} // namespace

// One delivery on its way: what it pastes and what it learnt so far.
struct Paster::Delivery {
    QString kind;
    // Set for a numbered picture, and pasted as a text of its own before it.
    std::optional<QString> label;
    Write write;
    // Also chooses the way in: pasteItem() can put a text in at the caret, while an item without
    // it goes by `write` and the clipboard.
    std::optional<QString> text; // the item, when it is text
    std::function<void()> finished;
    qint64 pid = 0;
    bool chatApp = false;
    // Filled by run() before anything is written; deliveries that end earlier leave their item on
    // the clipboard and restore nothing.
    SavedPasteboard saved;
    std::optional<QString> before; // the box's text before the label
    // The search read the focus as the box, and the paste follows at once: its first key or
    // Paste item goes without reading it again.
    bool focusRead = false;
    std::shared_ptr<UnderWay> sign;
};

// The delayed "Pasting into…" notice of one delivery. `timer` is 0 once it has fired or been
// cancelled, and `settled` is final. The text is kept because the stored target may change before
// the notice is taken back, and the withdrawal needs the words that were shown.
struct Paster::UnderWay {
    foundation::TaskId timer = 0;
    QString text;
    bool shown = false;
    bool settled = false;
};

// The desktop, settings, clock and scheduler must be set, as they are dereferenced here. The other
// members are built from deps_, so the class has to declare it ahead of them.
Paster::Paster(PasteDeps deps, OtherApp* otherApp, Hooks hooks)
    : deps_(std::move(deps)),
      hooks_(std::move(hooks)),
      labels_(*deps_.defaults, *deps_.clock),
      finder_(deps_.desktop->accessibility()),
      picker_(deps_, otherApp),
      queue_(*deps_.scheduler)
{
    finder_.setNamedByUser(
        [this](qint64 pid) { return ChatApps::namedByUser(deps_.defaults, deps_.desktop->workspace().app(pid)); });
}

Paster& Paster::shared()
{
    // The assembly runs once, at the first call, and its result serves the rest of the process.
    static Paster* paster = [] {
        // The app's assembly gives the route the assistant's chat hook; a route without it would
        // send screenshots to no chat.
        const std::function<Paster*()>& assemble = assembly();
        if (!assemble)
            wired::missing("Paster::assembly");
        return assemble();
    }();
    return *paster;
}

std::function<Paster*()>& Paster::assembly()
{
    // A local static exists as soon as it is asked for, so it can be assigned during start-up
    // whatever the order of other globals. It must be filled before the first shared().
    static std::function<Paster*()> assemble;
    return assemble;
}

// The picture is converted once, here, and the returned function owns copies of both forms, so it
// can run later from the queue. PNG is offered in every case, TIFF only if the picture could be
// decoded and encoded.
Paster::Write Paster::pictureWrite(const QByteArray& png)
{
    QByteArray tiff;
    if (QImage image; image.loadFromData(png)) {
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        // A failed save may leave part of a file in the buffer, and an empty one is what keeps
        // TIFF off the clipboard.
        if (!image.save(&buffer, "TIFF"))
            tiff.clear();
    }
    return [png, tiff](Pasteboard& pb) {
        pb.setData(png, platform::PasteboardType::png);
        if (!tiff.isEmpty())
            pb.setData(tiff, platform::PasteboardType::tiff);
    };
}

void Paster::pop() { deps_.desktop->sounds().play(QStringLiteral("Pop")); }

void Paster::onlyOnClipboard(const QString& kind, const Write& write)
{
    // Queued with the deliveries: a write made at once could fall between another item's paste and
    // the restore that follows it. The old contents are not saved, since this item is meant to
    // stay.
    queue_.add([this, kind, write](std::function<void()> finished) {
        Pasteboard& pb = deps_.desktop->pasteboards().general();
        pb.clearContents();
        write(pb);
        pop();
        deps_.say(QStringLiteral("copied %1 to the clipboard").arg(kind));
        finished();
    });
}

void Paster::pasteIntoClaude(const QString& text)
{
    const Write write = [text](Pasteboard& pb) { pb.setString(text); };
    if (target() == PasteTarget::clipboard)
        return onlyOnClipboard(QStringLiteral("text"), write);
    // The text goes along twice: inside `write` for when it has to wait on the clipboard, and by
    // itself so that it can go in at the caret.
    deliver(QStringLiteral("text"), std::nullopt, write, text);
}

void Paster::pasteImageIntoClaude(const QByteArray& png)
{
    const size_t hash = qHash(png);
    const qint64 now = deps_.clock->nowMs();
    // Counted from the last picture let through, as a dropped one does not renew the time: after
    // one at 10000 ms the same picture is dropped at 11999 ms and accepted at 12000 ms.
    if (lastImage_ && lastImage_->first == hash && now - lastImage_->second < sameImageMs) {
        deps_.say(QStringLiteral("same image again within 2 s: not pasted twice"));
        return;
    }
    lastImage_ = {hash, now};

    const PasteTarget t = target();
    const bool chatAllowed = deps_.editionAllowsChat();
    const Write write = pictureWrite(png);
    // The assistant's chat takes the picture when it is the target, or in place of a Claude app
    // that isn't found. If the hook is unset or declines, the picture goes to the clipboard.
    if (chatAllowed && (t == PasteTarget::chat || (t == PasteTarget::claude && !picker_.claudeApp()))) {
        if (hooks_.attachToChat && hooks_.attachToChat(png))
            return;
        deps_.say(QStringLiteral("no chat agent to take the screenshot"));
        return onlyOnClipboard(QStringLiteral("image"), write);
    }
    // With no app found the picture goes to the clipboard before a label number is taken, and
    // without the notice noTarget() would show.
    if ((t == PasteTarget::grok || (t == PasteTarget::claude && !chatAllowed)) && !picker_.targetApp(t))
        return onlyOnClipboard(QStringLiteral("image"), write);
    if (t == PasteTarget::clipboard)
        return onlyOnClipboard(QStringLiteral("image"), write);
    std::optional<QString> label;
    // The label is taken here, before the app comes forward, whatever the paste does later.
    if (labels_.numberPictures() && (t == PasteTarget::claude || t == PasteTarget::grok) && picker_.targetApp(t))
        label = labels_.next();
    deliver(QStringLiteral("image"), label, write);
}

QString Paster::underWayText() const { return QStringLiteral("Pasting into %1…").arg(appName()); }

// A quick delivery shows nothing: the notice appears only if settle() has not been called within
// underWayMs.
std::shared_ptr<Paster::UnderWay> Paster::underWayLater()
{
    auto sign = std::make_shared<UnderWay>();
    sign->text = underWayText();
    sign->timer = deps_.scheduler->after(underWayMs, [this, sign] {
        // The task has run, so settle() must not cancel its id any more.
        sign->timer = 0;
        if (sign->settled)
            return;
        sign->shown = true;
        // Until the delivery settles, which takes it back; the route gives up within seconds.
        notice(sign->text, 10.0);
    });
    return sign;
}

// May be called again or with no sign; only the first call for a sign has an effect.
void Paster::settle(const std::shared_ptr<UnderWay>& sign)
{
    if (!sign || sign->settled)
        return;
    sign->settled = true;
    if (sign->timer)
        deps_.scheduler->cancel(sign->timer);
    sign->timer = 0;
    // The text passes through Words::shown as it did in notice(), so that the words taken back are
    // the ones that were shown.
    if (sign->shown && deps_.noticeGone)
        deps_.noticeGone(platform::Words::shown(sign->text));
}

void Paster::deliver(const QString& kind, std::optional<QString> label, Write write, std::optional<QString> text)
{
    // Shared by the timers and callbacks of the whole chain, which outlive this call.
    auto d = std::make_shared<Delivery>();
    d->kind = kind;
    d->text = std::move(text);
    d->label = std::move(label);
    d->write = std::move(write);
    queue_.add([this, d](std::function<void()> finished) {
        d->finished = std::move(finished);
        d->sign = underWayLater();
        // The target is read when the job's turn comes, so a setting changed meanwhile applies to
        // waiting items. The label was settled earlier, at the time of the call.
        picker_.pick(target(), d->label ? 0.05 : 0.15, [this, d](std::optional<RunningApp> app) {
            if (!app) {
                settle(d->sign);
                noTarget(d);
                return d->finished();
            }
            d->pid = app->pid;
            d->chatApp = ChatApps::isChatApp(deps_.defaults, app);
            // Asked before run(), so the item simply replaces the clipboard's contents and no
            // restore follows to take it away again.
            if (!deps_.desktop->privacy().trusted()) {
                // The under-way notice is taken back before the final one is shown; the other way
                // round, the withdrawal would come after the message the user needs.
                settle(d->sign);
                Pasteboard& pb = deps_.desktop->pasteboards().general();
                pb.clearContents();
                d->write(pb);
                pop();
                // Where trust is a switch the user types rather than a settings pane, the notice
                // gives the command: the log alone would leave the person guessing.
                const std::optional<QString> command = deps_.desktop->privacy().trustCommand();
                notice(command ? QStringLiteral("Copied. Press ⌘V to paste it. %1 is off; to switch it on, run: %2")
                                     .arg(deps_.permissionName(), *command)
                               : QStringLiteral("Copied. Press ⌘V to paste it."),
                       command ? 8.0 : 3.0);
                deps_.say(QStringLiteral("copied %1 (no %2 to paste it)").arg(d->kind, deps_.permissionName()));
                if (command)
                    deps_.say(
                        QStringLiteral("%1 is off; to switch it on, run: %2").arg(deps_.permissionName(), *command));
                return d->finished();
            }
            deps_.say(QStringLiteral("paste %1 into %2").arg(d->kind, app->bundleId.value_or(QStringLiteral("?"))));
            run(d);
        });
    });
}

void Paster::run(const std::shared_ptr<Delivery>& d)
{
    // Saved before the label or the item overwrites it. A labelled picture writes to the clipboard
    // up to three times, yet this one copy is what comes back.
    d->saved = SavedPasteboard::save(deps_.desktop->pasteboards().general());
    // Another app's box is not searched for: the paste goes where its focus already is, without a
    // wait.
    if (!d->chatApp)
        return pasteAfter(d, 0);
    // What the search learnt, handed from where it ran to the chain's next step.
    struct Looked {
        QString focusedWas, focus;
        std::optional<QString> before;
    };
    // `look` fills this and `then` reads it afterwards, so the two never use it at the same time.
    auto looked = std::make_shared<Looked>();
    auto look = [this, d, looked] {
        // The focus is read once: what the log says was focused is what the search starts from.
        const std::optional<platform::AxElement> focused = finder_.focusedElement(d->pid);
        looked->focusedWas = finder_.describe(focused);
        looked->focus = finder_.focusPrompt(d->pid, focused);
        // Needed only to see a label arrive, so an unlabelled item is spared the extra request.
        if (d->label)
            looked->before = finder_.promptText(d->pid);
    };
    auto then = [this, d, looked] {
        deps_.say(QStringLiteral("focus in %1: ").arg(appName()) + looked->focusedWas);
        deps_.say(QStringLiteral("prompt box: ") + looked->focus);
        d->before = looked->before;
        // This compares the finder's own wording: if that phrase changed there, each paste would
        // take the 100 ms wait and a second focus reading.
        d->focusRead = looked->focus == QLatin1String("already focused");
        pasteAfter(d, d->focusRead ? 0 : 100);
    };
    aside(std::move(look), std::move(then));
}

// Runs `work`, then `then`: both at once in place without an offload, otherwise through it. As
// `work` may run on a worker, it should do no more than ask the finder and fill a shared result;
// logging, notices, timers and the clipboard belong in `then`.
void Paster::aside(std::function<void()> work, std::function<void()> then)
{
    if (!deps_.offload) {
        work();
        return then();
    }
    deps_.offload(context_.get(), std::move(work), std::move(then));
}

void Paster::pasteAfter(const std::shared_ptr<Delivery>& d, qint64 settleMs)
{
    if (!d->label) {
        deps_.scheduler->after(settleMs, [this, d] { pasteItem(d, d->kind); });
        return;
    }
    // With the box's text known, the wait is the caller's 0 or 100 ms. Without it the label's
    // arrival can't be checked, and a fixed 350 ms is allowed first.
    deps_.scheduler->after(d->before ? settleMs : 350, [this, d] {
        // After the longer wait the focus is read again before the label's key.
        const bool focusRead = std::exchange(d->focusRead, false) && d->before;
        // The exchange above has also cleared the delivery's flag, so the focus is read afresh for
        // the picture that follows the label.
        typeText(
            d->pid, d->chatApp, *d->label,
            [this, d](Typed typed) {
                // A label that can't be put in does not hold the picture back; without a timing
                // text, took() is not called for it.
                if (!typed.sent)
                    return pasteItem(d, std::nullopt);
                if (!d->before) {
                    deps_.scheduler->after(fixedGapMs,
                                           [this, d] { pasteItem(d, QStringLiteral("label + image (fixed gap)")); });
                    return;
                }
                labelCheck(d, 1, deps_.clock->nowMs());
            },
            focusRead);
    });
}

// Looks at the box until its text differs from the one read before the label. The first attempt to
// run out of time pastes the label again, the second goes on to the picture, so a label is sent at
// most twice. The time is measured by the clock, so slow answers from the app count towards the
// limit.
void Paster::labelCheck(const std::shared_ptr<Delivery>& d, int attempt, qint64 fromMs)
{
    auto now = std::make_shared<std::optional<QString>>();
    aside([this, d, now] { *now = finder_.promptText(d->pid); },
          [this, d, attempt, fromMs, now] {
              const qint64 waited = deps_.clock->nowMs() - fromMs;
              // Any change counts as the label's arrival, even typing by the user. A box that
              // can't be read counts as not there yet.
              if (*now && *now != d->before) {
                  deps_.say(QStringLiteral("label in after %1ms").arg(waited));
                  return pasteItem(d, QStringLiteral("label + image"));
              }
              // With looks that take no time the last pause starts at 380 ms, and the look at 400
              // ms ends the attempt.
              if (waited < labelWaitMs) {
                  deps_.scheduler->after(labelPollMs, [this, d, attempt, fromMs] { labelCheck(d, attempt, fromMs); });
                  return;
              }
              if (attempt != 1) {
                  deps_.say(QStringLiteral("label still not in, pasting the picture anyway"));
                  return pasteItem(d, QStringLiteral("image"));
              }
              auto focus = std::make_shared<QString>();
              // The box is given the focus again before the second try, in case the focus had
              // moved away and the first label was lost with it.
              aside([this, d, focus] { *focus = finder_.focusPrompt(d->pid); },
                    [this, d, focus] {
                        deps_.say(QStringLiteral("label not in after 400ms, pasting it again (%1)").arg(*focus));
                        typeText(d->pid, d->chatApp, *d->label, [this, d](Typed typed) {
                            if (!typed.sent)
                                return pasteItem(d, std::nullopt);
                            // The clock starts anew, but the comparison is still with the text
                            // from before the first label, so that one arriving late ends the wait
                            // too.
                            labelCheck(d, 2, deps_.clock->nowMs());
                        });
                    });
          });
}

// The last step of a delivery. `timing` names the paste in the log line that took() writes; empty
// means no such line.
void Paster::pasteItem(const std::shared_ptr<Delivery>& d, std::optional<QString> timing)
{
    const auto landed = [this, d, timing](Typed typed) {
        settle(d->sign);
        if (typed.sent && !typed.onClipboard) {
            // In at the caret: the clipboard was never touched, so nothing is put back.
            d->finished();
        } else if (typed.sent) {
            // An app may read the clipboard only some time after the paste was asked for, so the
            // old contents must not come back at once. `finished` waits for the restore as well;
            // otherwise the next delivery could save this item as the user's clipboard.
            deps_.scheduler->after(restoreMs, [this, d, count = typed.written] {
                d->saved.restore(deps_.desktop->pasteboards().general(), count);
                d->finished();
            });
        } else {
            // No restore here: the user still has to paste the item by hand.
            leftOnClipboard(d->kind, d->chatApp, d->pid, d->finished);
        }
        // Called without waiting for the restore, so the logged time does not include restoreMs.
        if (timing)
            took(*timing);
    };
    // Good for one use: the reading holds only for the paste that follows it directly.
    const bool focusRead = std::exchange(d->focusRead, false);
    if (d->text)
        return typeText(d->pid, d->chatApp, *d->text, landed, focusRead);
    Pasteboard& pb = deps_.desktop->pasteboards().general();
    pb.clearContents();
    d->write(pb);
    // The change count is captured as the callback is created, right after the write, so it marks
    // this item and not something copied while the paste was under way.
    pasteInto(
        d->pid, d->chatApp,
        [landed, count = pb.changeCount()](bool sent) {
            landed({sent, true, count});
        },
        focusRead);
}

// Where the desktop's keys reach other apps, the text is pasted by the clipboard first and set at
// the caret if that fails. Where they don't, the caret comes first, and a success there leaves the
// clipboard untouched. The result says whether the text got in, whether the clipboard was used,
// and the change count of that write.
Paster::Typed Paster::typeText(qint64 pid, bool chatApp, const QString& text)
{
    const bool caretFirst = !deps_.desktop->keys().reachesApps();
    if (caretFirst && insertAtCaret(pid, chatApp, text))
        return {true, false};
    const qint64 count = putOnClipboard(text);
    if (pasteInto(pid, chatApp))
        return {true, true, count};
    // The text got in at the caret, but it had been put on the clipboard before, so the caller
    // still has a restore to make.
    if (!caretFirst && insertAtCaret(pid, chatApp, text))
        return {true, true, count};
    return {false, true, count};
}

void Paster::typeText(qint64 pid, bool chatApp, const QString& text, std::function<void(Typed)> done, bool focusRead)
{
    // The same order as above, each accessibility request where the search runs.
    const bool caretFirst = !deps_.desktop->keys().reachesApps();
    const auto viaClipboard = [this, pid, chatApp, text, caretFirst, done, focusRead] {
        const qint64 count = putOnClipboard(text);
        // An earlier focus reading is passed on only if this paste comes first; after an attempt
        // at the caret it is out of date, and the focus is read again.
        pasteInto(
            pid, chatApp,
            [this, pid, chatApp, text, caretFirst, done, count](bool sent) {
                // With the caret tried first, it has already refused the text, so a failed paste
                // is final.
                if (sent || caretFirst)
                    return done({sent, true, count});
                insertAtCaret(pid, chatApp, text, [done, count](bool in) { done({in, true, count}); });
            },
            focusRead && !caretFirst);
    };
    if (!caretFirst)
        return viaClipboard();
    insertAtCaret(pid, chatApp, text, [done, viaClipboard](bool in) {
        if (in)
            return done({true, false});
        viaClipboard();
    });
}

// Returns the change count after the write, which restore() is given later together with the saved
// contents.
qint64 Paster::putOnClipboard(const QString& text)
{
    Pasteboard& pb = deps_.desktop->pasteboards().general();
    pb.clearContents();
    pb.setString(text);
    return pb.changeCount();
}

// May run inside aside()'s work, so it logs nothing itself: the line to log is returned in `said`,
// and insertAtCaret() writes it. Without a box both fields keep their defaults and nothing is
// logged.
Paster::CaretPut Paster::putAtCaret(qint64 pid, bool chatApp, const QString& text)
{
    // A chat app's text goes only into its message box; another app's where its focus is, as
    // a paste would.
    const std::optional<platform::AxElement> box = chatApp ? finder_.boxToFill(pid) : finder_.focusedElement(pid);
    if (!box)
        return {};
    // Setting the selected text replaces a selection, or inserts at the caret when nothing is
    // selected; the rest of the box stays.
    const int error = finder_.ax().setAttribute(*box, QStringLiteral("AXSelectedText"), text);
    if (error != platform::AxError::success)
        return {false, QStringLiteral("the box took no text at its caret (%1)").arg(error)};
    return {true, QStringLiteral("put the text in at the caret of %1").arg(finder_.describe(box))};
}

bool Paster::insertAtCaret(qint64 pid, bool chatApp, const QString& text)
{
    const CaretPut put = putAtCaret(pid, chatApp, text);
    if (!put.said.isEmpty())
        deps_.say(put.said);
    return put.in;
}

void Paster::insertAtCaret(qint64 pid, bool chatApp, const QString& text, std::function<void(bool)> done)
{
    auto put = std::make_shared<CaretPut>();
    aside([this, pid, chatApp, text, put] { *put = putAtCaret(pid, chatApp, text); },
          [this, put, done = std::move(done)] {
              if (!put->said.isEmpty())
                  deps_.say(put->said);
              done(put->in);
          });
}

// The half of a paste that asks the other app, kept apart from finishPaste() so that it can run on
// the worker. It reports a wrong focus, a pressed Paste item, or neither, which leaves
// finishPaste() to try ⌘V.
Paster::PasteLook Paster::lookAndPress(qint64 pid, bool chatApp, bool focusRead)
{
    PasteLook look;
    // Only a chat app must have its message box focused. `focusRead` means the search has just
    // found that to be so, which saves a request.
    if (chatApp && !focusRead && !finder_.focusInBox(pid)) {
        look.inBox = false;
        look.focused = finder_.describe(finder_.focusedElement(pid));
        return look;
    }
    look.pressed = finder_.pressMenuPaste(pid);
    return look;
}

bool Paster::pasteInto(qint64 pid, bool chatApp) { return finishPaste(pid, lookAndPress(pid, chatApp)); }

void Paster::pasteInto(qint64 pid, bool chatApp, std::function<void(bool)> done, bool focusRead)
{
    auto look = std::make_shared<PasteLook>();
    aside([this, pid, chatApp, look, focusRead] { *look = lookAndPress(pid, chatApp, focusRead); },
          [this, pid, look, done = std::move(done)] { done(finishPaste(pid, *look)); });
}

// The other half: it logs what the look found and, when no menu item was pressed, sends the key.
// True means a paste was requested, not that the text was seen to arrive.
bool Paster::finishPaste(qint64 pid, const PasteLook& look)
{
    if (!look.inBox) {
        deps_.say(
            QStringLiteral("paste: focus isn't %1's message box (%2), nothing typed").arg(appName(), look.focused));
        return false;
    }
    if (look.pressed) {
        deps_.say(QStringLiteral("pressed Edit > Paste"));
        return true;
    }
    const std::optional<RunningApp> front = deps_.desktop->workspace().frontmost();
    // ⌘V goes to whichever app is in front, so it is sent only when that is the target; otherwise
    // the item could land in an unrelated window.
    if (front && front->pid == pid) {
        // A desktop that sends no keys into other apps (a Wayland one without its keyboard
        // portal, or before its approval) typed nothing: the item stays on the clipboard, told.
        if (!postCommandV(deps_.desktop->keys())) {
            deps_.say(QStringLiteral("paste: no Paste menu item, and the desktop sent no ⌘V, nothing typed"));
            return false;
        }
        deps_.say(QStringLiteral("no Paste menu item, sent ⌘V"));
        return true;
    }
    deps_.say(QStringLiteral("paste: the app isn't in front, no ⌘V, nothing typed"));
    return false;
}

void Paster::leftOnClipboard(const QString& kind, bool chatApp, qint64 pid, std::function<void()> then)
{
    pop();
    // Whether the app answers, asked where the search runs: a frozen app takes its timeout.
    struct Answer {
        int error = platform::AxError::success;
        std::optional<QString> absent; // what would bring an app missing from the bus there
    };
    auto answer = std::make_shared<Answer>();
    const auto ask = [this, chatApp, pid, answer] {
        if (!chatApp)
            return;
        // Only the error matters here: the role is a small question that shows whether the app
        // replies at all.
        answer->error = finder_.ax().attribute(finder_.application(pid), QStringLiteral("AXRole")).error;
        // An app missing from the bus says through its help what would bring it there.
        if (answer->error == platform::AxError::cannotComplete)
            answer->absent = finder_.text(finder_.application(pid), QStringLiteral("AXHelp"));
    };
    aside(ask, [this, kind, chatApp, pid, answer, then = std::move(then)] {
        QString text = QStringLiteral("Copied. Press ⌘V where you want it.");
        bool why = false; // the notice says what the log has only from the platform otherwise
        if (chatApp) {
            // Why nothing was typed, when the app itself is why: it quit, or it stopped answering.
            platform::Workspace& ws = deps_.desktop->workspace();
            const std::optional<RunningApp> app = ws.app(pid);
            why = !app || ws.terminated(*app) || answer->error == platform::AxError::cannotComplete;
            // The order of the cases matters. An app that has quit doesn't answer either, so
            // quitting is tested first; `absent` is filled only along with cannotComplete, so it
            // must come before the plain "isn't answering".
            if (!app || ws.terminated(*app))
                text = QStringLiteral("%1 has quit, so it is on the clipboard: press ⌘V where you want it.")
                           .arg(appName());
            else if (answer->absent)
                text = QStringLiteral("%1 doesn't show on the accessibility bus, so it is on the clipboard: press ⌘V "
                                      "where you want it. %2.")
                           .arg(appName(), *answer->absent);
            else if (answer->error == platform::AxError::cannotComplete)
                text = QStringLiteral("%1 isn't answering, so it is on the clipboard: press ⌘V where you want it.")
                           .arg(appName());
            else
                text = QStringLiteral("Copied. Click in %1's message box and press ⌘V.").arg(appName());
        }
        // A command to type needs longer than a glance.
        notice(text, answer->absent ? 8.0 : 3.0);
        // The cause is logged in the words of the notice; the ordinary cases get just the line
        // below.
        if (why)
            deps_.say(platform::Words::shown(text));
        deps_.say(kind + QStringLiteral(" left on the clipboard: nowhere safe to paste"));
        then();
    });
}

void Paster::noTarget(const std::shared_ptr<Delivery>& d)
{
    // Nothing to paste into (the chat app does not run here, or no app is in front): the item
    // waits on the clipboard rather than being dropped without a word.
    Pasteboard& pb = deps_.desktop->pasteboards().general();
    pb.clearContents();
    d->write(pb);
    pop();
    const PasteTarget t = target();
    // These two targets name an app that can be reported as not running; for the others the
    // general words are used.
    const bool chatApp = t == PasteTarget::claude || t == PasteTarget::grok;
    // With no Claude app set, "isn't running" would mislead, so this case has words of its own.
    const bool noneSet = t == PasteTarget::claude
                         && ChatAppWords::claudeRole(deps_.defaults, deps_.desktop->workspace()).kind
                                == ChatAppWords::Named::Kind::none;
    notice(
        noneSet
            ? ChatAppWords::noneSet() + QStringLiteral(" Till then it is on the clipboard: press ⌘V where you want it.")
        : chatApp
            ? QStringLiteral("%1 isn't running, so it is on the clipboard: press ⌘V where you want it.").arg(appName())
            : QStringLiteral("Copied. Press ⌘V where you want it."),
        3.0);
    deps_.say(d->kind + QStringLiteral(" left on the clipboard: no app to paste into"));
}

void Paster::notice(const QString& text, double seconds) const
{
    if (deps_.notice)
        deps_.notice(platform::Words::shown(text), seconds);
}

void Paster::took(const QString& kind)
{
    // Without a recorded start there is nothing to measure.
    if (!startedAt_)
        return;
    const qint64 since = deps_.clock->nowMs() - *startedAt_;
    // Cleared whether or not a line is logged, so that a later paste is not measured from an old
    // mouse-up. A time of 9999 ms is logged, one of 10000 ms is not.
    startedAt_.reset();
    if (since < 10'000)
        deps_.say(QStringLiteral("%1 pasted %2ms after mouse-up").arg(kind).arg(since));
}

void Paster::paste(const QString& text, int deleting, qint64 pid)
{
    queue_.add([this, text, deleting, pid](std::function<void()> finished) {
        const std::optional<RunningApp> front = deps_.desktop->workspace().frontmost();
        // Asked when the job's turn comes, as the user may have changed apps while it waited. The
        // deletes and ⌘V go to the app in front, so nothing is sent unless that is still `pid`.
        if (!front || front->pid != pid) {
            deps_.say(QStringLiteral("snippet: its app isn't in front, nothing typed"));
            return finished();
        }
        auto look = std::make_shared<PasteLook>();
        aside(
            [this, pid, deleting, look] {
                // Settled before the first delete key, which in another field would remove the
                // user's own text. The box's text is read only when something is to be deleted,
                // for its length.
                look->inBox = finder_.focusInBox(pid);
                if (!look->inBox)
                    look->focused = finder_.describe(finder_.focusedElement(pid));
                else if (const std::optional<platform::AxElement> box = finder_.focusedElement(pid);
                         box && deleting > 0)
                    look->boxText = finder_.text(*box, QStringLiteral("AXValue"));
            },
            [this, text, deleting, pid, look, finished] {
                if (!look->inBox) {
                    deps_.say(QStringLiteral("snippet: not in the message box (%1), nothing typed").arg(look->focused));
                    return finished();
                }
                typeSnippet(text, deleting, pid,
                            look->boxText ? std::optional<qsizetype>(look->boxText->size()) : std::nullopt, finished);
            });
    });
}

void Paster::typeSnippet(const QString& text, int deleting, qint64 pid, std::optional<qsizetype> lengthBefore,
                         const std::function<void()>& finished)
{
    platform::Keys& keys = deps_.desktop->keys();
    // Each delete is a full press and release; a negative count sends none.
    for (int i = 0; i < std::max(deleting, 0); ++i) {
        keys.post({platform::MacKey::deleteKey, 0, true});
        keys.post({platform::MacKey::deleteKey, 0, false});
    }
    // An app can still be on the deletes when the paste's keys come (FocusWriter on Qt 6 pasted
    // first and then took the expansion's end away): where the box's text can be read, the
    // paste waits until the abbreviation is gone.
    if (deleting > 0 && lengthBefore && *lengthBefore >= deleting)
        return pasteSnippetAfterDeletes(text, pid, *lengthBefore, deleting, 0, finished);
    // Comes here with nothing to delete, or when the box's text was unreadable or shorter than the
    // deletes, so that its length gives nothing to wait for.
    pasteSnippet(text, finished);
}

void Paster::pasteSnippetAfterDeletes(const QString& text, qint64 pid, qsizetype lengthBefore, qsizetype deleted,
                                      qint64 waitedMs, const std::function<void()>& finished)
{
    // Stays empty when the focus or its text can't be read, and the paste then goes ahead without
    // waiting.
    auto length = std::make_shared<std::optional<qsizetype>>();
    aside(
        [this, pid, length] {
            if (const std::optional<platform::AxElement> box = finder_.focusedElement(pid))
                if (const std::optional<QString> now = finder_.text(*box, QStringLiteral("AXValue")))
                    *length = now->size();
        },
        [=, this] {
            // With 12 characters before and 4 deletes, the paste goes ahead at a length of 8 or
            // less.
            if (!*length || **length <= lengthBefore - deleted)
                return pasteSnippet(text, finished);
            // `waitedMs` adds up the pauses only, not the time the looks take, so a slow app can
            // stretch the wait beyond deletesWaitMs.
            if (waitedMs >= deletesWaitMs) {
                deps_.say(QStringLiteral("snippet: the app took its deletes late, pasted anyway"));
                return pasteSnippet(text, finished);
            }
            // The captures hold copies of the text and of `finished`, because the references
            // passed in need not outlive this call.
            deps_.scheduler->after(deletesLookMs, [=, this] {
                pasteSnippetAfterDeletes(text, pid, lengthBefore, deleted, waitedMs + deletesLookMs, finished);
            });
        });
}

// Sends ⌘V without looking for a Paste item or reading the focus again; paste() has checked the
// app and its box before the deletes.
void Paster::pasteSnippet(const QString& text, const std::function<void()>& finished)
{
    platform::Keys& keys = deps_.desktop->keys();
    const SavedPasteboard saved = SavedPasteboard::save(deps_.desktop->pasteboards().general());
    const qint64 count = putOnClipboard(text);
    postCommandV(keys);
    // The same delay as for a delivery: the app gets time to read the snippet before the old
    // contents return, and `finished` comes last so that the next job finds them in place.
    deps_.scheduler->after(restoreMs, [this, saved, count, finished] {
        saved.restore(deps_.desktop->pasteboards().general(), count);
        finished();
    });
}
