/*
 * Finds a chat application's message box through the accessibility tree, gives it the focus and
 * reads back what it holds. A text area counts as the box when one of its labels speaks of a
 * prompt and a hit test at its centre finds nothing else in front. focusPrompt tries the focused
 * element, then searches the focused window, and stores the box in lastPrompt_. promptText and
 * composerSize read that stored box, or the focused element when there is none, so they belong
 * after a focusPrompt call for the same application.
 */
#include "base/chat_bridge/message_box_finder.h"

#include "base/foundation/graphemes.h"

using platform::AxElement;
namespace AxError = platform::AxError;
using platform::AxRect;

// Every call makes the application element anew, so the timeout is set here each time, before
// anything is asked of it.
AxElement MessageBoxFinder::application(qint64 pid) const
{
    AxElement app = ax_.application(pid);
    platform::Accessibility::setMessagingTimeout(app, timeoutSeconds);
    return app;
}

std::optional<AxElement> MessageBoxFinder::element(const AxElement& of, const QString& attribute) const
{
    const platform::AxResult r = ax_.attribute(of, attribute);
    // A null element counts as none, so callers need to test only the optional.
    if (const AxElement* e = r.get<AxElement>(); e && !e->isNull())
        return *e;
    return std::nullopt;
}

// A failed read and an element without children both give an empty list, so loops over the result
// simply do nothing.
QList<AxElement> MessageBoxFinder::children(const AxElement& of) const
{
    const platform::AxResult r = ax_.attribute(of, QStringLiteral("AXChildren"));
    if (const auto* list = r.get<QList<AxElement>>())
        return *list;
    return {};
}

std::optional<QString> MessageBoxFinder::text(const AxElement& of, const QString& attribute) const
{
    const platform::AxResult r = ax_.attribute(of, attribute);
    if (const QString* s = r.get<QString>())
        return *s;
    return std::nullopt;
}

std::optional<AxRect> MessageBoxFinder::frame(const AxElement& e) const
{
    // Position and size are separate attributes; when either cannot be read there is no frame at
    // all, never a half-filled one.
    const platform::AxResult p = ax_.attribute(e, QStringLiteral("AXPosition"));
    const platform::AxPoint* at = p.get<platform::AxPoint>();
    if (!at)
        return std::nullopt;
    const platform::AxResult s = ax_.attribute(e, QStringLiteral("AXSize"));
    const platform::AxSize* size = s.get<platform::AxSize>();
    if (!size)
        return std::nullopt;
    return AxRect{at->x, at->y, size->width, size->height};
}

std::optional<AxElement> MessageBoxFinder::focusedElement(qint64 pid) const
{
    return element(application(pid), QStringLiteral("AXFocusedUIElement"));
}

std::optional<AxElement> MessageBoxFinder::focusedWindow(qint64 pid) const
{
    return element(application(pid), QStringLiteral("AXFocusedWindow"));
}

// Joins what can be read, as in "AXTextArea / Write your prompt", each part cut to 40 graphemes.
// An element with none of the three gives an empty string, which differs from "nothing" for no
// element.
QString MessageBoxFinder::describe(const std::optional<AxElement>& e) const
{
    if (!e)
        return QStringLiteral("nothing");
    QStringList parts;
    for (const char* name : {"AXRole", "AXSubrole", "AXDescription"}) {
        const std::optional<QString> s = text(*e, QLatin1String(name));
        if (s && !s->isEmpty())
            parts << foundation::graphemePrefix(*s, 40);
    }
    return parts.join(QStringLiteral(" / "));
}

bool MessageBoxFinder::isPrompt(const AxElement& e) const
{
    if (text(e, QStringLiteral("AXRole")) != QStringLiteral("AXTextArea"))
        return false;
    return speaksOfPrompt(e, ax_.attribute(e, QStringLiteral("AXDescription")));
}

bool MessageBoxFinder::isPrompt(const platform::AxNode& n) const
{
    // The indices rely on the attribute order set in walk: role first, description second. Testing
    // the role first spares other nodes the further queries of speaksOfPrompt.
    return n.values.value(0).string() == QLatin1String("AXTextArea") && speaksOfPrompt(n.element, n.values.value(1));
}

bool MessageBoxFinder::speaksOfPrompt(const AxElement& e, const platform::AxResult& description) const
{
    const auto prompt = [](const QString* s) { return s && s->toLower().contains(QLatin1String("prompt")); };
    if (prompt(description.get<QString>()))
        return true;
    // Title and placeholder each cost another query, so they are asked for only when the
    // description already at hand does not match.
    for (const char* name : {"AXTitle", "AXPlaceholderValue"}) {
        const platform::AxResult r = ax_.attribute(e, QLatin1String(name));
        if (prompt(r.get<QString>()))
            return true;
    }
    return false;
}

QList<platform::AxNode> MessageBoxFinder::walk(const AxElement& root, int budget, QStringList more,
                                               const platform::AxDescend& descend) const
{
    // Prepending the description and then the role puts the role at index 0, the description at 1
    // and the caller's own attributes from 2 on. findPrompt and isPrompt read by these positions,
    // so the order must stay.
    more.prepend(QStringLiteral("AXDescription"));
    more.prepend(QStringLiteral("AXRole"));
    return ax_.snapshot(root, more, budget, descend);
}

bool MessageBoxFinder::showing(const AxElement& e, qint64 pid) const
{
    const std::optional<AxRect> f = frame(e);
    // Both limits are exclusive: a box of 21 by 11 passes, one of 20 by 40 does not.
    if (!f || f->width <= 20 || f->height <= 10)
        return false;
    const AxElement app = application(pid);
    // A box wholly outside the focused window is not showing. When the window or its frame cannot
    // be read this test is skipped and the hit test decides alone.
    if (const std::optional<AxElement> window = element(app, QStringLiteral("AXFocusedWindow")))
        if (const std::optional<AxRect> wf = frame(*window); wf && !f->intersects(*wf))
            return false;
    // The centre stands for the whole box: at 100, 200 with a size of 300 by 40, the point asked
    // about is 250, 220.
    const platform::AxResult hit = ax_.elementAtPosition(app, {f->midX(), f->midY()});
    const AxElement* found = hit.get<AxElement>();
    // A hit test that cannot answer gives the box the benefit of the doubt.
    if (!found || found->isNull())
        return true;
    // The hit may be an element nested inside the box, so its ancestors are compared too. At most
    // hitDepth elements are compared, which also ends the climb if the parent chain is very long.
    std::optional<AxElement> at = *found;
    for (int compared = 0; at && compared < hitDepth; ++compared) {
        if (*at == e)
            return true;
        at = element(*at, QStringLiteral("AXParent"));
    }
    return false;
}

std::optional<AxElement> MessageBoxFinder::findPrompt(const AxElement& root, qint64 pid) const
{
    // The conversation's transcript holds no message box and may be huge.
    const QList<platform::AxNode> nodes = walk(root, searchBudget, {}, [](const platform::AxNode& n) {
        return n.values[1].string() != QLatin1String("Chat messages");
    });
    // The first match in snapshot order wins. isPrompt goes first because showing makes several
    // more queries for each candidate.
    for (const platform::AxNode& n : nodes)
        if (isPrompt(n) && showing(n.element, pid))
            return n.element;
    return std::nullopt;
}

bool MessageBoxFinder::focusInBox(qint64 pid) const
{
    const std::optional<AxElement> focused = focusedElement(pid);
    return focused && isPrompt(*focused) && showing(*focused, pid);
}

QString MessageBoxFinder::focusPrompt(qint64 pid)
{
    if (const std::optional<AxElement> focused = focusedElement(pid);
        focused && isPrompt(*focused) && showing(*focused, pid)) {
        lastPrompt_ = focused;
        return QStringLiteral("already focused");
    }
    // Forgets the earlier box before searching, so that a failed search does not leave promptText
    // and composerSize reading a stale one.
    lastPrompt_.reset();
    const std::optional<AxElement> window = focusedWindow(pid);
    if (!window)
        return QStringLiteral("no window");
    const std::optional<AxElement> box = findPrompt(*window, pid);
    if (!box)
        return QStringLiteral("not found");
    // Stored before the focus is set, so the box can still be read when focusing it fails.
    lastPrompt_ = box;
    return ax_.setAttribute(*box, QStringLiteral("AXFocused"), true) == AxError::success
               ? QStringLiteral("found and focused")
               : QStringLiteral("found, could not focus");
}

std::optional<AxElement> MessageBoxFinder::boxOrFocus(qint64 pid) const
{
    return lastPrompt_ ? lastPrompt_ : focusedElement(pid);
}

std::optional<QString> MessageBoxFinder::promptText(qint64 pid) const
{
    const std::optional<AxElement> box = boxOrFocus(pid);
    return box ? text(*box, QStringLiteral("AXValue")) : std::nullopt;
}

std::optional<int> MessageBoxFinder::composerSize(qint64 pid) const
{
    const std::optional<AxElement> box = boxOrFocus(pid);
    if (!box)
        return std::nullopt;
    std::optional<AxElement> root = element(*box, QStringLiteral("AXParent"));
    if (!root)
        return std::nullopt;
    // Climbs at most two levels above the parent, three above the box, and stops early at the top
    // of the tree. The size is the number of elements found under that ancestor.
    for (int up = 0; up < 2; ++up) {
        const std::optional<AxElement> parent = element(*root, QStringLiteral("AXParent"));
        if (!parent)
            break;
        root = parent;
    }
    const qsizetype count = ax_.snapshot(*root, {}, composerBudget).size();
    // An application that stopped answering gives no reading, not a composer of nothing.
    return count > 0 ? std::optional(int(count)) : std::nullopt;
}

bool MessageBoxFinder::pressMenuPaste(qint64 pid) const
{
    const std::optional<AxElement> bar = element(application(pid), QStringLiteral("AXMenuBar"));
    if (!bar)
        return false;
    // Goes from bar item to its menu to that menu's items, and no deeper, so entries in submenus
    // are not considered.
    for (const AxElement& barItem : children(*bar))
        for (const AxElement& menu : children(barItem))
            for (const AxElement& item : children(menu)) {
                if (text(item, QStringLiteral("AXMenuItemCmdChar")) != QStringLiteral("V"))
                    continue;
                // The item is known by its shortcut and not by its title, which changes with the
                // language. Modifiers of 0 mean Command alone, so a variant with Shift or Option
                // on the same letter is passed over.
                const platform::AxResult mods = ax_.attribute(item, QStringLiteral("AXMenuItemCmdModifiers"));
                const qint64* m = mods.get<qint64>();
                if (m && *m == 0)
                    return ax_.perform(item, QStringLiteral("AXPress")) == AxError::success;
            }
    return false;
}
