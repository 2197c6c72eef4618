#pragma once
// The real app on this X display as another client sees it: its windows by title with their
// frames and states, its open menus, the stacking order, and a pointer that clicks. For the
// tests under xvfb-run with openbox (support/x11_session.h).
#include "platform/linux/x11/x11_connection.h"
#include "support/x11_session.h"

#include "support/test_paths.h"

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <xcb/xtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>

namespace x11test {

struct ShownWindow {
    quint32 id = 0;
    QRect client; // on the root, in X's top-down pixels
    QRect frame;  // with the window manager's decorations
    bool operator==(const ShownWindow&) const = default;
};

// A window's place on the root; none when the server no longer has it.
inline std::optional<QRect> rootRect(quint32 w)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    xcb_connection_t* c = x->xcb();
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, x->root(), 0, 0), nullptr);
    std::optional<QRect> r;
    if (g && t)
        r = QRect(t->dst_x, t->dst_y, g->width, g->height);
    std::free(g);
    std::free(t);
    return r;
}

// The app's managed window of this title, as the window manager lists it.
inline std::optional<ShownWindow> appWindow(qint64 pid, const QString& title)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST")) {
        if (x->pidOf(w) != pid || x->title(w) != title)
            continue;
        const std::optional<QRect> client = rootRect(w);
        if (!client)
            return std::nullopt;
        const QList<quint32> e = x->cardinals(w, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
        QRect frame = *client;
        if (e.size() == 4)
            frame.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
        return ShownWindow{w, *client, frame};
    }
    return std::nullopt;
}

// The titles of the app's managed windows.
inline QStringList appTitles(qint64 pid)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    QStringList out;
    for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST"))
        if (x->pidOf(w) == pid)
            out << x->title(w);
    return out;
}

// The root's children, bottom to top (the window manager's frames among them).
inline QList<quint32> stacking()
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    xcb_connection_t* c = x->xcb();
    QList<quint32> out;
    if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x->root()), nullptr)) {
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            out << kids[i];
        std::free(tree);
    }
    return out;
}

// The child of the root that holds `w`: its frame, or itself when it has none.
inline quint32 topLevelOf(quint32 w)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    xcb_connection_t* c = x->xcb();
    for (;;) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree)
            return w;
        const quint32 parent = tree->parent;
        std::free(tree);
        if (parent == x->root() || parent == 0)
            return w;
        w = parent;
    }
}

// The app's open menus and lists: its override-redirect windows on screen, bottom to top.
inline QList<quint32> openMenus(qint64 pid)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    xcb_connection_t* c = x->xcb();
    QList<quint32> out;
    for (quint32 w : stacking()) {
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool shown = a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (shown && x->pidOf(w) == pid)
            out << w;
    }
    return out;
}

inline bool hasState(quint32 w, const char* state)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    return x->atoms(w, "_NET_WM_STATE").contains(x->atom(state));
}

// The screen's free area as the window manager says it.
inline QRect workArea()
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    const QList<quint32> a = x->cardinals(x->root(), "_NET_WORKAREA");
    return a.size() >= 4 ? QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3])) : QRect();
}

// The window the window manager has active.
inline quint32 activeWindow()
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    const QList<quint32> a = x->windows(x->root(), "_NET_ACTIVE_WINDOW");
    return a.isEmpty() ? 0 : a.first();
}

// Asks the window manager to close a window, as its close button does.
inline void closeWindow(quint32 w)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    x->sendClientMessage(w, "_NET_CLOSE_WINDOW", {0, 2});
    x->flush();
}

// A real press and release of the first button at a point of the root.
inline void click(QPoint at)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    xcb_connection_t* c = x->xcb();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), qint16(at.x()), qint16(at.y()), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x->flush();
}

// The built app started with `args` in `env`, and stopped as a session ends it (SIGTERM, then
// killed when it does not end).
inline std::unique_ptr<QProcess> launchApp(const QProcessEnvironment& env, const QStringList& args = {})
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->start(support::bundle("/bin/zephle"), args);
    p->waitForStarted(10000);
    return p;
}
inline void stopApp(QProcess& p)
{
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(10000))
        p.kill();
}

// Lets the window manager and the app act for `ms`.
inline void pause(int ms)
{
    waitFor([] { return false; }, ms);
}

} // namespace x11test
