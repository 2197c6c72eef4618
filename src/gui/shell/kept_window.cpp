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

} // namespace KeptWindow
