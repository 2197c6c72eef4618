/*
 * Centres by frameGeometry(), since move() also places the frame's corner; without a primary
 * screen the window stays put.
 */
#include "gui/shell/centre_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace gui {

void centreWindow(QWidget* window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = window->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        window->move(r.topLeft());
    }
}

} // namespace gui
