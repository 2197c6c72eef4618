/*
 * Answers questions about one accessibility element by asking its application over the bus and
 * turning the replies into AX values. The lower reads return an optional and report through
 * *error; the attribute methods sit on top of them and pack value or error into an AxResult. Role
 * numbers and key strings are translated by atspi_mapping, while a place goes from the raw box
 * through the window's origin, where the toolkit needs one, to the screen space. The window found
 * for an element is remembered in windowNodes_ under lock_, so later places in the same window
 * skip the climb through the parents.
 */
#include "platform/linux/atspi/atspi_reads.h"

#include "platform/linux/atspi/atspi_link.h"
#include "platform/linux/atspi/atspi_mapping.h"
#include "platform/linux/atspi/atspi_screen_space.h"
#include "platform/linux/atspi/atspi_values.h"
#include "platform/linux/x11/x11_connection.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QMap>
#include <QMutexLocker>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform::lnx {

namespace St = atspi::State;

AtspiReads::AtspiReads(AtspiLink& link) : link_(link) {}

std::optional<quint32> AtspiReads::role(const AxElement& e, int* error)
{
    const AtspiLink::Reply r = link_.call(e, atspi::accessibleIface, QStringLiteral("GetRole"));
    *error = r.error;
    // A reply without arguments also gives nullopt, yet *error then stays success, so callers have
    // to test the optional and not the error.
    if (r.error != AxError::success || r.args.isEmpty())
        return std::nullopt;
    return r.args.first().toUInt();
}

std::optional<quint64> AtspiReads::states(const AxElement& e, int* error)
{
    const AtspiLink::Reply r = link_.call(e, atspi::accessibleIface, QStringLiteral("GetState"));
    *error = r.error;
    if (r.error != AxError::success || r.args.isEmpty())
        return std::nullopt;
    // The first word holds bits 0 to 31 and the second bits 32 to 63, so showing (25) is found in
    // words[0]. A word that is absent counts as all bits clear.
    const QList<uint> words = qdbus_cast<QList<uint>>(r.args.first());
    quint64 set = 0;
    if (!words.isEmpty())
        set |= words[0];
    // The cast has to come before the shift, because shifting a 32-bit value by 32 is undefined.
    if (words.size() > 1)
        set |= quint64(words[1]) << 32;
    return set;
}

QList<AxElement> AtspiReads::children(const AxElement& e, int* error)
{
    QList<AxElement> out;
    const AtspiLink::Reply r = link_.call(e, atspi::accessibleIface, QStringLiteral("GetChildren"));
    *error = r.error;
    if (r.error != AxError::success || r.args.isEmpty())
        return out;
    for (const AtspiRef& c : atspi::readRefs(r.args.first())) {
        const AxElement child = link_.elementOf(c, e);
        // References that resolve to no element are dropped, so a position in this list can differ
        // from the child's index in the application.
        if (!child.isNull())
            out << child;
    }
    return out;
}

std::optional<AxElement> AtspiReads::parent(const AxElement& e, int* error)
{
    const AtspiLink::Reply r = link_.property(e, atspi::accessibleIface, QStringLiteral("Parent"));
    *error = r.error;
    if (r.error != AxError::success || r.args.isEmpty())
        return std::nullopt;
    const std::optional<AtspiRef> p = atspi::readRef(r.args.first());
    // Having no parent is not a failure: the result is nullopt with *error still success, and
    // windowOrigin relies on that difference.
    if (!p || p->path == atspi::nullPath)
        return std::nullopt;
    // The application's own parent is the registry's desktop, which is no element of ours.
    if (p->path == atspi::rootPath && link_.knownBus(e.pid) != p->bus)
        return std::nullopt;
    const AxElement out = link_.elementOf(*p, e);
    return out.isNull() ? std::nullopt : std::optional(out);
}

std::optional<QList<int>> AtspiReads::extents(const AxElement& e, int* error)
{
    std::optional<QList<int>> box = frameExtents(e, error);
    if (!box || !link_.marksNoShowing(e.pid))
        return box;
    // GTK 4 gives every place in its window's frame: the window's place on the root is added.
    const std::optional<QPoint> origin = windowOrigin(e, error);
    // Without an origin the box would be relative to the window and point at the wrong spot on the
    // screen, so none is given. With one, a widget at 12,40 and an origin of 300,200 gives
    // 312,240; width and height stay as they are.
    if (!origin)
        return std::nullopt;
    (*box)[0] += origin->x();
    (*box)[1] += origin->y();
    return box;
}

std::optional<QPoint> AtspiReads::windowOrigin(const AxElement& e, int* error)
{
    const std::optional<AxElement> window = windowElementOf(e, 0, error);
    // An element whose parents end without a window gets a zero offset, so its box is used as it
    // was reported. Any error other than noValue means the climb itself failed, and the place is
    // unknown.
    if (!window)
        return *error == AxError::success || *error == AxError::noValue ? std::optional(QPoint()) : std::nullopt;
    const AtspiLink::Reply name = link_.property(*window, atspi::accessibleIface, QStringLiteral("Name"));
    if (name.error != AxError::success) {
        *error = name.error;
        return std::nullopt;
    }
    const std::optional<QList<int>> frame = frameExtents(*window, error);
    X11Connection* x = X11Connection::shared();
    if (!frame || !x)
        return frame ? std::optional(QPoint()) : std::nullopt;
    const QString title = name.args.isEmpty() ? QString() : name.args.first().toString();
    // Of the process's X windows the one of the window's title, the nearest in size; its content
    // starts inside the shadow the toolkit draws around it (_GTK_FRAME_EXTENTS).
    xcb_connection_t* c = x->xcb();
    std::optional<QPoint> best;
    int bestDistance = std::numeric_limits<int>::max();
    for (quint32 win : x->windows(x->root(), "_NET_CLIENT_LIST")) {
        if (x->pidOf(win) != e.pid)
            continue;
        // The four numbers are left, right, top, bottom. A window without the property counts as
        // having no shadow.
        const QList<quint32> shadow = x->cardinals(win, "_GTK_FRAME_EXTENTS");
        const int left = shadow.size() == 4 ? int(shadow[0]) : 0, right = shadow.size() == 4 ? int(shadow[1]) : 0;
        const int top = shadow.size() == 4 ? int(shadow[2]) : 0, bottom = shadow.size() == 4 ? int(shadow[3]) : 0;
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
        auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, x->root(), 0, 0), nullptr);
        if (g && t) {
            // A wrong title costs 1048576, far more than ordinary size differences, so the title
            // decides first and size only separates windows of equal standing. A window with the
            // right title that is 10 pixels too wide scores 10 and beats one of exact size with
            // another title. If no title matches, the nearest size still wins.
            const int d = (x->title(win) == title ? 0 : 1 << 20) + std::abs(g->width - left - right - (*frame)[2])
                          + std::abs(g->height - top - bottom - (*frame)[3]);
            if (d < bestDistance) {
                bestDistance = d;
                // The frame's own reported corner is subtracted because the widgets are measured
                // in the same frame. With the X window at 100,50, a shadow of 20 left and 16 top
                // and a frame reported at 0,0, the origin is 120,66; a frame reported at 20,16
                // gives 100,50.
                best = QPoint(t->dst_x + left - (*frame)[0], t->dst_y + top - (*frame)[1]);
            }
        }
        // xcb hands both replies over to the caller to free. Either can be null, for instance when
        // the window closed after the list was read, and free accepts that.
        std::free(g);
        std::free(t);
    }
    x->afterReply();
    return best.value_or(QPoint());
}

std::optional<AxElement> AtspiReads::windowElementOf(const AxElement& e, int depth, int* error)
{
    // Up through the parents to a window role, each element's answer kept.
    const QPair<qint64, quint64> key{e.pid, e.node};
    {
        // The lock covers only the lookup and, further down, the insert. Holding it across the
        // recursive call would deadlock, as QMutex is not recursive by default, and would make
        // other threads wait on the bus.
        QMutexLocker locker(&lock_);
        if (const auto it = windowNodes_.constFind(key); it != windowNodes_.constEnd()) {
            AxElement w = e;
            w.node = it.value();
            return w;
        }
    }
    const std::optional<quint32> r = role(e, error);
    if (!r)
        return std::nullopt;
    // The depth limit of 64 ends the climb if an application reports parents that form a loop.
    std::optional<AxElement> window;
    if (atspi::isWindowRole(*r))
        window = e;
    else if (const std::optional<AxElement> up = depth < 64 ? parent(e, error) : std::nullopt)
        window = windowElementOf(*up, depth + 1, error);
    // Each level stores the answer on the way back, so one climb fills in the whole chain of
    // parents. A failed climb is not stored and is tried again next time.
    if (window) {
        QMutexLocker locker(&lock_);
        windowNodes_.insert(key, window->node);
    }
    return window;
}

std::optional<QList<int>> AtspiReads::frameExtents(const AxElement& e, int* error)
{
    const AtspiLink::Reply r = link_.call(e, atspi::componentIface, QStringLiteral("GetExtents"),
                                          {QVariant::fromValue(atspi::screenCoordinates)});
    *error = r.error;
    if (r.error != AxError::success || r.args.isEmpty())
        return std::nullopt;
    int x = 0, y = 0, w = 0, h = 0;
    // The box arrives either as a plain list of four integers or as a D-Bus structure still to be
    // unpacked. Both hold x, y, width and height in that order, and any other shape is reported as
    // a failure.
    if (const QVariant& a = r.args.first(); a.metaType() == QMetaType::fromType<QList<int>>()) {
        const QList<int> kept = a.value<QList<int>>();
        if (kept.size() != 4) {
            *error = AxError::failure;
            return std::nullopt;
        }
        x = kept[0], y = kept[1], w = kept[2], h = kept[3];
    } else {
        const QDBusArgument arg = atspi::dbusArgument(r.args.first());
        if (arg.currentType() != QDBusArgument::StructureType) {
            *error = AxError::failure;
            return std::nullopt;
        }
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
    }
    // GTK places a widget that was never realised (a hidden row, a closed chooser's contents)
    // at the smallest integer: it has no place on any screen.
    if (x == std::numeric_limits<int>::min() || y == std::numeric_limits<int>::min()) {
        *error = AxError::noValue;
        return std::nullopt;
    }
    return QList<int>{x, y, w, h};
}

std::optional<QString> AtspiReads::keyBinding(const AxElement& e, int* error)
{
    // The argument is the index of the action, so only the binding of the element's first action
    // is read.
    const AtspiLink::Reply r = link_.call(e, atspi::actionIface, QStringLiteral("GetKeyBinding"), {0});
    *error = r.error;
    if (r.error != AxError::success || r.args.isEmpty())
        return std::nullopt;
    return r.args.first().toString();
}

AxResult AtspiReads::roleAttribute(const AxElement& e)
{
    int error = AxError::success;
    const std::optional<quint32> r = role(e, &error);
    if (!r)
        return {error, {}};
    quint64 set = 0;
    // States and the parent's role cost further calls, so they are fetched only for roles whose
    // name depends on them. If those reads fail the role is still answered: an entry without
    // states reads as "AXTextField", a menu item without a known parent as "AXMenuItem".
    if (atspi::roleNeedsStates(*r))
        set = states(e, &error).value_or(0);
    std::optional<quint32> parentRole;
    if (atspi::isMenuRole(*r))
        if (const std::optional<AxElement> p = parent(e, &error))
            parentRole = role(*p, &error);
    return {AxError::success, atspi::roleName(*r, set, parentRole)};
}

AxResult AtspiReads::valueAttribute(const AxElement& e)
{
    // The range 0 to -1 asks for the whole text. Text comes first, and only an element that does
    // not support it goes on to the checks below; any other error ends the read here.
    const AtspiLink::Reply text = link_.call(e, atspi::textIface, QStringLiteral("GetText"), {0, -1});
    if (text.error == AxError::success && !text.args.isEmpty())
        return {AxError::success, text.args.first().toString()};
    if (text.error != AxError::attributeUnsupported)
        return {text.error, {}};
    int error = AxError::success;
    const std::optional<quint32> r = role(e, &error);
    if (!r)
        return {error, {}};
    if (*r == atspi::Role::checkBox || *r == 44 || *r == 62) { // check box, radio button, toggle button
        const std::optional<quint64> set = states(e, &error);
        if (!set)
            return {error, {}};
        return {AxError::success, qint64(atspi::has(*set, St::checked) ? 1 : 0)};
    }
    if (*r == atspi::Role::label || *r == 116) {
        const AtspiLink::Reply name = link_.property(e, atspi::accessibleIface, QStringLiteral("Name"));
        if (name.error == AxError::success && !name.args.isEmpty())
            return {AxError::success, name.args.first().toString()};
        return {name.error, {}};
    }
    // Whatever is left has a value only through the Value interface. It is returned as a double,
    // whereas the check box branch gives a whole 0 or 1.
    const AtspiLink::Reply value
        = link_.property(e, QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue"));
    if (value.error == AxError::success && !value.args.isEmpty())
        return {AxError::success, value.args.first().toDouble()};
    return {AxError::attributeUnsupported, {}};
}

AxResult AtspiReads::keyAttribute(const AxElement& e, const QString& name)
{
    int error = AxError::success;
    const std::optional<QString> binding = keyBinding(e, &error);
    // An element that offers no actions simply has no key, so unsupported becomes noValue; other
    // errors pass through.
    if (!binding)
        return {error == AxError::attributeUnsupported ? AxError::noValue : error, {}};
    std::optional<atspi::KeyEquivalent> key = atspi::keyEquivalent(*binding);
    // Qt gives a menu item's mnemonic (Alt and a letter of its title) before its shortcut.
    if (key && key->modifiers == (2 | 8) && key->character.size() == 1) {
        // Modifiers of 10 mean Alt (2) without Ctrl (8). A lone "Alt+F" on an item titled "File"
        // is taken as the mnemonic, since F occurs in the title, and the item ends up with no key.
        // "Alt+Z" on the same item stays a shortcut.
        const AtspiLink::Reply title = link_.property(e, atspi::accessibleIface, QStringLiteral("Name"));
        if (!title.args.isEmpty() && title.args.first().toString().contains(key->character, Qt::CaseInsensitive)) {
            const QStringList all = binding->split(u';');
            key = all.size() > 1 ? atspi::keyEquivalent(all.last()) : std::nullopt;
        }
    }
    if (!key)
        return {AxError::noValue, {}};
    // A key has either a character or a glyph, so one of these two attributes is always noValue.
    // "Ctrl+Shift+V" gives the character V and modifiers 1; "Ctrl+Tab" gives glyph 2 and modifiers
    // 0.
    if (name == QLatin1String("AXMenuItemCmdChar"))
        return key->character.isEmpty() ? AxResult{AxError::noValue, {}} : AxResult{AxError::success, key->character};
    if (name == QLatin1String("AXMenuItemCmdGlyph"))
        return key->glyph == 0 ? AxResult{AxError::noValue, {}} : AxResult{AxError::success, key->glyph};
    return {AxError::success, key->modifiers};
}

AxResult AtspiReads::stateAttribute(const AxElement& e, int bit)
{
    int error = AxError::success;
    const std::optional<quint64> set = states(e, &error);
    if (!set)
        return {error, {}};
    // Either of the two bits is enough for an element to count as enabled; every other state is
    // read from its own bit alone.
    if (bit == St::enabled)
        return {AxError::success, atspi::has(*set, St::enabled) || atspi::has(*set, St::sensitive)};
    return {AxError::success, atspi::has(*set, bit)};
}

AxResult AtspiReads::positionOrSize(const AxElement& e, bool position)
{
    int error = AxError::success;
    const std::optional<QList<int>> r = extents(e, &error);
    if (!r)
        return {error, {}};
    const AxRect a = AtspiScreenSpace::now().toAx(*r);
    if (position)
        return {AxError::success, AxPoint{a.x, a.y}};
    return {AxError::success, AxSize{a.width, a.height}};
}

bool AtspiReads::shows(const AxElement& e, quint64 set)
{
    if (atspi::has(set, St::showing))
        return true;
    // Where the link says the application does not mark showing, visible and not iconified stands
    // in for it. For other applications a clear showing bit is final.
    return atspi::has(set, St::visible) && !atspi::has(set, St::iconified) && link_.marksNoShowing(e.pid);
}

QString AtspiReads::toolkit(const AxElement& e)
{
    // Asked before every hit test: read once per application.
    if (const std::optional<QString> kept = link_.keptToolkit(e.pid))
        return *kept;
    // The toolkit's name belongs to the application and not to the element, so the question goes
    // to node 0 of the same process.
    AxElement app = e;
    app.node = 0;
    const AtspiLink::Reply r
        = link_.property(app, QStringLiteral("org.a11y.atspi.Application"), QStringLiteral("ToolkitName"));
    if (r.error != AxError::success || r.args.isEmpty())
        return {};
    const QString name = r.args.first().toString();
    // Only a successful answer is kept, so an application that failed to reply is asked again at
    // the next call.
    link_.keepToolkit(e.pid, name);
    return name;
}

} // namespace platform::lnx
