#pragma once
// Finding a chat app's message box before anything is typed into it, so that a paste never
// lands in a search field, a sidebar or a hidden window: the focused element, whether an
// element is a message box and really on screen, the search of a window, focusing the box,
// reading its text, measuring the composer and pressing the app's own Paste menu item.
//
// Every request is made on elements carrying `timeoutSeconds`, so an application that does not
// answer costs the main thread that long per request and no more.
#include "platform/ax.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class MessageBoxFinder {
public:
    static constexpr double timeoutSeconds = 1.0;
    static constexpr int searchBudget = 5000;
    static constexpr int composerBudget = 3000;
    static constexpr int hitDepth = 12;
    // How far up from a box its ancestors are compared with what a hit test found.
    static constexpr int ancestorDepth = 32;
    // How far up from a box that cannot take the focus a container is asked to take it for it.
    static constexpr int focusProxyDepth = 3;

    explicit MessageBoxFinder(platform::Accessibility& ax) : ax_(ax) {}

    // Whether the app of a process is one the user named as their chat app. Such an app (an
    // IRC or XMPP client, an editor, most Electron apps) never calls its box a prompt, so its box
    // is its editable text: the focused one (a focused single-line field unless its window has
    // a larger box), else the one last seen focused, else the window's largest multi-line one;
    // a single-line field the user is not in is never taken. A field that speaks of searching
    // or finding is never the box.
    using NamedByUser = std::function<bool(qint64 pid)>;
    void setNamedByUser(NamedByUser named) { named_ = std::move(named); }
    bool namedByUser(qint64 pid) const { return named_ && named_(pid); }

    platform::Accessibility& ax() const { return ax_; }
    // The application element of a process, with the route's timeout.
    platform::AxElement application(qint64 pid) const;
    std::optional<platform::AxElement> element(const platform::AxElement& of, const QString& attribute) const;
    QList<platform::AxElement> children(const platform::AxElement& of) const;
    std::optional<QString> text(const platform::AxElement& of, const QString& attribute) const;
    std::optional<platform::AxRect> frame(const platform::AxElement& e) const;

    std::optional<platform::AxElement> focusedElement(qint64 pid) const;
    std::optional<platform::AxElement> focusedWindow(qint64 pid) const;
    // Where the message box is looked for: the focused window, or with one of the app's dialogs
    // in front (its Find, a Go to line) the main window the dialog stands over.
    std::optional<platform::AxElement> boxWindow(qint64 pid) const;
    // A dialog window (a Find, an alert), never where a chat's input line is.
    bool isDialog(const platform::AxElement& window) const;
    // Role, subrole and description, each cut to 40 characters, joined with " / "; "nothing"
    // for no element.
    QString describe(const std::optional<platform::AxElement>& e) const;
    // A text area whose description, title or placeholder speaks of a prompt.
    bool isPrompt(const platform::AxElement& e) const;
    // The same for a node of `walk`, whose role and description are read already.
    bool isPrompt(const platform::AxNode& n) const;
    // A bulk read breadth first from `root`, at most `budget` elements, each with AXRole and
    // AXDescription first and then the `more` attributes, passing over the children `descend`
    // refuses.
    QList<platform::AxNode> walk(const platform::AxElement& root, int budget, QStringList more = {},
                                 const platform::AxDescend& descend = {}) const;
    // Large enough, inside its window, and not covered at its centre (the hit test finds the
    // box, something inside it, one of its own containers, or another of the app's windows).
    bool showing(const platform::AxElement& e, qint64 pid) const;
    // Breadth first from `root` for a showing message box, passing over the transcript; for an
    // app the user named, the window's open box when none speaks of a prompt.
    std::optional<platform::AxElement> findPrompt(const platform::AxElement& root, qint64 pid) const;
    // What kind of editable text an element is, for the named apps' rule.
    enum class Editable { none, singleLine, multiLine };
    Editable editable(const platform::AxElement& e) const;
    // Makes sure the box has the focus: "already focused", "no window", "not found", "found and
    // focused" or "found, could not focus".
    QString focusPrompt(qint64 pid);
    // The same from the focus just read: an "already focused" box counts as verified, as
    // `focusInBox` would have it.
    QString focusPrompt(qint64 pid, const std::optional<platform::AxElement>& focused);
    // The box's text: the box last found, else the focused element.
    std::optional<QString> promptText(qint64 pid) const;
    // How many elements sit around the box (its parent, up to two more levels up), at most 3000.
    std::optional<int> composerSize(qint64 pid) const;
    // Presses the first menu item of plain ⌘V; whether the press succeeded. The box verified
    // as the focus just before is remembered as the one the press pasted into.
    bool pressMenuPaste(qint64 pid) const;

    const std::optional<platform::AxElement>& lastPrompt() const { return lastPrompt_; }
    // The focused element, as the app reads it, is a message box and showing: only then may a
    // key be sent.
    bool focusInBox(qint64 pid) const;
    // The box text may be put into without a key: the focused box, else the box last found
    // while it still shows (a window not in front shows no focus).
    std::optional<platform::AxElement> boxToFill(qint64 pid) const;
    // Whether an element is the app's message box and showing, by the rule for its app.
    bool isBox(const platform::AxElement& e, qint64 pid) const;

private:
    // Whether `focused` is the message box of a named app's window.
    bool openBox(const platform::AxElement& focused, qint64 pid) const;
    // The named app's box in the window: the largest showing multi-line editable text.
    std::optional<platform::AxElement> openBoxIn(const QList<platform::AxNode>& nodes, qint64 pid) const;
    std::optional<platform::AxElement> boxOrFocus(qint64 pid) const;
    bool speaksOfPrompt(const platform::AxElement& e, const platform::AxResult& description) const;
    platform::Accessibility& ax_;
    std::optional<platform::AxElement> lastPrompt_;
    NamedByUser named_;
    // Per process, the box last seen focused: where the user was typing before.
    mutable QHash<qint64, platform::AxElement> lastFocused_;
    // The box last verified as the focus, and the one verified when we pressed the app's Paste
    // item, with their process.
    mutable std::optional<std::pair<qint64, platform::AxElement>> verified_;
    mutable std::optional<std::pair<qint64, platform::AxElement>> pressedInto_;
};
