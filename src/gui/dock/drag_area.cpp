/*
 * Turns left-button mouse events into screen points for the drag handle, which decides between a
 * drag and a click.
 */
#include "gui/dock/drag_area.h"

#include "platform/geometry.h"

#include <QMouseEvent>

namespace gui {

namespace {
// Global coordinates, because the widget itself moves under the pointer during a drag.
platform::NsPoint screenPoint(const QMouseEvent* e)
{
    return platform::nsFromQt(e->globalPosition(), platform::primaryGeometry());
}
} // namespace

DragArea::DragArea(Overlay& overlay, bool icon, QWidget* parent)
    : QWidget(parent), handle_(overlay, icon, [this] { emit tapped(); })
{
    setCursor(Qt::OpenHandCursor);
}

void DragArea::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    handle_.changed(screenPoint(e));
}

void DragArea::mouseMoveEvent(QMouseEvent* e)
{
    // A move event has no button of its own, so the held buttons are tested instead.
    if (e->buttons() & Qt::LeftButton)
        handle_.changed(screenPoint(e));
}

void DragArea::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        handle_.ended(screenPoint(e));
}

} // namespace gui
