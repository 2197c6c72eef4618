#include "base/paste/message_box_finder.h"

#include "base/foundation/graphemes.h"

using platform::AxElement;
namespace AxError = platform::AxError;
using platform::AxRect;

AxElement MessageBoxFinder::application(qint64 pid) const
{
    AxElement app = ax_.application(pid);
    platform::Accessibility::setMessagingTimeout(app, timeoutSeconds);
    return app;
}

std::optional<AxElement> MessageBoxFinder::element(const AxElement& of, const QString& attribute) const
{
    const platform::AxResult r = ax_.attribute(of, attribute);
    if (const AxElement* e = r.get<AxElement>(); e && !e->isNull())
        return *e;
    return std::nullopt;
}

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

bool MessageBoxFinder::isDialog(const AxElement& window) const
{
    return text(window, QStringLiteral("AXSubrole")) == QLatin1String("AXDialog");
}

std::optional<AxElement> MessageBoxFinder::boxWindow(qint64 pid) const
{
    std::optional<AxElement> window = focusedWindow(pid);
    if (window && isDialog(*window))
        if (const std::optional<AxElement> main = element(application(pid), QStringLiteral("AXMainWindow")))
            window = main;
    return window;
}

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
    return n.values.value(0).string() == QLatin1String("AXTextArea") && speaksOfPrompt(n.element, n.values.value(1));
}

bool MessageBoxFinder::speaksOfPrompt(const AxElement& e, const platform::AxResult& description) const
{
    const auto prompt = [](const QString* s) { return s && s->toLower().contains(QLatin1String("prompt")); };
    if (prompt(description.get<QString>()))
        return true;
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
    more.prepend(QStringLiteral("AXDescription"));
    more.prepend(QStringLiteral("AXRole"));
    return ax_.snapshot(root, more, budget, descend);
}

bool MessageBoxFinder::showing(const AxElement& e, qint64 pid) const
{
    const std::optional<AxRect> f = frame(e);
    if (!f || f->width <= 20 || f->height <= 10)
        return false;
    const AxElement app = application(pid);
    // Its window: the one in front, unless that is a dialog of the app, which may stand over the
    // box's own (climbing to the box's window costs a read per level, so only then).
    std::optional<AxElement> window = element(app, QStringLiteral("AXFocusedWindow"));
    if (window && isDialog(*window))
        if (const std::optional<AxElement> own = element(e, QStringLiteral("AXWindow")))
            window = own;
    if (window)
        if (const std::optional<AxRect> wf = frame(*window); wf && !f->intersects(*wf))
            return false;
    const platform::AxResult hit = ax_.elementAtPosition(app, {f->midX(), f->midY()});
    const AxElement* found = hit.get<AxElement>();
    // A hit test that cannot answer gives the box the benefit of the doubt.
    if (!found || found->isNull())
        return true;
    std::optional<AxElement> at = *found;
    for (int compared = 0; at && compared < hitDepth; ++compared) {
        if (*at == e)
            return true;
        at = element(*at, QStringLiteral("AXParent"));
    }
    // A toolkit whose hit test stops at a container (GTK's notebook holding an editor's page)
    // answers with one of the box's own ancestors: nothing covers the box there either.
    std::optional<AxElement> up = element(e, QStringLiteral("AXParent"));
    for (int climbed = 0; up && climbed < ancestorDepth; ++climbed) {
        if (*up == *found)
            return true;
        up = element(*up, QStringLiteral("AXParent"));
    }
    // Another of the app's windows over it (the Find dialog the user is in) says nothing of
    // what the box's own window shows there.
    if (window)
        if (const std::optional<AxElement> over = element(*found, QStringLiteral("AXWindow")); over && *over != *window)
            return true;
    return false;
}

std::optional<AxElement> MessageBoxFinder::findPrompt(const AxElement& root, qint64 pid) const
{
    const bool named = namedByUser(pid);
    // The conversation's transcript holds no message box and may be huge.
    const QList<platform::AxNode> nodes
        = walk(root, searchBudget, named ? QStringList{QStringLiteral("AXEditable")} : QStringList{},
               [](const platform::AxNode& n) { return n.values[1].string() != QLatin1String("Chat messages"); });
    for (const platform::AxNode& n : nodes)
        if (isPrompt(n) && showing(n.element, pid))
            return n.element;
    return named ? openBoxIn(nodes, pid) : std::nullopt;
}

MessageBoxFinder::Editable MessageBoxFinder::editable(const AxElement& e) const
{
    const std::optional<QString> role = text(e, QStringLiteral("AXRole"));
    if (role != QLatin1String("AXTextArea") && role != QLatin1String("AXTextField"))
        return Editable::none;
    // A desktop that cannot say whether a text is editable leaves it to the role.
    if (const platform::AxResult r = ax_.attribute(e, QStringLiteral("AXEditable")); r.get<bool>() && !*r.get<bool>())
        return Editable::none;
    const std::optional<QString> subrole = text(e, QStringLiteral("AXSubrole"));
    if (subrole == QLatin1String("AXSecureTextField") || subrole == QLatin1String("AXSearchField"))
        return Editable::none;
    for (const char* name : {"AXTitle", "AXDescription", "AXPlaceholderValue"}) {
        const QString s = text(e, QLatin1String(name)).value_or(QString()).toLower();
        if (s.contains(QLatin1String("search")) || s.contains(QLatin1String("find")))
            return Editable::none;
    }
    return role == QLatin1String("AXTextArea") ? Editable::multiLine : Editable::singleLine;
}

std::optional<AxElement> MessageBoxFinder::openBoxIn(const QList<platform::AxNode>& nodes, qint64 pid) const
{
    std::optional<AxElement> largest;
    double largestArea = 0;
    for (const platform::AxNode& n : nodes) {
        const QString role = n.values.value(0).string();
        if (role != QLatin1String("AXTextArea") && role != QLatin1String("AXTextField"))
            continue;
        // The reading held, not a temporary's: get() points into it.
        const auto enabled = n.values.value(2);
        if (const bool* on = enabled.get<bool>(); on && !*on)
            continue;
        const Editable kind = editable(n.element);
        if (kind == Editable::none || !showing(n.element, pid))
            continue;
        // A single-line field is never taken for the box unless the user is in it (a
        // connect page's nickname field, a topic line).
        if (kind == Editable::singleLine)
            continue;
        const std::optional<AxRect> f = frame(n.element);
        const double area = f ? f->width * f->height : 0;
        if (!largest || area > largestArea) {
            largest = n.element;
            largestArea = area;
        }
    }
    return largest;
}

bool MessageBoxFinder::openBox(const AxElement& focused, qint64 pid) const
{
    const Editable kind = editable(focused);
    if (kind == Editable::none || !showing(focused, pid))
        return false;
    if (kind == Editable::singleLine && !(lastPrompt_ && *lastPrompt_ == focused)) {
        // The focused field is the box the user is in (an IRC client's input line, beside its
        // topic line), unless its window has a larger box: a subject or address line gives way
        // to the body. A dialog's field (a Find, a Go to line) is never the box.
        const std::optional<AxElement> window = focusedWindow(pid);
        if (!window || isDialog(*window))
            return false;
        if (const std::optional<AxElement> larger = findPrompt(*window, pid); larger && *larger != focused)
            return false;
    }
    lastFocused_.insert(pid, focused);
    return true;
}

bool MessageBoxFinder::isBox(const AxElement& e, qint64 pid) const
{
    if (isPrompt(e))
        return showing(e, pid);
    return namedByUser(pid) && openBox(e, pid);
}

bool MessageBoxFinder::focusInBox(qint64 pid) const
{
    // Only the focus read from the app itself: a key goes wherever the app's keyboard is, and a
    // box found and asked to take the focus may not have it (GTK 4 shows none in its find field).
    const std::optional<AxElement> focused = focusedElement(pid);
    if (focused) {
        const bool box = isBox(*focused, pid);
        verified_ = box ? std::optional(std::pair(pid, *focused)) : std::nullopt;
        pressedInto_.reset();
        return box;
    }
    // GTK 3 stops marking its focused text once one of its menu items was pressed through the
    // bus, though its keyboard stays there: the box read as the focus just before our own press
    // of its Paste item holds it still while nothing else was read as focused since.
    if (pressedInto_ && pressedInto_->first == pid && editable(pressedInto_->second) != Editable::none
        && showing(pressedInto_->second, pid))
        return true;
    return false;
}

std::optional<AxElement> MessageBoxFinder::boxToFill(qint64 pid) const
{
    if (const std::optional<AxElement> focused = focusedElement(pid); focused && isBox(*focused, pid))
        return focused;
    if (lastPrompt_ && isBox(*lastPrompt_, pid))
        return lastPrompt_;
    return std::nullopt;
}

QString MessageBoxFinder::focusPrompt(qint64 pid) { return focusPrompt(pid, focusedElement(pid)); }

QString MessageBoxFinder::focusPrompt(qint64 pid, const std::optional<AxElement>& focused)
{
    if (focused && isBox(*focused, pid)) {
        lastPrompt_ = focused;
        verified_ = std::pair(pid, *focused);
        pressedInto_.reset();
        return QStringLiteral("already focused");
    }
    lastPrompt_.reset();
    const std::optional<AxElement> window = boxWindow(pid);
    if (!window)
        return QStringLiteral("no window");
    std::optional<AxElement> box;
    // Where the user typed last, if it is still there and showing.
    if (const auto last = lastFocused_.constFind(pid); last != lastFocused_.constEnd()) {
        if (editable(*last) != Editable::none && showing(*last, pid))
            box = *last;
        else
            lastFocused_.remove(pid);
    }
    if (!box)
        box = findPrompt(*window, pid);
    if (!box)
        return QStringLiteral("not found");
    lastPrompt_ = box;
    if (ax_.setAttribute(*box, QStringLiteral("AXFocused"), true) == AxError::success)
        return QStringLiteral("found and focused");
    // A box that cannot take the focus itself may have a container that hands it on (Qt's
    // editor sits in one whose focus proxy it is): the box must hold it then, as the app says.
    std::optional<AxElement> up = element(*box, QStringLiteral("AXParent"));
    for (int climbed = 0; up && climbed < focusProxyDepth; ++climbed) {
        if (ax_.setAttribute(*up, QStringLiteral("AXFocused"), true) == AxError::success)
            return focusedElement(pid) == box ? QStringLiteral("found and focused")
                                              : QStringLiteral("found, could not focus");
        up = element(*up, QStringLiteral("AXParent"));
    }
    return QStringLiteral("found, could not focus");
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
    const auto plainPaste = [this](const AxElement& item) {
        if (text(item, QStringLiteral("AXMenuItemCmdChar")) != QStringLiteral("V"))
            return false;
        const platform::AxResult mods = ax_.attribute(item, QStringLiteral("AXMenuItemCmdModifiers"));
        const qint64* m = mods.get<qint64>();
        return m && *m == 0;
    };
    const auto press = [this, pid](const AxElement& item) {
        if (ax_.perform(item, QStringLiteral("AXPress")) != AxError::success)
            return false;
        if (verified_ && verified_->first == pid)
            pressedInto_ = verified_;
        return true;
    };
    for (const AxElement& barItem : children(*bar)) {
        // A bar item holds its menu, which holds the items; GTK's bar items hold their items
        // themselves, one level less (a submenu among them is not searched either way).
        QList<AxElement> items = children(barItem);
        if (items.size() == 1 && text(items.first(), QStringLiteral("AXRole")) == QLatin1String("AXMenu"))
            items = children(items.first());
        for (const AxElement& item : std::as_const(items))
            if (plainPaste(item))
                return press(item);
    }
    return false;
}
