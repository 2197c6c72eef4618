/*
 * Maps window levels onto Qt window flags and remembers them as dynamic properties on the QWindow
 * itself, so no table of windows has to be kept. Setting a level goes through keepLevel(), and
 * level() reads the recorded number back. Window lists are not offered here: NoWindowList answers
 * with an empty one.
 */
#include "platform/windows.h"

#include <QVariant>
#include <QWindow>

namespace platform {

namespace {
const char* const levelProperty = "platform.level";
const char* const floatingProperty = "platform.floats";
} // namespace

void OwnWindows::setFloatingWindow(QWindow* w)
{
    if (!w)
        return;
    w->setProperty(floatingProperty, true);
    setLevel(w, WindowLevel::floating);
}

bool OwnWindows::floatsByItself(const QWindow* w) { return w && w->property(floatingProperty).toBool(); }

void OwnWindows::setLevel(QWindow* w, int level) { keepLevel(w, level, level); }

// Records `level` but derives the flags from `shownLevel`, so a window can be displayed at another
// height while level() still reports its own.
void OwnWindows::keepLevel(QWindow* w, int level, int shownLevel)
{
    if (!w)
        return;
    w->setProperty(levelProperty, level);
    Qt::WindowFlags f = w->flags();
    f.setFlag(Qt::WindowStaysOnTopHint, shownLevel >= WindowLevel::floating);
    f.setFlag(Qt::BypassWindowManagerHint, shownLevel >= WindowLevel::screenSaver);
    if (f != w->flags()) {
        // Visibility is read before the flags change, so a window that was hidden stays hidden.
        const bool shown = w->isVisible();
        w->setFlags(f);
        // Changing the flags of a shown window hides it on some platforms.
        if (shown && !w->isVisible())
            w->show();
    }
}

int OwnWindows::level(const QWindow* w) const
{
    if (!w)
        return WindowLevel::normal;
    const QVariant v = w->property(levelProperty);
    return v.isValid() ? v.toInt() : WindowLevel::normal;
}

void OwnWindows::orderFrontRegardless(QWindow* w)
{
    if (!w)
        return;
    // Showing a shown widget's window runs the widget's show again, and that closes the menu
    // or list the user just opened in it.
    if (!w->isVisible())
        w->show();
    w->raise();
}

void OwnWindows::orderOut(QWindow* w)
{
    if (w)
        w->hide();
}

void OwnWindows::setAllSpaces(QWindow*, bool) {}

void OwnWindows::setNonActivating(QWindow* w, bool keyCapable)
{
    if (!w)
        return;
    Qt::WindowFlags f = w->flags() | Qt::Tool | Qt::FramelessWindowHint;
    // Set or cleared on each call, so a later call with another `keyCapable` reverses it.
    f.setFlag(Qt::WindowDoesNotAcceptFocus, !keyCapable);
    w->setFlags(f);
}

// winId() would create the native window when there is none yet, so handle() is checked first and
// such a window gets 0.
quint64 OwnWindows::windowNumber(const QWindow* w) const { return w && w->handle() ? quint64(w->winId()) : 0; }

bool OwnWindows::hasKeyboard(const QWindow* w) const { return w && w->isActive(); }

QList<WindowInfo> NoWindowList::onScreenWindows(bool) const
{
    // test_and_set() returns the earlier value, so only the first call logs.
    if (!told_.test_and_set())
        qInfo("platform: window list not available %s (told no windows)", qPrintable(why_));
    return {};
}

} // namespace platform
