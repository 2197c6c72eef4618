#pragma once
// The real app on a Wayland desktop of the tests (wayland_session.h): started on the session's
// displays, asked to quit over its local socket, and its X windows under XWayland looked at.
#include "app/app_process.h"
#include "support/wayland_session.h"

#include <QLocalSocket>
#include <QRect>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace waylandtest {

// The sandbox's app on the session's displays, its Qt platform left for the app to choose.
inline QProcessEnvironment onSession(const AppSandbox& box, const Session& s, bool xwayland = true)
{
    QProcessEnvironment env = box.env();
    env.remove("QT_QPA_PLATFORM");
    const QProcessEnvironment desk = s.environment();
    for (const char* v : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"})
        env.insert(QLatin1String(v), desk.value(QLatin1String(v)));
    // Sway tells the programs it starts where its IPC socket is.
    if (desk.contains(QStringLiteral("SWAYSOCK")))
        env.insert(QStringLiteral("SWAYSOCK"), desk.value(QStringLiteral("SWAYSOCK")));
    // The app keeps its own runtime folder (its local socket is there): the Wayland socket by
    // its whole path.
    env.insert("WAYLAND_DISPLAY", s.runtimeDir() + u'/' + s.waylandDisplay());
    if (!xwayland)
        env.remove("DISPLAY");
    return env;
}

inline bool ask(const AppSandbox& box, const QByteArray& line)
{
    QLocalSocket peer;
    peer.connectToServer(box.runtime() + "/" + AppSandbox::bundleId());
    if (!peer.waitForConnected(5000))
        return false;
    peer.write(line + "\n");
    const bool written = peer.waitForBytesWritten(5000);
    peer.disconnectFromServer();
    return written;
}

// Asks the app to quit and expects it gone promptly and cleanly.
inline void quits(QProcess& app, const AppSandbox& box)
{
    ASSERT_TRUE(ask(box, "quit")) << box.log().constData();
    ASSERT_TRUE(app.waitForFinished(20000)) << "still running:\n" << box.log().constData();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().constData();
}

// The top-level X windows of XWayland that belong to this process (by _NET_WM_PID, which Qt
// sets on each of its windows).
inline int xWindowsOf(const Session& s, qint64 pid)
{
    xcb_connection_t* c = xcb_connect(s.x11Display().toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return -1;
    }
    const char* name = "_NET_WM_PID";
    xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    const xcb_atom_t wmPid = a ? a->atom : 0;
    std::free(a);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    int mine = 0;
    if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* w = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            if (auto* p
                = xcb_get_property_reply(c, xcb_get_property(c, 0, w[i], wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr)) {
                if (xcb_get_property_value_length(p) == 4
                    && *static_cast<const quint32*>(xcb_get_property_value(p)) == quint32(pid))
                    ++mine;
                std::free(p);
            }
        std::free(tree);
    }
    xcb_disconnect(c);
    return mine;
}

// The X windows of this process titled `title` (anywhere in XWayland's tree: KWin frames the
// windows it manages), each with whether it is on the screen and where, in the tree's order.
struct XWindowSeen {
    bool shown = false;
    QRect where;
};
inline QList<XWindowSeen> xWindowsTitled(const Session& s, qint64 pid, const QByteArray& title)
{
    QList<XWindowSeen> out;
    xcb_connection_t* c = xcb_connect(s.x11Display().toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return out;
    }
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        const xcb_atom_t at = a ? a->atom : 0;
        std::free(a);
        return at;
    };
    const xcb_atom_t wmPid = atom("_NET_WM_PID"), wmName = atom("_NET_WM_NAME"), utf8 = atom("UTF8_STRING");
    const auto property = [c](xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
        QByteArray value;
        if (auto* p = xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 256), nullptr)) {
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(p)), xcb_get_property_value_length(p));
            std::free(p);
        }
        return value;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QList<xcb_window_t> todo{root};
    while (!todo.isEmpty()) {
        const xcb_window_t at = todo.takeFirst();
        const QByteArray p = property(at, wmPid, XCB_ATOM_CARDINAL);
        if (p.size() == 4 && *reinterpret_cast<const quint32*>(p.constData()) == quint32(pid)
            && property(at, wmName, utf8) == title)
            if (auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, at), nullptr)) {
                XWindowSeen seen;
                seen.shown = a->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(a);
                auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, at), nullptr);
                auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, at, root, 0, 0), nullptr);
                if (g && t)
                    seen.where = QRect(t->dst_x, t->dst_y, g->width, g->height);
                std::free(g);
                std::free(t);
                out << seen;
            }
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr)) {
            const xcb_window_t* w = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                todo << w[i];
            std::free(tree);
        }
    }
    xcb_disconnect(c);
    return out;
}

// Whether the first X window of this process titled `title` is on the screen: none when there is
// no such window.
inline std::optional<bool> xWindowShown(const Session& s, qint64 pid, const QByteArray& title, QRect* where = nullptr)
{
    const QList<XWindowSeen> seen = xWindowsTitled(s, pid, title);
    if (seen.isEmpty())
        return std::nullopt;
    if (where)
        *where = seen.first().where;
    return seen.first().shown;
}

// The guide's ring of step `step` as it stands: its windows (on Wayland pieces around the
// control) and what the shown ones cover together.
struct RingSeen {
    QList<XWindowSeen> windows;
    QRect around;
};
inline RingSeen ringOf(const Session& s, qint64 pid, int step)
{
    RingSeen r;
    r.windows = xWindowsTitled(s, pid, QByteArray("Guide ring ") + QByteArray::number(step));
    for (const XWindowSeen& w : r.windows)
        if (w.shown)
            r.around |= w.where;
    return r;
}
// Waits for step 1's ring to stand around `control`, with no window of it over `middle`; a
// failure says where it stood.
inline void expectRingAround(const Session& s, qint64 pid, const QRect& control, const QPoint& middle,
                             const QByteArray& log)
{
    RingSeen ring;
    ASSERT_TRUE(x11test::waitFor([&] {
        ring = ringOf(s, pid, 1);
        return ring.around.contains(control);
    })) << "the ring at "
        << ring.around.x() << "," << ring.around.y() << " " << ring.around.width() << "x" << ring.around.height()
        << " does not surround the control at " << control.x() << "," << control.y() << " " << control.width() << "x"
        << control.height() << "\n"
        << log.constData();
    for (const XWindowSeen& w : ring.windows)
        EXPECT_FALSE(w.where.contains(middle))
            << "a ring window at " << w.where.x() << "," << w.where.y() << " " << w.where.width() << "x"
            << w.where.height() << " covers the control's middle " << middle.x() << "," << middle.y();
}

} // namespace waylandtest
