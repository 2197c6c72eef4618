#include "gui/shell/kept_window.h"

#include <QGuiApplication>
#include <QScreen>

namespace KeptWindow {

bool inFront(const QWidget* w)
{
    return w && w->isVisible() && w->isActiveWindow() && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void centre(QWidget* w)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = w->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        w->move(r.topLeft());
    }
}

void toggle(QPointer<QWidget>& held, const std::function<QWidget*()>& make,
            const std::function<void(QWidget*)>& opening)
{
    QWidget* w = held;
    if (inFront(w)) {
        w->close();
        return;
    }
    if (!w) {
        w = make();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        centre(w);
        held = w;
    }
    if (opening)
        opening(w);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace KeptWindow
