#include "gui/guard/escape_closer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>

namespace gui {

namespace {
EscapeCloser* monitor = nullptr;
} // namespace

void EscapeCloser::install()
{
    if (monitor || !qApp)
        return;
    monitor = new EscapeCloser(qApp);
    qApp->installEventFilter(monitor);
}

bool EscapeCloser::installed() { return monitor != nullptr; }

quint64 EscapeCloser::macFlags(Qt::KeyboardModifiers m)
{
    quint64 flags = 0;
    if (m & Qt::ShiftModifier)
        flags |= ::Shortcuts::shiftFlag;
    if (m & Qt::ControlModifier)
        flags |= ::Shortcuts::commandFlag;
    if (m & Qt::MetaModifier)
        flags |= ::Shortcuts::controlFlag;
    if (m & Qt::AltModifier)
        flags |= ::Shortcuts::optionFlag;
    return flags;
}

std::optional<::Shortcuts::KeyWindow> EscapeCloser::describe(const QWidget* window)
{
    if (!window)
        return std::nullopt;
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowType type = window->windowType();
    ::Shortcuts::KeyWindow w;
    const bool framedType = type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
    if (!framedType || (flags & Qt::FramelessWindowHint))
        return w;
    // Without customisation the window system draws the full title bar, close button included.
    const bool custom = flags & Qt::CustomizeWindowHint;
    w.titled = !custom || (flags & Qt::WindowTitleHint);
    w.closable = !custom || (flags & Qt::WindowCloseButtonHint);
    return w;
}

bool EscapeCloser::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A key's press is over: what its shortcut check saw goes with it.
    if (type == QEvent::KeyRelease) {
        popupAtOverride = false;
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    const auto* key = static_cast<QKeyEvent*>(event);
    const int code = keyCode(key->key());
    if (code < 0)
        return false;
    // An open popup (a combo box's list, a context menu, a completer) is what the key is for: it
    // closes itself and leaves the window under it alone. A combo box's list hides already on
    // the shortcut check that comes before the press, so the popup is noted then. The check is
    // seen here once per receiver on its way (the window first, then the widgets).
    if (type == QEvent::ShortcutOverride) {
        if (watched->isWindowType())
            popupAtOverride = false;
        if (QApplication::activePopupWidget())
            popupAtOverride = true;
        return false;
    }
    if (popupAtOverride || QApplication::activePopupWidget())
        return false;
    QWidget* window = QApplication::activeWindow();
    if (!::Shortcuts::closesKeyWindow(code, macFlags(key->modifiers()), describe(window)))
        return false;
    // As if its close button were clicked: the window may still refuse in its close event.
    window->close();
    return true;
}

int EscapeCloser::keyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape:
        return ::Shortcuts::escapeKeyCode;
    case Qt::Key_W:
        return ::Shortcuts::wKeyCode;
    default:
        return -1;
    }
}

} // namespace gui
