#pragma once
// The one road by which every feature puts text or pictures into another application: the
// Claude app's message box, the second chat app's, the app in front, or only the clipboard.
// A delivery brings the target's app forward, checks accessibility trust, puts the focus in
// the chat app's message box, writes the item on the clipboard, pastes it through the app's
// own Paste menu item (else ⌘V) and puts the user's clipboard back a second later. Whatever
// cannot be typed safely waits on the clipboard with a short notice. Deliveries run one after
// the other (DeliveryQueue). Main thread only.
#include "base/paste/delivery_queue.h"
#include "base/paste/message_box_finder.h"
#include "base/paste/paste_deps.h"
#include "base/paste/paste_target.h"
#include "base/paste/picture_labels.h"
#include "base/paste/target_picker.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class OtherApp;
namespace platform {
class Pasteboard;
}

class Paster {
public:
    struct Hooks {
        // The assistant's own chat takes a picture; false when it has no chat agent to take it.
        std::function<bool(const QByteArray& png)> attachToChat;
    };
    using Write = std::function<void(platform::Pasteboard&)>;

    Paster(PasteDeps deps, OtherApp* otherApp, Hooks hooks = {});

    // The process's route, made on first use by `assembly()` and kept.
    static Paster& shared();
    // How shared() makes the route: filled by src/app/wiring/paste_wiring.cpp (over the
    // installed desktop, the assistant's chat taking screenshots). Empty, shared() stops the
    // process, saying so in the log.
    static std::function<Paster*()>& assembly();

    // Text to the paste target (for the assistant's chat target: the app in front).
    void pasteIntoClaude(const QString& text);
    // A picture, as PNG bytes, with its number label when it goes to a chat app.
    void pasteImageIntoClaude(const QByteArray& png);
    // The snippet expander's paste: `deleting` Backspaces, then the text by ⌘V into the app
    // with this process id, only while its message box has the focus.
    void paste(const QString& text, int deleting, qint64 pid);

    // The highlighter's mouse-up, for the paste's timing line.
    void setStartedAt(std::optional<qint64> msSinceEpoch) { startedAt_ = msSinceEpoch; }

    PasteTarget target() const { return PasteTargets::current(*deps_.defaults); }
    // "Grok Bot" for that target, "Claude" for every other, or the name of the chat app the
    // user named ("Mousepad").
    QString appName() const { return picker_.appName(target()); }

    // The parts the one-pass send and the checks share.
    const PasteDeps& deps() const { return deps_; }
    PictureLabels& labels() { return labels_; }
    MessageBoxFinder& finder() { return finder_; }
    TargetPicker& picker() { return picker_; }
    DeliveryQueue& queue() { return queue_; }
    // One paste into the app: true when a paste was sent. A chat app must have the focus in its
    // showing message box.
    bool pasteInto(qint64 pid, bool chatApp);
    // How a piece of text went into an app.
    struct Typed {
        bool sent = false;        // put in at the caret, or pasted
        bool onClipboard = false; // the clipboard holds it: a paste borrowed it, or it waits there
        qint64 written = -1;      // the clipboard's change count once it held the text
    };
    // Text into the app: put in at the caret of its box through the box's own editable text
    // (no key, the clipboard untouched), or put on the clipboard and pasted. Where keys reach
    // the apps as typed (X11) the paste comes first, as the app's own paste suits its box best,
    // and the caret is the way left when no paste can be sent; elsewhere (a Wayland session) the
    // caret comes first and the paste where the box refuses the text. Not sent: the text waits
    // on the clipboard.
    Typed typeText(qint64 pid, bool chatApp, const QString& text);
    // The same with its accessibility requests where the search runs, `done` told on the GUI
    // thread.
    // `focusRead`: this delivery's search read the app's focus as its box just before, and the
    // paste follows at once, so the focus is not read again.
    void pasteInto(qint64 pid, bool chatApp, std::function<void(bool sent)> done, bool focusRead = false);
    void typeText(qint64 pid, bool chatApp, const QString& text, std::function<void(Typed)> done,
                  bool focusRead = false);
    // The PNG with its TIFF form when the bytes open as a picture.
    static Write pictureWrite(const QByteArray& png);

    static constexpr qint64 restoreMs = 1000;
    // How long a snippet's paste waits for the app to take the abbreviation's deletes, and how
    // often it looks.
    static constexpr qint64 deletesWaitMs = 500;
    static constexpr qint64 deletesLookMs = 10;
    // A delivery not in yet this long after it began says it is under way.
    static constexpr qint64 underWayMs = 300;
    // Its words: "Pasting into Mousepad…".
    QString underWayText() const;

private:
    struct Delivery;
    // What a paste learns of the app before anything is typed: whether the focus is in its box
    // (with what has the focus, for the log) and whether its own Paste item took the paste.
    struct PasteLook {
        bool inBox = true;
        QString focused;
        bool pressed = false;
        // The box's text as the abbreviation's deletes start, where the app lets it be read.
        std::optional<QString> boxText;
    };
    // Accessibility only, so it may run on the search's worker.
    PasteLook lookAndPress(qint64 pid, bool chatApp, bool focusRead = false);
    // On the GUI thread: the log, and ⌘V when no Paste item took it.
    bool finishPaste(qint64 pid, const PasteLook& look);
    // `work` (accessibility requests) where the search runs, then `then` on the GUI thread;
    // in place without a worker. Every step of a delivery that asks the app something goes
    // through here, so a person's clicks and keys are never held back while the app answers.
    void aside(std::function<void()> work, std::function<void()> then);
    void deliver(const QString& kind, std::optional<QString> label, Write write,
                 std::optional<QString> text = std::nullopt);
    // Saves the clipboard and looks for the chat app's box (off the GUI thread when it can).
    void run(const std::shared_ptr<Delivery>& d);
    // Pastes the label and the item after the settle delay.
    void pasteAfter(const std::shared_ptr<Delivery>& d, qint64 settleMs);
    // The sign that a delivery is under way, shown once it has taken `underWayMs`.
    struct UnderWay;
    std::shared_ptr<UnderWay> underWayLater();
    // The delivery went in, or stays on the clipboard: its sign, if it showed, goes.
    void settle(const std::shared_ptr<UnderWay>& sign);
    void pasteItem(const std::shared_ptr<Delivery>& d, std::optional<QString> timing);
    // Text put in at the caret of the app's box, by accessibility alone (for the worker): whether
    // the box took it, and the line for the log.
    struct CaretPut {
        bool in = false;
        QString said;
    };
    CaretPut putAtCaret(qint64 pid, bool chatApp, const QString& text);
    // The same, told on the GUI thread: in place, or after the search's worker asked.
    bool insertAtCaret(qint64 pid, bool chatApp, const QString& text);
    void insertAtCaret(qint64 pid, bool chatApp, const QString& text, std::function<void(bool in)> done);
    // The text on the clipboard: its change count then.
    qint64 putOnClipboard(const QString& text);
    void labelCheck(const std::shared_ptr<Delivery>& d, int attempt, qint64 fromMs);
    void leftOnClipboard(const QString& kind, bool chatApp, qint64 pid, std::function<void()> then);
    void noTarget(const std::shared_ptr<Delivery>& d);
    // Notices are shown in this desktop's words (Ctrl+V, not ⌘V).
    void notice(const QString& text, double seconds) const;
    void took(const QString& kind);
    void onlyOnClipboard(const QString& kind, const Write& write);
    // The snippet expander's Backspaces and ⌘V, once its box was seen to have the focus.
    void typeSnippet(const QString& text, int deleting, qint64 pid, std::optional<qsizetype> lengthBefore,
                     const std::function<void()>& finished);
    // The expansion pasted once the box's text is `deleted` shorter than `lengthBefore`, or the
    // wait ran out: an app may take a paste from the clipboard ahead of keys sent before it.
    void pasteSnippetAfterDeletes(const QString& text, qint64 pid, qsizetype lengthBefore, qsizetype deleted,
                                  qint64 waitedMs, const std::function<void()>& finished);
    void pasteSnippet(const QString& text, const std::function<void()>& finished);
    void pop();

    PasteDeps deps_;
    Hooks hooks_;
    PictureLabels labels_;
    MessageBoxFinder finder_;
    TargetPicker picker_;
    DeliveryQueue queue_;
    std::optional<std::pair<size_t, qint64>> lastImage_;
    std::optional<qint64> startedAt_;
    // Owns what the search hands back, so a route gone by then takes the answer along.
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};
