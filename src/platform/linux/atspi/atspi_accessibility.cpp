/*
 * Answers accessibility reads, changes, actions, hit tests and tree snapshots, put in AX names, by
 * turning them into AT-SPI calls over D-Bus. A read enters through attribute(), which sends the
 * system-wide and application handles to their own methods and has the rest answered through
 * reads_ and link_. Focus questions go through focus_, which works over the same link and reads.
 * snapshot() runs those same single reads inside a batch, so a whole tree level travels in shared
 * rounds. Resizing and the screen test also use the X11 connection, since a window manager may
 * have to do what the toolkit refuses.
 */
#include "platform/linux/atspi/atspi_accessibility.h"

#include "platform/linux/atspi/atspi_bus.h"
#include "platform/linux/atspi/atspi_mapping.h"
#include "platform/linux/atspi/atspi_screen_space.h"
#include "platform/linux/linux_session.h"
#include "platform/linux/x11/x11_connection.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QRect>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace platform::lnx {

namespace St = atspi::State;
// reads_ is built from link_, and focus_ from both, so the class must declare the three in that
// order: members are initialised in declaration order, whatever this list says.
AtspiAccessibility::AtspiAccessibility(std::shared_ptr<AtspiBus> bus)
    : link_(std::move(bus)), reads_(link_), focus_(link_, reads_)
{
}

AtspiAccessibility::~AtspiAccessibility() = default;

// Node 0 stands for the application as a whole. attribute() and elementAtPosition() branch on it,
// and perform() refuses it.
AxElement AtspiAccessibility::application(qint64 pid) const { return {backendId, pid, 0}; }

// Pid -1 marks the system-wide handle. It also has node 0, so attribute() has to test the pid
// first.
AxElement AtspiAccessibility::systemWide() const { return {backendId, -1, 0}; }

// --- Attributes ----------------------------------------------------------------------------

AxResult AtspiAccessibility::applicationAttribute(const AxElement& app, const QString& name)
{
    // Application-level answers are put together from several sources: fixed values, a property of
    // the application's root object, and its windows. Names that match nothing fall to the end,
    // where an unreachable process is told apart from an attribute that does not exist.
    int error = AxError::success;
    if (name == QLatin1String("AXRole")) {
        // Asked of the process all the same: an application that cannot be reached has no role.
        if (!link_.ref(app, &error))
            return {error, {}};
        return {AxError::success, QStringLiteral("AXApplication")};
    }
    // This is the text link_ holds on why the process is absent from accessibility. It is looked
    // up by pid without asking for a reference first, so it can be read when the other attributes
    // fail.
    if (name == QLatin1String("AXHelp")) {
        const std::optional<QString> why = link_.absentWhy(app.pid);
        return why ? AxResult{AxError::success, *why} : AxResult{AxError::noValue, {}};
    }
    if (name == QLatin1String("AXTitle")) {
        const AtspiLink::Reply r = link_.property(app, atspi::accessibleIface, QStringLiteral("Name"));
        return r.error == AxError::success && !r.args.isEmpty() ? AxResult{AxError::success, r.args.first().toString()}
                                                                : AxResult{r.error, {}};
    }
    // The root object's children are the application's windows, so one list serves both names.
    if (name == QLatin1String("AXChildren") || name == QLatin1String("AXWindows")) {
        const QList<AxElement> windows = reads_.children(app, &error);
        return error == AxError::success ? AxResult{AxError::success, windows} : AxResult{error, {}};
    }
    // The two names differ only when a dialog is in front: AXFocusedWindow gives the dialog
    // itself, AXMainWindow goes on to look for the window behind it.
    if (name == QLatin1String("AXFocusedWindow") || name == QLatin1String("AXMainWindow")) {
        std::optional<AxElement> w = focus_.focusedWindow(app, &error);
        // With one of its dialogs in front (a Find or a Go to line), the app's main window is
        // the one the dialog stands over.
        if (const std::optional<quint32> role = w ? reads_.role(*w, &error) : std::nullopt;
            name == QLatin1String("AXMainWindow") && role && atspi::isDialogRole(*role)) {
            // A failure here goes into its own variable, because the dialog already found is still
            // a usable answer and stays in w.
            int ignored = AxError::success;
            if (const std::optional<AxElement> main = focus_.mainWindow(app, &ignored, true))
                w = main;
        }
        return w ? AxResult{AxError::success, *w} : AxResult{error, {}};
    }
    if (name == QLatin1String("AXFocusedUIElement") || name == QLatin1String("AXMenuBar")) {
        // Both live in the window the application has in front.
        const std::optional<AxElement> w = focus_.focusedWindow(app, &error);
        if (!w)
            return {error, {}};
        const std::optional<AxElement> found
            = name == QLatin1String("AXMenuBar") ? focus_.menuBarIn(*w, &error) : focus_.focusedIn(*w, &error);
        return found ? AxResult{AxError::success, *found} : AxResult{error, {}};
    }
    if (name == QLatin1String("AXParent"))
        return {AxError::noValue, {}};
    // Whether the process answers at all comes before whether it has the attribute.
    int refused = AxError::success;
    if (!link_.ref(app, &refused))
        return {refused, {}};
    return {AxError::attributeUnsupported, {}};
}

// Asks the AT-SPI registry for the running applications and goes through their windows until one
// has the active state. That first active window decides the answer for both names.
AxResult AtspiAccessibility::systemWideAttribute(const AxElement& sys, const QString& name)
{
    if (name != QLatin1String("AXFocusedUIElement") && name != QLatin1String("AXFocusedApplication"))
        return {AxError::attributeUnsupported, {}};
    std::optional<QDBusConnection> c = link_.connected();
    if (!c)
        return {AxError::cannotComplete, {}};
    const QDBusMessage apps
        = c->call(QDBusMessage::createMethodCall(atspi::registryName, atspi::rootPath, atspi::accessibleIface,
                                                 QStringLiteral("GetChildren")),
                  QDBus::Block, atspi::registryTimeoutMs);
    if (apps.type() != QDBusMessage::ReplyMessage || apps.arguments().isEmpty())
        return {AxError::cannotComplete, {}};
    for (const AtspiRef& r : atspi::readRefs(apps.arguments().first())) {
        // A bus name that leads to no process id cannot become an element, so that application is
        // passed over.
        const std::optional<qint64> pid = link_.pidOf(r.bus, sys);
        if (!pid)
            continue;
        AxElement app = application(*pid);
        // application() makes a fresh handle, so the caller's timeout has to be copied for the
        // reads below and for the element returned.
        app.timeout = sys.timeout;
        int error = AxError::success;
        // The error is not tested after this call: one application that cannot be read must not
        // end the search through the others.
        for (const AxElement& w : reads_.children(app, &error)) {
            const std::optional<quint64> set = reads_.states(w, &error);
            if (!set || !atspi::has(*set, St::active))
                continue;
            if (name == QLatin1String("AXFocusedApplication"))
                return {AxError::success, app};
            // The search ends with this window even when nothing in it has the focus, and the
            // result then carries whatever error focusedIn() left.
            const std::optional<AxElement> f = focus_.focusedIn(w, &error);
            return f ? AxResult{AxError::success, *f} : AxResult{error, {}};
        }
    }
    return {AxError::noValue, {}};
}

// Entry point for single reads; snapshot() and walkedChildren() come through here too. The handle
// checks go from the widest to the narrowest: foreign or null handles, then system-wide, then
// application, then a real node.
AxResult AtspiAccessibility::attribute(const AxElement& e, const QString& name)
{
    if (e.isNull() || e.backend != backendId)
        return {AxError::invalidElement, {}};
    if (e.pid == -1)
        return systemWideAttribute(e, name);
    if (e.node == 0)
        return applicationAttribute(e, name);
    int error = AxError::success;
    if (name == QLatin1String("AXRole"))
        return reads_.roleAttribute(e);
    if (name == QLatin1String("AXSubrole")) {
        const std::optional<quint32> r = reads_.role(e, &error);
        if (!r)
            return {error, {}};
        const std::optional<QString> sub = atspi::subroleName(*r);
        // A role that was read but has no subrole name makes the attribute unsupported, whereas a
        // role that could not be read returns its own error above.
        return sub ? AxResult{AxError::success, *sub} : AxResult{AxError::attributeUnsupported, {}};
    }
    if (name == QLatin1String("AXTitle") || name == QLatin1String("AXDescription")
        || name == QLatin1String("AXIdentifier")) {
        const QString prop = name == QLatin1String("AXTitle")         ? QStringLiteral("Name")
                             : name == QLatin1String("AXDescription") ? QStringLiteral("Description")
                                                                      : QStringLiteral("AccessibleId");
        const AtspiLink::Reply r = link_.property(e, atspi::accessibleIface, prop);
        if (r.error != AxError::success || r.args.isEmpty())
            return {r.error, {}};
        const QString s = r.args.first().toString();
        // An empty identifier counts as no value, while an empty title or description is returned
        // as a successful empty string.
        if (s.isEmpty() && name == QLatin1String("AXIdentifier"))
            return {AxError::noValue, {}};
        return {AxError::success, s};
    }
    if (name == QLatin1String("AXValue"))
        return reads_.valueAttribute(e);
    if (name == QLatin1String("AXPlaceholderValue")) {
        const AtspiLink::Reply r = link_.call(e, atspi::accessibleIface, QStringLiteral("GetAttributes"));
        if (r.error != AxError::success || r.args.isEmpty())
            return {r.error, {}};
        // The toolkit's free-form attributes arrive as a string-to-string map. An empty entry is
        // skipped, so the second key still gets its chance when the first is present but blank.
        const QMap<QString, QString> attrs = qdbus_cast<QMap<QString, QString>>(r.args.first());
        // GTK's and Qt's spelling, then Chromium's.
        for (const char* key : {"placeholder-text", "placeholder"})
            if (const auto it = attrs.constFind(QLatin1String(key)); it != attrs.constEnd() && !it.value().isEmpty())
                return {AxError::success, it.value()};
        return {AxError::noValue, {}};
    }
    if (name == QLatin1String("AXParent")) {
        const std::optional<AxElement> p = reads_.parent(e, &error);
        // No parent and no error means the element has none, which becomes noValue; a real failure
        // keeps its own code.
        return p ? AxResult{AxError::success, *p} : AxResult{error == AxError::success ? AxError::noValue : error, {}};
    }
    if (name == QLatin1String("AXChildren")) {
        const QList<AxElement> kids = reads_.children(e, &error);
        return error == AxError::success ? AxResult{AxError::success, kids} : AxResult{error, {}};
    }
    if (name == QLatin1String("AXPosition") || name == QLatin1String("AXSize"))
        return reads_.positionOrSize(e, name == QLatin1String("AXPosition"));
    if (name == QLatin1String("AXFocused"))
        return reads_.stateAttribute(e, St::focused);
    if (name == QLatin1String("AXEnabled"))
        return reads_.stateAttribute(e, St::enabled);
    if (name == QLatin1String("AXEditable"))
        return reads_.stateAttribute(e, St::editable);
    if (name == QLatin1String("AXShowing")) {
        // Shown on the screen: mapped and visible, as far as the toolkit knows (GTK 4 leaves
        // showing to its windows).
        const std::optional<quint64> set = reads_.states(e, &error);
        if (!set)
            return {error, {}};
        return {AxError::success, reads_.shows(e, *set) && atspi::has(*set, St::visible)};
    }
    if (name == QLatin1String("AXMinimized"))
        return reads_.stateAttribute(e, St::iconified);
    if (name == QLatin1String("AXMain"))
        return reads_.stateAttribute(e, St::active);
    if (name == QLatin1String("AXMenuItemCmdChar") || name == QLatin1String("AXMenuItemCmdModifiers")
        || name == QLatin1String("AXMenuItemCmdGlyph"))
        return reads_.keyAttribute(e, name);
    if (name == QLatin1String("AXDocument")) {
        const AtspiLink::Reply r = link_.call(e, QStringLiteral("org.a11y.atspi.Document"),
                                              QStringLiteral("GetAttributeValue"), {QStringLiteral("DocURL")});
        if (r.error != AxError::success || r.args.isEmpty())
            return {r.error, {}};
        const QString url = r.args.first().toString();
        return url.isEmpty() ? AxResult{AxError::noValue, {}} : AxResult{AxError::success, url};
    }
    if (name == QLatin1String("AXWindow")) {
        // The window an element is in: up through its parents to a window role.
        std::optional<AxElement> at = e;
        // The walk starts at the element itself, so a window is its own answer. The limit of 64
        // steps keeps a parent chain that loops back on itself from running for ever.
        for (int up = 0; at && up < 64; ++up) {
            const std::optional<quint32> r = reads_.role(*at, &error);
            if (r && atspi::isWindowRole(*r))
                return {AxError::success, *at};
            at = reads_.parent(*at, &error);
        }
        return {AxError::noValue, {}};
    }
    // For an unknown name the element is resolved first, so a vanished element reports that rather
    // than an unsupported attribute.
    if (!link_.ref(e, &error))
        return {error, {}};
    return {AxError::attributeUnsupported, {}};
}

// --- Changes and actions -------------------------------------------------------------------

int AtspiAccessibility::resize(const AxElement& e, double width, double height)
{
    // Sizes come in the caller's units and are scaled to whole pixels: with a scale of 1.25, a
    // width of 333 becomes 416.25 and is sent as 416. The same w and h serve both the toolkit call
    // and the window manager request.
    const AtspiScreenSpace space = AtspiScreenSpace::now();
    const int w = int(std::lround(width * space.scale)), h = int(std::lround(height * space.scale));
    const AtspiLink::Reply set = link_.call(e, atspi::componentIface, QStringLiteral("SetSize"), {w, h});
    if (set.error == AxError::success && !set.args.isEmpty() && set.args.first().toBool())
        return AxError::success;
    // Two outcomes go on to the window manager: a toolkit without this call, and one that answers
    // false. Other errors end here.
    if (set.error != AxError::success && set.error != AxError::attributeUnsupported)
        return set.error;
    // Qt and others refuse to size their windows this way: the window manager is asked instead.
    int error = AxError::success;
    const std::optional<quint32> r = reads_.role(e, &error);
    // Window managers size top-level windows, so a button or a panel stops here as unsupported. A
    // role that could not be read returns the read's error instead.
    if (!r || !atspi::isWindowRole(*r))
        return r ? AxError::attributeUnsupported : error;
    const std::optional<QList<int>> at = reads_.extents(e, &error);
    X11Connection* x = X11Connection::shared();
    if (!at || !x)
        return at ? AxError::cannotComplete : error;
    xcb_connection_t* c = x->xcb();
    const QRect want((*at)[0], (*at)[1], (*at)[2], (*at)[3]);
    // An accessible window carries no X11 id, so the match is made by process and then by
    // closeness: the sum of the differences in x, y, width and height. Wanting 800x600 at
    // (100,100), a window of that size at (102,130) scores 32 and beats a 400x300 one at
    // (100,100), which scores 700. On a tie the earlier window stays.
    quint32 best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (quint32 win : x->windows(x->root(), "_NET_CLIENT_LIST")) {
        if (x->pidOf(win) != e.pid)
            continue;
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
        // A window's own geometry is relative to its parent, which is often the window manager's
        // frame, so the position is translated to the root before comparing; only width and height
        // come from the geometry.
        auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, x->root(), 0, 0), nullptr);
        if (g && t) {
            const int d = std::abs(t->dst_x - want.x()) + std::abs(t->dst_y - want.y())
                          + std::abs(g->width - want.width()) + std::abs(g->height - want.height());
            if (d < bestDistance) {
                bestDistance = d;
                best = win;
            }
        }
        // xcb replies belong to the caller and are released with free(), which accepts null, so
        // both are released even when the window vanished between the two requests.
        std::free(g);
        std::free(t);
    }
    x->afterReply();
    if (!best)
        return AxError::cannotComplete;
    // Static gravity: the corner given is the client's own, which stays where it is (a window
    // manager that places by the frame moved it by the decorations when it was left out).
    const quint32 flags = 10u | (0xFu << 8) | (2u << 12);
    // The flags come to 0x2F0A: gravity in the low byte, four bits saying that x, y, width and
    // height are all given, and the source of the request above them. The position sent is the one
    // just read, so only the size should change.
    x->sendClientMessage(best, "_NET_MOVERESIZE_WINDOW",
                         {flags, quint32(want.x()), quint32(want.y()), quint32(w), quint32(h)});
    x->flush();
    // Success here means that the request was sent. The window manager handles it later and may
    // choose another size.
    return AxError::success;
}

// Outside a Wayland session the answer is yes for every process. Inside one, it is yes only for a
// process that owns a window in the X client list, which means that it runs through the X server
// there.
bool AtspiAccessibility::placesOnScreen(qint64 pid) const
{
    if (!waylandSession())
        return true;
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST"))
        if (x->pidOf(w) == pid)
            return true;
    return false;
}

// Checks that the element can be edited, inserts the text, confirms that it arrived, and only then
// removes the old selection and sets the caret. That order matters: every early return before the
// deletion leaves the selected text in place.
int AtspiAccessibility::insertAtCaret(const AxElement& e, const QString& text)
{
    // Only a box that says it is editable: a read-only view takes the call and keeps nothing.
    int error = AxError::success;
    const std::optional<quint64> set = reads_.states(e, &error);
    if (!set)
        return error;
    if (!atspi::has(*set, St::editable))
        return AxError::attributeUnsupported;
    // The editable state alone is not enough, since the calls below need the EditableText
    // interface, so the element's own list of interfaces is asked as well.
    const AtspiLink::Reply ifaces = link_.call(e, atspi::accessibleIface, QStringLiteral("GetInterfaces"));
    if (ifaces.error != AxError::success)
        return ifaces.error;
    if (ifaces.args.isEmpty() || !ifaces.args.first().toStringList().contains(atspi::editableTextIface))
        return AxError::attributeUnsupported;
    const AtspiLink::Reply count = link_.property(e, atspi::textIface, QStringLiteral("CharacterCount"));
    const AtspiLink::Reply caret = link_.property(e, atspi::textIface, QStringLiteral("CaretOffset"));
    if (count.error != AxError::success || caret.error != AxError::success || count.args.isEmpty()
        || caret.args.isEmpty())
        return count.error != AxError::success ? count.error : caret.error;
    const int before = count.args.first().toInt();
    // A caret reported outside the text, such as -1, is pulled into the range 0 to the character
    // count, so the insertion gets a valid offset.
    int at = std::clamp(caret.args.first().toInt(), 0, before);
    // A selection is replaced, as a paste replaces it: the text goes in after it, then the
    // selection goes, so a refused insertion loses nothing.
    int from = at;
    const AtspiLink::Reply selections = link_.call(e, atspi::textIface, QStringLiteral("GetNSelections"));
    if (selections.error == AxError::success && !selections.args.isEmpty() && selections.args.first().toInt() > 0) {
        const AtspiLink::Reply range = link_.call(e, atspi::textIface, QStringLiteral("GetSelection"), {0});
        if (range.error == AxError::success && range.args.size() >= 2) {
            const int start = range.args.at(0).toInt(), end = range.args.at(1).toInt();
            // Only a non-empty range inside the text is taken as a selection; anything else leaves
            // from equal to at, a plain insertion at the caret. With "hello world" and 6 to 11
            // selected, inserting "there" at 11 gives "hello worldthere"; deleting 6 to 11 leaves
            // "hello there".
            if (0 <= start && start < end && end <= before) {
                from = start;
                at = end;
            }
        }
    }
    // The length is the toolkit's: ATK (GTK, Chromium) counts UTF-8 bytes, Qt counts UTF-16
    // units; offsets are characters for ATK and UTF-16 units for Qt.
    const bool qt = reads_.toolkit(e) == QLatin1String("Qt");
    // The two numbers part ways outside ASCII. One emoji beyond the basic plane is 4 UTF-8 bytes,
    // 2 UTF-16 units and 1 character: Qt gets length 2 and moves the caret by 2, the others get
    // length 4 and move it by 1.
    const int length = qt ? int(text.size()) : int(text.toUtf8().size());
    const int characters = qt ? int(text.size()) : int(text.toUcs4().size());
    const AtspiLink::Reply insert
        = link_.call(e, atspi::editableTextIface, QStringLiteral("InsertText"), {at, text, length});
    if (insert.error != AxError::success)
        return insert.error;
    // The count is compared before anything is deleted, because a shorter selection replaced
    // afterwards would hide the growth. An empty text cannot lengthen the box, so it ends as a
    // failure with the selection kept.
    const AtspiLink::Reply after = link_.property(e, atspi::textIface, QStringLiteral("CharacterCount"));
    // Some toolkits answer true whatever they did: only a longer text shows the words went in.
    if (after.error != AxError::success || after.args.isEmpty() || after.args.first().toInt() <= before)
        return AxError::failure;
    if (from < at)
        link_.call(e, atspi::editableTextIface, QStringLiteral("DeleteText"), {from, at});
    // The deletion moved the new text back to from, so the caret belongs at from plus the inserted
    // length, not at the old insertion point. In the "there" example that is 6 + 5 = 11.
    link_.call(e, atspi::textIface, QStringLiteral("SetCaretOffset"), {from + characters});
    return AxError::success;
}

// Each name accepts one value type, and another type is illegalArgument before any call is made.
// The system-wide handle is refused here, as its pid is -1.
int AtspiAccessibility::setAttribute(const AxElement& e, const QString& name, const AxValue& value)
{
    if (e.isNull() || e.backend != backendId || e.pid <= 0)
        return AxError::invalidElement;
    if (name == QLatin1String("AXFocused")) {
        const bool* on = std::get_if<bool>(&value);
        if (!on)
            return AxError::illegalArgument;
        // Focus can be taken but not given up: AT-SPI has a call to grab it and none to drop it.
        if (!*on)
            return AxError::attributeUnsupported;
        const AtspiLink::Reply r = link_.call(e, atspi::componentIface, QStringLiteral("GrabFocus"));
        if (r.error != AxError::success)
            return r.error;
        // There are two levels of answer: the call may fail, or it may go through and report
        // false. The second becomes a plain failure.
        return !r.args.isEmpty() && r.args.first().toBool() ? AxError::success : AxError::failure;
    }
    if (name == QLatin1String("AXSize")) {
        const AxSize* s = std::get_if<AxSize>(&value);
        if (!s)
            return AxError::illegalArgument;
        return resize(e, s->width, s->height);
    }
    if (name == QLatin1String("AXSelectedText")) {
        const QString* s = std::get_if<QString>(&value);
        if (!s)
            return AxError::illegalArgument;
        return insertAtCaret(e, *s);
    }
    // This replaces the whole contents, unlike AXSelectedText, which works at the caret. Only text
    // is accepted, so a number for a slider is an illegal argument.
    if (name == QLatin1String("AXValue")) {
        const QString* s = std::get_if<QString>(&value);
        if (!s)
            return AxError::illegalArgument;
        const AtspiLink::Reply r
            = link_.call(e, QStringLiteral("org.a11y.atspi.EditableText"), QStringLiteral("SetTextContents"), {*s});
        if (r.error != AxError::success)
            return r.error;
        return !r.args.isEmpty() && r.args.first().toBool() ? AxError::success : AxError::failure;
    }
    int error = AxError::success;
    if (!link_.ref(e, &error))
        return error;
    return AxError::attributeUnsupported;
}

// Maps the AX action to a list of likely toolkit action names, finds one in the element's own
// list, and runs it by its index.
int AtspiAccessibility::perform(const AxElement& e, const QString& action)
{
    if (e.isNull() || e.backend != backendId || e.pid <= 0 || e.node == 0)
        return e.node == 0 && e.backend == backendId ? AxError::actionUnsupported : AxError::invalidElement;
    QStringList wanted;
    if (action == QLatin1String("AXPress") || action == QLatin1String("AXPick") || action == QLatin1String("AXConfirm"))
        wanted = {QStringLiteral("press"), QStringLiteral("click"), QStringLiteral("activate"), QStringLiteral("jump"),
                  QStringLiteral("toggle")};
    else if (action == QLatin1String("AXShowMenu"))
        wanted = {QStringLiteral("showmenu"), QStringLiteral("show menu"), QStringLiteral("menu")};
    else
        return AxError::actionUnsupported;
    const AtspiLink::Reply list = link_.call(e, atspi::actionIface, QStringLiteral("GetActions"));
    // An element without the Action interface reports an unsupported attribute, which is
    // translated so that callers see an unsupported action.
    if (list.error != AxError::success)
        return list.error == AxError::attributeUnsupported ? AxError::actionUnsupported : list.error;
    QStringList names;
    if (!list.args.isEmpty()) {
        const QDBusArgument arg = atspi::dbusArgument(list.args.first());
        arg.beginArray();
        while (!arg.atEnd()) {
            QString n, description, keys;
            arg.beginStructure();
            arg >> n >> description >> keys;
            arg.endStructure();
            // Every entry is added, even one with an empty name, because the position in this list
            // is the index DoAction expects. Lower case lets "Click" match "click".
            names << n.toLower();
        }
        arg.endArray();
    }
    // The order of wanted decides, not that of the application: with the actions "click" and
    // "press", the outer loop tries "press" first and picks index 1.
    int index = -1;
    for (const QString& w : std::as_const(wanted))
        if ((index = int(names.indexOf(w))) >= 0)
            break;
    // An element with actions but none of those names presses with its first, unless that only
    // moves the focus (Qt's text fields).
    if (index < 0 && !names.isEmpty() && action != QLatin1String("AXShowMenu")
        && names.first() != QLatin1String("setfocus"))
        index = 0;
    if (index < 0)
        return AxError::actionUnsupported;
    const AtspiLink::Reply done = link_.call(e, atspi::actionIface, QStringLiteral("DoAction"), {index});
    if (done.error != AxError::success)
        return done.error;
    return !done.args.isEmpty() && done.args.first().toBool() ? AxError::success : AxError::failure;
}

// Finds the deepest element under a point in two steps: first the window, taken in a front-to-back
// guess, then the way down inside it. Any handle other than the application's is searched as the
// only starting box.
AxResult AtspiAccessibility::elementAtPosition(const AxElement& app, AxPoint point)
{
    if (app.isNull() || app.backend != backendId || app.pid <= 0)
        return {AxError::invalidElement, {}};
    // Single precision, as the platform takes the point.
    const AxPoint p{double(float(point.x)), double(float(point.y))};
    const QPoint at = AtspiScreenSpace::now().toRoot(p);
    int error = AxError::success;
    QList<AxElement> windows;
    if (app.node == 0) {
        const QList<AxElement> all = reads_.children(app, &error);
        if (error != AxError::success)
            return {error, {}};
        // The active window first: it is on top of the application's others; with none active,
        // the one the user used last, which is.
        bool active = false;
        // Windows that are hidden or iconified are left out, since they can still report a box
        // that contains the point.
        for (const AxElement& w : all) {
            const std::optional<quint64> set = reads_.states(w, &error);
            if (!set || !atspi::has(*set, St::showing) || atspi::has(*set, St::iconified))
                continue;
            active = active || atspi::has(*set, St::active);
            if (atspi::has(*set, St::active))
                windows.prepend(w);
            else
                windows.append(w);
        }
        // The last used window is asked for only when no candidate is active and there is more
        // than one to order. If it is not among the candidates, removeOne() returns false and the
        // order stays as it was.
        int mainError = AxError::success;
        if (const std::optional<AxElement> main
            = !active && windows.size() > 1 ? focus_.mainWindow(app, &mainError) : std::nullopt;
            main && windows.removeOne(*main))
            windows.prepend(*main);
    } else {
        windows = {app};
    }
    for (const AxElement& w : std::as_const(windows)) {
        const std::optional<QList<int>> box = reads_.extents(w, &error);
        // The first box that contains the point wins, so the order built above settles which of
        // two overlapping windows is searched.
        if (!box || !QRect((*box)[0], (*box)[1], (*box)[2], (*box)[3]).contains(at))
            continue;
        // GTK 4 takes the point in its window's frame.
        QPoint asked = at;
        // Only the point sent to the toolkit is shifted; at stays in root coordinates for the box
        // tests. A point of (500,300) in a window whose origin is (400,200) is asked as (100,100).
        if (link_.marksNoShowing(w.pid)) {
            const std::optional<QPoint> origin = reads_.windowOrigin(w, &error);
            if (!origin)
                break;
            asked -= *origin;
        }
        // Qt answers with the first child under the point where it paints its later children
        // over the earlier ones, so where its widgets overlap (a writing page laid over the
        // window's panels) its answer is one underneath: for Qt the children are looked at here.
        if (reads_.toolkit(w) == QLatin1String("Qt")) {
            int visits = 0;
            // A null result means that no child claimed the point, so the window itself is the
            // answer.
            const AxElement top = topmostQtAt(w, at, 0, &visits, &error);
            return {AxError::success, top.isNull() ? w : top};
        }
        AxElement deepest = w;
        // A toolkit may answer with a direct child rather than the deepest element, so each answer
        // is asked again until it names itself, names nothing or fails. A failure part way keeps
        // the element reached so far, and the limit of 32 stops answers that go round in a circle.
        for (int down = 0; down < 32; ++down) {
            const AtspiLink::Reply hit
                = link_.call(deepest, atspi::componentIface, QStringLiteral("GetAccessibleAtPoint"),
                             {asked.x(), asked.y(), QVariant::fromValue(atspi::screenCoordinates)});
            if (hit.error != AxError::success || hit.args.isEmpty())
                break;
            const std::optional<AtspiRef> r = atspi::readRef(hit.args.first());
            const AxElement next = r ? link_.elementOf(*r, deepest) : AxElement{};
            if (next.isNull() || next == deepest)
                break;
            deepest = next;
        }
        return {AxError::success, deepest};
    }
    // No window held the point, or the window's origin could not be read. A call that could not
    // complete is reported as such, so the caller does not take it for empty screen.
    return {error == AxError::cannotComplete ? error : AxError::noValue, {}};
}

// Searches depth first and from the last child to the first, which is the reverse of the painting
// order, so the first match is the one on top. Returns a null element when nothing below e claims
// the point.
AxElement AtspiAccessibility::topmostQtAt(const AxElement& e, QPoint at, int depth, int* visits, int* error)
{
    // The depth limit holds for one branch, while visits is shared through the pointer by the
    // whole search. The cap of 512 therefore bounds the total number of children examined, and
    // with it the calls made on a crowded window.
    static constexpr int deepest = 32, mostVisits = 512;
    if (depth >= deepest)
        return {};
    const QList<AxElement> children = reads_.children(e, error);
    for (auto c = children.crbegin(); c != children.crend() && *visits < mostVisits; ++c) {
        ++*visits;
        // The box is read before the state and role, so children away from the point cost one kind
        // of read. Their descendants are not searched either, even if those reach outside the box.
        const std::optional<QList<int>> box = reads_.extents(*c, error);
        if (!box || !QRect((*box)[0], (*box)[1], (*box)[2], (*box)[3]).contains(at))
            continue;
        // A hidden widget can keep the place it had.
        if (const std::optional<quint64> set = reads_.states(*c, error); !set || !atspi::has(*set, St::showing))
            continue;
        // The search goes inside before judging the child itself, so a container is passed over
        // only after its descendants have had their chance.
        if (const AxElement inside = topmostQtAt(*c, at, depth + 1, visits, error); !inside.isNull())
            return inside;
        // A plain container with nothing of its own under the point lets what lies under it show
        // (a page's frame over the toolbar beside it).
        if (const std::optional<quint32> role = reads_.role(*c, error); !role || !atspi::isContainerRole(*role))
            return *c;
    }
    return {};
}

// --- Bulk reads ----------------------------------------------------------------------------

void AtspiAccessibility::together(const QList<std::function<void()>>& reads) { link_.together(reads); }

// Reads the children for snapshot() without pulling in a very long list whole. Short lists come
// through attribute(); above longList only the children that are showing and visible are asked
// for, at most as many as the limit given. The limit does not apply to the plain list, which
// snapshot() cuts itself.
AxResult AtspiAccessibility::walkedChildren(const AxElement& e, int most, bool countFirst)
{
    const QString childrenName = QStringLiteral("AXChildren");
    if (e.node == 0 || e.pid <= 0)
        return attribute(e, childrenName);
    std::optional<AxResult> all;
    if (countFirst) {
        const AtspiLink::Reply count = link_.property(e, atspi::accessibleIface, QStringLiteral("ChildCount"));
        // An unanswered call is handed back before its arguments are looked at. Otherwise it would
        // pass for a failed count below, and the full list would be requested for nothing.
        if (count.error == AtspiLink::unanswered)
            return {count.error, {}};
        // A count of zero settles the matter without another call.
        if (count.error == AxError::success && !count.args.isEmpty() && count.args.first().toInt() == 0)
            return {AxError::success, QList<AxElement>{}};
        if (count.error != AxError::success || count.args.isEmpty() || count.args.first().toInt() <= longList)
            return attribute(e, childrenName);
    } else {
        all = attribute(e, childrenName);
        const auto* list = all->get<QList<AxElement>>();
        // Errors and unanswered reads hold no list, so they return here as well, unchanged.
        if (!list || list->size() <= longList)
            return *all;
    }
    // Showing and visible, both.
    constexpr uint canonicalOrder = 1;
    // State numbers are bit positions, so each one is turned into a single bit of a 64-bit set and
    // the two are joined in one rule.
    const AtspiLink::Reply shown
        = link_.call(e, atspi::collectionIface, QStringLiteral("GetMatches"),
                     {QVariant::fromValue(atspi::statesRule((quint64(1) << St::showing) | (quint64(1) << St::visible))),
                      canonicalOrder, most, false});
    if (shown.error == AtspiLink::unanswered)
        return {shown.error, {}};
    if (shown.error == AxError::success && !shown.args.isEmpty()) {
        QList<AxElement> out;
        for (const AtspiRef& c : atspi::readRefs(shown.args.first()))
            if (const AxElement child = link_.elementOf(c, e); !child.isNull())
                out << child;
        return {AxError::success, out};
    }
    // An app without the collection (Qt) has them all listed.
    if (shown.error != AxError::attributeUnsupported)
        return {shown.error, {}};
    // When the full list was fetched first it is still in hand and is returned as it is; after a
    // count, it has to be asked for now.
    return all ? *all : attribute(e, childrenName);
}

// Walks the tree breadth first, with nodes serving as both the result and the queue. Parents
// therefore stand before their children and are named by index: a root with children A and B gives
// indices 0, 1 and 2, and A's first child is 3 with parent 1 and depth 2.
QList<AxNode> AtspiAccessibility::snapshot(const AxElement& root, const QStringList& attributes, int maxNodes,
                                           const AxDescend& descend)
{
    QList<AxNode> nodes;
    if (root.isNull() || maxNodes <= 0)
        return nodes;
    // One batch serves every level, so replies fetched early in one phase are there for the next.
    AtspiLink::Batch batch;
    batch.owner = &link_;
    const QString childrenName = QStringLiteral("AXChildren");
    // The reservation is capped so that a huge maxNodes does not claim memory before any node is
    // known.
    nodes.reserve(std::min(maxNodes, 10000));
    nodes.append({root, -1, 0, {}});
    // Sends the calls that the reads wait for together, round after round, until each read has
    // its answer; after so many rounds, one call at a time. The reads are the single reads
    // themselves, so they answer alike.
    const auto inRounds
        = [&](const std::function<bool(bool last)>& readAll) { link_.inRounds(batch, bulkRounds, readAll); };
    // A level of the tree at a time: every node's attributes, then the children of the nodes
    // gone on into. Most apps list a node's children as fast as they answer anything, so they
    // are asked for with the attributes, in the same round; Chromium takes longer for each
    // child the further along the list it is, so its children are asked for only once the
    // count says the list is short. Which toolkit it is comes with the root's attributes.
    bool childrenAlong = false;
    for (qsizetype level = 0; level < nodes.size();) {
        // The range from level to end is one tree level. The end is fixed now, because the
        // children appended below belong to the next pass.
        const qsizetype end = nodes.size();
        // Once the list is full its last level still has its attributes read, but no children are
        // asked for and descend is not called.
        const bool growing = nodes.size() < maxNodes;
        QList<QList<std::optional<AxResult>>> values(end - level);
        QList<std::optional<AxResult>> children(end - level);
        for (auto& v : values)
            v.resize(attributes.size());
        // This may run several times for one level. Answers already held are skipped, and the
        // return value says whether another round is needed; on the last run the reads are made
        // directly, so every slot ends up filled.
        inRounds([&](bool last) {
            bool waiting = false;
            for (qsizetype i = level; i < end; ++i) {
                const AxElement element = nodes[i].element;
                for (qsizetype a = 0; a < attributes.size(); ++a) {
                    std::optional<AxResult>& v = values[i - level][a];
                    if (v)
                        continue;
                    v = last ? attribute(element, attributes[a])
                             : link_.batched(batch, [&] { return attribute(element, attributes[a]); });
                    waiting = waiting || !v;
                }
                // The children, or how many there are, come along for the children's read below.
                if (growing && !last && childrenAlong)
                    link_.batched(batch, [&] { return attribute(element, childrenName); });
                else if (growing && !last && element.node != 0)
                    link_.batched(batch, [&] {
                        // The result is dropped, and waiting is left alone: the call is made here
                        // so that its reply can arrive with the attributes, and walkedChildren()
                        // asks for the same count later.
                        return link_.property(element, atspi::accessibleIface, QStringLiteral("ChildCount"));
                    });
                if (level == 0 && !last)
                    link_.batched(batch, [&] { return reads_.toolkit(element); });
            }
            return waiting;
        });
        if (level == 0) {
            // If the toolkit's name has not arrived, or is empty, childrenAlong stays false, and
            // the children are counted before they are listed, the cautious way for an unknown
            // application.
            const std::optional<QString> kit = link_.batched(batch, [&] { return reads_.toolkit(root); });
            childrenAlong = kit && !kit->isEmpty() && *kit != QLatin1String("Chromium");
        }
        QList<bool> into(end - level, false);
        for (qsizetype i = level; i < end; ++i) {
            AxNode& node = nodes[i];
            node.values.reserve(attributes.size());
            for (const std::optional<AxResult>& v : std::as_const(values[i - level]))
                node.values.append(*v);
            // descend sees a node once all its values are in place, since it may decide by them.
            // Without a descend function every node is gone into while there is room.
            into[i - level] = growing && (!descend || descend(node));
        }
        inRounds([&](bool last) {
            bool waiting = false;
            for (qsizetype i = level; i < end; ++i) {
                std::optional<AxResult>& kids = children[i - level];
                // Nodes that are not gone into keep an empty slot here, which the loop that
                // appends children skips.
                if (!into[i - level] || kids)
                    continue;
                const AxElement element = nodes[i].element;
                kids = last ? walkedChildren(element, maxNodes, !childrenAlong)
                            : link_.batched(batch, [&] { return walkedChildren(element, maxNodes, !childrenAlong); });
                waiting = waiting || !kids;
            }
            return waiting;
        });
        for (qsizetype i = level; i < end; ++i) {
            if (nodes.size() >= maxNodes || !into[i - level])
                continue;
            // A failed children read gives no list, so the node simply stays without children and
            // the walk goes on with its neighbours.
            const auto* list = children[i - level] ? children[i - level]->get<QList<AxElement>>() : nullptr;
            if (!list)
                continue;
            // The depth is copied and the parent is stored as an index, because appending can move
            // the list's storage and would leave a reference to the parent dangling.
            const int depth = nodes[i].depth + 1;
            for (const AxElement& c : *list) {
                if (nodes.size() >= maxNodes)
                    break;
                nodes.append({c, int(i), depth, {}});
            }
        }
        // The next pass covers just the nodes appended in this one. If there were none, level
        // equals the list's size and the walk ends.
        level = end;
    }
    return nodes;
}

} // namespace platform::lnx
