#include "platform/linux/x11_own_windows.h"

#include "platform/linux/x11_connection.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>

namespace platform::lnx {

void X11OwnWindows::restack()
{
    QList<QWindow*> ours;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible())
            ours << w;
    std::stable_sort(ours.begin(), ours.end(), [this](QWindow* a, QWindow* b) { return level(a) < level(b); });
    for (QWindow* w : ours)
        w->raise();
}

void X11OwnWindows::setLevel(QWindow* w, int level)
{
    OwnWindows::setLevel(w, level);
    restack();
}

void X11OwnWindows::orderFrontRegardless(QWindow* w)
{
    OwnWindows::orderFrontRegardless(w);
    restack();
}

void X11OwnWindows::setAllSpaces(QWindow* w, bool all)
{
    if (!w || !w->handle())
        return;
    const quint32 desktop = all ? 0xFFFFFFFFu : 0u;
    const quint32 id = quint32(w->winId());
    xcb_change_property(x_.xcb(), XCB_PROP_MODE_REPLACE, id, x_.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &desktop);
    // A mapped window asks the window manager, which owns the property from then on.
    if (w->isVisible())
        x_.sendClientMessage(id, "_NET_WM_DESKTOP", {desktop, 2});
    x_.flush();
}

} // namespace platform::lnx
