/*
 * Puts pictures and then a text into the target app in one pass and reports whether they were seen
 * to arrive. send() runs as a job on the paster's queue: it picks the app, saves the clipboard,
 * makes sure of the message box in a chat app, and wraps pasting and measuring in a SendIO.
 * runSend() works through those callbacks alone: Pacing pastes a picture, waits for the composer
 * to grow, takes the next and ends with the words. The closing lambda then compares the box with
 * its state before the pass, settles the clipboard and calls `done`.
 */
#include "base/paste/one_pass_send.h"

#include "base/foundation/graphemes.h"
#include "base/foundation/swift_number.h"
#include "base/paste/chat_apps.h"
#include "base/paste/paster.h"
#include "base/paste/saved_pasteboard.h"
#include "base/paste/squashed_text.h"
#include "platform/desktop.h"
#include "platform/pasteboard.h"
#include "platform/privacy.h"

#include <memory>

using platform::RunningApp;

namespace {

// Polls `condition` at once and then every 0.02 s until it holds or `limit` seconds passed.
struct Wait : std::enable_shared_from_this<Wait> {
    // The scheduler and the clock are kept by reference, so both must outlive the wait.
    Wait(double limit_, std::function<bool()> condition_, foundation::Scheduler& scheduler_,
         const foundation::Clock& clock_, std::function<void(bool)> done_)
        : limit(limit_), condition(std::move(condition_)), scheduler(scheduler_), clock(clock_), done(std::move(done_))
    {
    }
    double limit;
    std::function<bool()> condition;
    foundation::Scheduler& scheduler;
    const foundation::Clock& clock;
    std::function<void(bool)> done;
    // Reads `clock`, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    qint64 from = clock.nowMs();

    // The condition is tested before the time, so one that comes true just after the limit still
    // counts at the last look. `done` is called once, with whether the condition held.
    void check()
    {
        if (condition())
            return done(true);
        if ((clock.nowMs() - from) / 1000.0 <= limit) {
            // Between two polls the timer's shared_ptr is what keeps this object alive; a bare
            // `this` would dangle as soon as waitFor() returned.
            scheduler.after(OnePassSend::pollMs, [self = shared_from_this()] { self->check(); });
            return;
        }
        done(false);
    }
};

// If the condition holds at the first look, `done` runs before this call returns, so callers do
// nothing after it.
void waitFor(double limit, std::function<bool()> condition, foundation::Scheduler& scheduler,
             const foundation::Clock& clock, std::function<void(bool)> done)
{
    std::make_shared<Wait>(limit, std::move(condition), scheduler, clock, std::move(done))->check();
}

// One pass over the pictures, then the words.
struct Pacing : std::enable_shared_from_this<Pacing> {
    Pacing(int pictures_, bool text_, SendIO io_, double handoff_, foundation::Scheduler& scheduler_,
           const foundation::Clock& clock_, std::function<void(QString)> finish_)
        : pictures(pictures_),
          text(text_),
          io(std::move(io_)),
          handoff(handoff_),
          scheduler(scheduler_),
          clock(clock_),
          finish(std::move(finish_))
    {
    }
    int pictures;
    bool text;
    SendIO io;
    // The longest wait in seconds for each single picture, not for the set: three pictures that
    // are never seen take about three times as long.
    double handoff;
    foundation::Scheduler& scheduler;
    const foundation::Clock& clock;
    std::function<void(QString)> finish;
    int missed = 0;

    // Pastes picture i and calls itself with i + 1 from the wait's callback, so the next paste
    // starts only when the last was seen or its time ran out. When i reaches `pictures`, the words
    // follow.
    void one(int i)
    {
        if (i < pictures) {
            // Measured anew before each paste, so the growth from earlier pictures isn't taken for
            // this one.
            const std::optional<int> before = io.size();
            io.pasteOne(i);
            // Only growth counts: from 40 elements, 43 is a landing and 40 is not. If either count
            // can't be read the picture stays unseen, so an app whose composer can't be measured
            // is paced by the handoff time alone.
            const auto landed = [io = io, before] {
                const std::optional<int> now = io.size();
                return before && now && *now > *before;
            };
            waitFor(handoff, landed, scheduler, clock, [self = shared_from_this(), i](bool seen) {
                // A picture not seen is counted and the pass goes on; the count goes into the note
                // and doesn't fail the send by itself.
                if (!seen)
                    ++self->missed;
                self->one(i + 1);
            });
            return;
        }
        // Stays empty when all was seen. Otherwise it begins with a comma, because the caller
        // appends it to a phrase of its own.
        QString note;
        if (missed > 0)
            note = QStringLiteral(", %1 of %2 pictures not seen landing (went on after %3 s)")
                       .arg(missed)
                       .arg(pictures)
                       .arg(foundation::swiftDescription(handoff));
        // With neither pictures nor text, `finish` is called with an empty note before runSend()
        // has returned.
        if (!text)
            return finish(note);
        io.pasteText();
        waitFor(OnePassSend::wordsWaitSeconds, io.textLanded, scheduler, clock, [finish = finish, note](bool seen) {
            finish(seen ? note : note + QStringLiteral(", words not seen landing"));
        });
    }
};

} // namespace

void OnePassSend::runSend(int pictures, bool text, SendIO io, double handoff, foundation::Scheduler& scheduler,
                          const foundation::Clock& clock, std::function<void(QString)> finish)
{
    std::make_shared<Pacing>(pictures, text, std::move(io), handoff, scheduler, clock, std::move(finish))->one(0);
}

// Each path through the job calls `done` once and `finished` once; a path that left out `finished`
// would leave the job open on the queue. The callbacks hold the paster by reference and not
// `this`, so the paster must outlive them.
void OnePassSend::send(const QList<QByteArray>& pictures, const QString& text, std::function<void(Sent)> done)
{
    Paster& paster = paster_;
    paster.queue().add([&paster, pictures, text, done](std::function<void()> finished) {
        const qint64 start = paster.deps().clock->nowMs();
        const PasteTarget target = paster.target();
        paster.picker().pick(
            target, 0.05, [&paster, pictures, text, done, finished, start, target](std::optional<RunningApp> app) {
                const PasteDeps& deps = paster.deps();
                const QString name = paster.appName();
                if (!app) {
                    const bool chatTarget = target == PasteTarget::claude || target == PasteTarget::grok;
                    done({false,
                          chatTarget ? name + QStringLiteral(" isn't running.")
                                     : QStringLiteral("There's no app in front to paste into."),
                          {}});
                    return finished();
                }
                if (!deps.desktop->privacy().trusted()) {
                    done({false, QStringLiteral("%1 needs %2 to paste.").arg(deps.appName, deps.permissionName()), {}});
                    return finished();
                }
                const qint64 pid = app->pid;
                platform::Pasteboard& general = deps.desktop->pasteboards().general();
                // Saved before anything is written. The early return below comes ahead of the
                // first write, so it has nothing to restore.
                const SavedPasteboard saved = SavedPasteboard::save(general);
                const bool chat = ChatApps::isChatApp(deps.defaults, app);
                MessageBoxFinder& finder = paster.finder();
                QString textBefore;
                std::optional<int> sizeBefore;
                if (chat) {
                    deps.say(QStringLiteral("send: prompt box ") + finder.focusPrompt(pid));
                    // The text from focusPrompt() is only logged; this fresh reading of the focus
                    // decides whether anything may be pasted.
                    if (!finder.focusInBox(pid)) {
                        deps.say(QStringLiteral("send: %1's message box not found, nothing typed").arg(name));
                        done({false, QStringLiteral("Couldn't find %1's message box.").arg(name), {}});
                        return finished();
                    }
                    // Baselines for the check at the end. An unreadable text is taken as empty
                    // here, while a missing size stays missing and switches the picture check off.
                    textBefore = finder.promptText(pid).value_or(QString());
                    sizeBefore = finder.composerSize(pid);
                }

                // Shared between the SendIO callbacks, which fill it during the pass, and
                // `finish`, which reads it afterwards.
                struct Pass {
                    int unsent = 0; // pastes that could not be sent at all
                    bool wordsSeen = false;
                    bool borrowed = false; // the clipboard was written
                    std::optional<QString> beforeWords;
                };
                auto pass = std::make_shared<Pass>();
                SendIO io;
                io.pasteOne = [&paster, pictures, pid, chat, pass](int i) {
                    platform::Pasteboard& pb = paster.deps().desktop->pasteboards().general();
                    pb.clearContents();
                    Paster::pictureWrite(pictures.value(i))(pb);
                    // Set whether or not the paste succeeds, since the clipboard has been
                    // overwritten by now either way.
                    pass->borrowed = true;
                    if (!paster.pasteInto(pid, chat))
                        ++pass->unsent;
                };
                io.pasteText = [&paster, text, pid, chat, pass] {
                    // Read here and not at the start of the job, so that a change the pictures
                    // made to the box's text isn't taken for the words.
                    pass->beforeWords = paster.finder().promptText(pid);
                    const Paster::Typed typed = paster.typeText(pid, chat, text);
                    if (!typed.sent)
                        ++pass->unsent;
                    pass->borrowed = pass->borrowed || typed.onClipboard;
                };
                io.size = [&paster, pid] { return paster.finder().composerSize(pid); };
                io.textLanded = [&paster, pid, pass] {
                    const bool landed = paster.finder().promptText(pid) != pass->beforeWords;
                    pass->wordsSeen = pass->wordsSeen || landed;
                    return landed;
                };

                const auto finish = [&paster, pictures, text, done, finished, start, pid, chat, textBefore, sizeBefore,
                                     saved, pass, appLabel = app->localizedName.value_or(QStringLiteral("the app")),
                                     name](const QString& note) {
                    const PasteDeps& bridge = paster.deps();
                    // Counted from when the job began to run, so time spent waiting in the queue
                    // is left out.
                    const qint64 duration = bridge.clock->nowMs() - start;
                    bridge.say(QStringLiteral("send: %1 pictures + %2 characters in %3ms, one pass%4")
                                   .arg(pictures.size())
                                   .arg(foundation::graphemeCount(text))
                                   .arg(duration)
                                   .arg(note));
                    QString why;
                    MessageBoxFinder& box = paster.finder();
                    if (chat) {
                        if (!text.isEmpty()) {
                            // The first 60 graphemes stand for the whole text. Both sides are
                            // squashed, so a box that breaks lines differently still matches.
                            const QString probe = foundation::graphemePrefix(squashWhitespace(text), 60);
                            const std::optional<QString> now = box.promptText(pid);
                            // A box that cannot be read proves nothing: only words seen landing count.
                            if (!now) {
                                if (!pass->wordsSeen)
                                    why = QStringLiteral("Couldn't read %1's message box to check the words.")
                                              .arg(name);
                            } else if (*now == textBefore || !squashWhitespace(*now).contains(probe)) {
                                why = QStringLiteral("The words didn't show up in %1's message box.").arg(name);
                            }
                        }
                        // Runs only if the words raised no complaint, so the first reason found is
                        // the one reported. A final count that can't be read decides nothing; one
                        // no higher than before fails the send.
                        if (why.isEmpty() && !pictures.isEmpty() && sizeBefore) {
                            const std::optional<int> now = box.composerSize(pid);
                            if (now && *now <= *sizeBefore)
                                why = QStringLiteral("The pictures didn't show up in %1's message box.").arg(name);
                        }
                        // Comes last because the reasons above say more. Even one paste that could
                        // not be sent fails the send, though the box looks right.
                        if (why.isEmpty() && pass->unsent > 0)
                            why = QStringLiteral("Couldn't paste into %1's message box.").arg(name);
                    } else if (pass->unsent > 0) {
                        // Nothing can be read back from another app; a paste that was never sent is
                        // at least known.
                        why = QStringLiteral("Couldn't paste into %1.").arg(appLabel);
                    }
                    platform::Pasteboard& board = bridge.desktop->pasteboards().general();
                    if (why.isEmpty()) {
                        if (pass->borrowed) {
                            // Taken now, before the delay, so that restore() is handed the count
                            // as this pass left it.
                            const qint64 count = board.changeCount();
                            // The job stays open until the clipboard is back. If the next send
                            // started earlier, it would save this pass's contents as the ones to
                            // restore.
                            bridge.scheduler->after(Paster::restoreMs, [&paster, saved, count, finished] {
                                saved.restore(paster.deps().desktop->pasteboards().general(), count);
                                finished();
                            });
                        } else {
                            // All of it went in at the caret: the clipboard was never touched.
                            finished();
                        }
                        bridge.say(chat ? QStringLiteral("send: seen in %1's message box").arg(name)
                                        : QStringLiteral("send: pasted into %1, not checked").arg(appLabel));
                    } else {
                        // Only a send without a complaint puts the saved clipboard back; after a
                        // failure, what the pass last wrote there stays.
                        bridge.say(QStringLiteral("send: NOT sent: ") + why);
                        finished();
                    }
                    // Reported without waiting for the clipboard to be restored. The last field
                    // joins time and note, as in "850ms, words not seen landing".
                    done({why.isEmpty(), why, QString::number(duration) + QStringLiteral("ms") + note});
                };
                // An empty text skips the typing step altogether, and the check of the words in
                // `finish` is skipped to match.
                runSend(int(pictures.size()), !text.isEmpty(), io, handoffSeconds, *deps.scheduler, *deps.clock,
                        finish);
            });
    });
}
