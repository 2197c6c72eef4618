/*
 * Paints a status mark and restores the painter's state afterwards; for none it returns before
 * touching the painter.
 */
#include "gui/dock/agent_dot.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace gui::AgentDot {

void paint(QPainter& p, const QRectF& rect, AgentTile::Dot dot, const QPalette& palette)
{
    if (dot == AgentTile::Dot::none)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (dot == AgentTile::Dot::unread) {
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::red().in(palette));
        p.drawEllipse(rect);
    } else {
        const QColor accent = palette.color(QPalette::Highlight);
        const double w = 1.5;
        // The half turned a quarter: its straight edge stands upright, the left half filled.
        QPainterPath half;
        half.moveTo(rect.center());
        // Starts at the top and sweeps 180 degrees counterclockwise through the left to the
        // bottom.
        half.arcTo(rect, 90, 180);
        half.closeSubpath();
        p.fillPath(half, accent);
        p.setPen(QPen(accent, w));
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen, so the ring's outer edge meets rect.
        p.drawEllipse(rect.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
    p.restore();
}

} // namespace gui::AgentDot
