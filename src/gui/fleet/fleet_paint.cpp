/*
 * Gives the fleet views their shared colours, status dots and small buttons, working each colour
 * out from the palette passed in and keeping nothing between calls.
 */
#include "gui/fleet/fleet_paint.h"

#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QPainter>
#include <QToolButton>

namespace FleetPaint {

QColor statusColor(const QString& status, const QPalette& palette) { return FleetNode::color(status).in(palette); }

void dot(QPainter& p, const QPointF& centre, double diameter, const QString& status, const QPalette& palette)
{
    // Saving the painter lets callers go on with their own pen, brush and hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(statusColor(status, palette));
    p.drawEllipse(centre, diameter / 2, diameter / 2);
    p.restore();
}

// Reads the active group whatever the widget's state, so the accent does not change when the
// window loses focus.
QColor accent(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Highlight); }

QColor focusGround(const QPalette& palette)
{
    QColor c = accent(palette);
    c.setAlphaF(0.18);
    return c;
}

QColor cardFill(const QPalette& palette)
{
    // The quaternary foreground is the primary at a tenth.
    QColor c = Palette::primary().in(palette);
    // A tenth, taken at 40%, is an alpha of 0.04.
    c.setAlphaF(0.1 * 0.4);
    return c;
}

QColor text(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::WindowText); }

QToolButton* iconButton(const QString& symbol, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(Symbols::icon(symbol));
    b->setIconSize(QSize(14, 14));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

} // namespace FleetPaint
