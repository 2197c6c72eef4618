/*
 * Builds a front-to-back list of viewable windows by asking the X server about each candidate in
 * turn. Candidates come from the window manager's stacking list and the root's children, both
 * bottom to top, and are walked backwards. One lambda filters and describes them, and the
 * override-redirect ones found under a window manager go ahead of the rest. Nothing is kept
 * between calls.
 */
#include "platform/linux/x11/x11_window_list.h"

#include "platform/linux/x11/x11_connection.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform::lnx {

namespace {
// The kernel ends comm with a newline, hence the trim. A pid of 0 or below, or a process already
// gone, gives an empty name.
QString commandName(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return pid > 0 && f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}
} // namespace

QList<WindowInfo> X11WindowList::onScreenWindows(bool excludeDesktop) const
{
    xcb_connection_t* c = x_.xcb();
    QList<quint32> stack = x_.windows(x_.root(), "_NET_CLIENT_LIST_STACKING");
    // An empty stacking list is taken to mean no window manager; the root's children then fill
    // stack themselves and overrides stays empty.
    const bool managed = !stack.isEmpty();
    QList<quint32> overrides;
    // The root's children, bottom to top: the whole stack without a window manager, and the
    // override-redirect windows (menus, tooltips, our highest levels) with one.
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, x_.root()), nullptr), &std::free);
    x_.afterReply();
    if (tree) {
        const xcb_window_t* kids = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            // All children go in here, the window manager's frames included; describe later drops
            // those that are not override-redirect.
            if (managed)
                overrides << kids[i];
            else
                stack << kids[i];
        }
    }
    const quint32 above = x_.atom("_NET_WM_STATE_ABOVE");
    const quint32 dock = x_.atom("_NET_WM_WINDOW_TYPE_DOCK");
    const quint32 notification = x_.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION");
    const quint32 desktop = x_.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    const double scale = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1;
    const QRectF primary = primaryGeometry();

    // Returns nullopt for a window that should not be listed. A window can vanish between the
    // listing and these queries, so a missing reply means skipping it, not failing the whole list.
    auto describe = [&](quint32 w, bool overrideOnly) -> std::optional<WindowInfo> {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attrs(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
        x_.afterReply();
        if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE || attrs->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            return std::nullopt;
        if (overrideOnly && !attrs->override_redirect)
            return std::nullopt;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geo(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
        // The geometry reply gives a position relative to the parent, which may be a window
        // manager's frame, so the window's own origin is translated to root coordinates instead.
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, x_.root(), 0, 0), nullptr), &std::free);
        x_.afterReply();
        if (!geo || !at)
            return std::nullopt;
        const QList<quint32> types = x_.atoms(w, "_NET_WM_WINDOW_TYPE");
        if (excludeDesktop && types.contains(desktop))
            return std::nullopt;
        WindowInfo info;
        info.number = w;
        info.ownerPid = x_.pidOf(w);
        info.ownerName = commandName(info.ownerPid);
        info.title = x_.title(w);
        // The first match decides: override-redirect outranks the window type, and the type
        // outranks the state, so a dock that is also "above" gets the status layer. A window
        // matching none keeps the default layer.
        if (attrs->override_redirect)
            info.layer = WindowLevel::screenSaver;
        else if (types.contains(dock) || types.contains(notification))
            info.layer = WindowLevel::status;
        else if (x_.atoms(w, "_NET_WM_STATE").contains(above))
            info.layer = WindowLevel::floating;
        // Root coordinates are device pixels; the rules work in points from the primary's corner.
        info.bounds
            = axFromQt(QRectF(at->dst_x / scale, at->dst_y / scale, geo->width / scale, geo->height / scale), primary);
        return info;
    };

    // Both lists run bottom to top, so reverse iteration puts the frontmost window first in each.
    QList<WindowInfo> front;
    for (auto it = overrides.crbegin(); it != overrides.crend(); ++it)
        if (auto i = describe(*it, true))
            front << *i;
    QList<WindowInfo> rest;
    for (auto it = stack.crbegin(); it != stack.crend(); ++it)
        if (auto i = describe(*it, false))
            rest << *i;
    // Within the managed stack, higher layers are in front already; keep the order the server gives.
    return front + rest;
}

} // namespace platform::lnx
