#include "platform/linux/x11/x11_own_windows.h"

#include "platform/linux/x11/x11_connection.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace platform::lnx {

namespace {

// A titled window the window manager frames: the agents window, settings, an alert.
bool isFramedOwnWindow(const QWindow* w)
{
    const Qt::WindowType type = w->type();
    return type == Qt::Window || type == Qt::Dialog;
}

// A menu or a tooltip: override-redirect by Qt itself, above everything while it is open.
bool isMenuOwnWindow(const QWindow* w)
{
    const Qt::WindowType type = w->type();
    return type == Qt::Popup || type == Qt::ToolTip;
}

const char* const unmanagedProperty = "platform.unmanaged";
// Set on a titled window the user asked for while it floats over our self-floating windows.
const char* const askedProperty = "platform.asked";

bool asked(const QWindow* w) { return w->property(askedProperty).toBool(); }

} // namespace

int X11OwnWindows::shownLevel(const QWindow* w, int level) const
{
    if (w->property(unmanagedProperty).toBool())
        return std::max(level, int(WindowLevel::screenSaver));
    if (!isFramedOwnWindow(w) || floatsByItself(w))
        return level;
    return asked(w) ? std::max(level, int(WindowLevel::floating)) : int(WindowLevel::normal);
}

void X11OwnWindows::orderFrontAsked(QWindow* w)
{
    if (!w)
        return;
    if (!w->isVisible())
        w->show();
    const auto floatsOver
        = [w](const QWindow* o) { return o != w && o->isVisible() && isFramedOwnWindow(o) && floatsByItself(o); };
    const QList<QWindow*> all = QGuiApplication::topLevelWindows();
    if (isFramedOwnWindow(w) && !floatsByItself(w) && !asked(w) && std::any_of(all.begin(), all.end(), floatsOver)) {
        w->setProperty(askedProperty, true);
        keepLevel(w, level(w), shownLevel(w));
        // Back in the normal layer once the keyboard has been in it and gone elsewhere (another
        // window of ours, another app), or once it is hidden: it never stays over other apps.
        auto held = std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
        auto hadKeyboard = std::make_shared<bool>(QGuiApplication::focusWindow() == w);
        const auto drop = [this, w, held] {
            QObject::disconnect(held->first);
            QObject::disconnect(held->second);
            w->setProperty(askedProperty, false);
            keepLevel(w, level(w), shownLevel(w));
        };
        held->first
            = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, w, [w, hadKeyboard, drop](QWindow* now) {
                  if (now == w)
                      *hadKeyboard = true;
                  else if (*hadKeyboard)
                      drop();
              });
        held->second = QObject::connect(w, &QWindow::visibleChanged, w, [drop](bool visible) {
            if (!visible)
                drop();
        });
    }
    raiseFrom(w);
}

void X11OwnWindows::setNonActivating(QWindow* w, bool keyCapable)
{
    if (!w)
        return;
    OwnWindows::setNonActivating(w, keyCapable);
    // One that may take the keyboard stays managed: the compositor gives XWayland the keyboard
    // only for a window it manages.
    if (!underWayland_ || keyCapable)
        return;
    w->setProperty(unmanagedProperty, true);
    keepLevel(w, level(w), shownLevel(w, level(w)));
}

void X11OwnWindows::raiseFrom(QWindow* w)
{
    w->raise();
    // Those the window manager's layers do not order: the raise of a framed window may have
    // put it over them.
    const auto rank = [this](const QWindow* o) {
        return isMenuOwnWindow(o) ? std::numeric_limits<int>::max() : shownLevel(o, level(o));
    };
    QList<QWindow*> above;
    for (QWindow* o : QGuiApplication::topLevelWindows())
        if (o != w && o->isVisible() && rank(o) > rank(w)
            && (isMenuOwnWindow(o) || rank(o) >= WindowLevel::screenSaver))
            above << o;
    std::stable_sort(above.begin(), above.end(), [&rank](QWindow* a, QWindow* b) { return rank(a) < rank(b); });
    for (QWindow* o : above)
        o->raise();
}

void X11OwnWindows::setLevel(QWindow* w, int level)
{
    if (!w)
        return;
    const int before = shownLevel(w, this->level(w));
    const int shown = shownLevel(w, level);
    keepLevel(w, level, shown);
    if (w->isVisible() && shown > before)
        raiseFrom(w);
}

void X11OwnWindows::orderFrontRegardless(QWindow* w)
{
    if (!w)
        return;
    if (!w->isVisible())
        w->show();
    raiseFrom(w);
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

bool X11OwnWindows::hasKeyboard(const QWindow* w) const
{
    return w && w->handle() && x_.inputFocus() == quint32(w->winId());
}

bool X11OwnWindows::composited() const
{
    xcb_connection_t* c = x_.xcb();
    // Our one screen is the connection's first.
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(c, x_.atom("_NET_WM_CM_S0"));
    xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(c, cookie, nullptr);
    const bool owned = r && r->owner != XCB_NONE;
    free(r);
    // The reply may have brought the user's input along: it is handed out now, not at the next
    // event to come in.
    x_.afterReply();
    return owned;
}

} // namespace platform::lnx
