#include "gui/dock/floating_icon_view.h"

#include "base/dock/overlay.h"
#include "gui/shell/tray_icon.h"

#include <QPainter>
#include <cmath>

namespace gui {

FloatingIconView::FloatingIconView(Overlay& overlay, QWidget* parent)
    : DragArea(
        overlay, true, [&overlay] { overlay.toggle(); }, parent),
      overlay_(overlay)
{
    setObjectName(QStringLiteral("floatingIcon"));
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&overlay_, &Overlay::changed, this, [this] { refresh(); });
    refresh();
}

QString FloatingIconView::tip(bool open)
{
    return (open ? QStringLiteral("Close") : QStringLiteral("Open")) + QStringLiteral(" the dock. Drag to move");
}

QSize FloatingIconView::sizeHint() const { return {side_, side_}; }

void FloatingIconView::refresh()
{
    const int side = int(std::lround(overlay_.iconSize()));
    if (side != side_) {
        side_ = side;
        setFixedSize(side_, side_);
        updateGeometry();
    }
    const QString t = tip(overlay_.expanded());
    if (toolTip() != t)
        setToolTip(t);
}

void FloatingIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The artwork leaves a transparent margin of 100/1024 of the side, as the dock's first
    // place beside the icon expects.
    const int inset = int(std::lround(side_ * 100.0 / 1024));
    const QRect art = rect().adjusted(inset, inset, -inset, -inset);
    markIcon(Flavor::current()).paint(&p, art);
}

} // namespace gui
