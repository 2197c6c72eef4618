/*
 * Paints a single box of the org chart and the thin lines that join boxes. A box is a tinted
 * rounded shape with its title and subtitle centred as one block, the text being left out at small
 * scales. Both methods save and restore the painter, so a caller's pen, brush and font survive the
 * call.
 */
#include "gui/fleet/org_box.h"

#include "gui/fleet/fleet_paint.h"
#include "gui/shell/fitted_label.h"
#include "gui/shell/look.h"

#include <QPainter>
#include <QPainterPath>

void OrgBox::paint(QPainter& p, const QPointF& topLeft, const QFont& base, const QPalette& pal) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(topLeft, size);
    QPainterPath shape;
    shape.addRoundedRect(r, 8, 8);
    QColor f = fill;
    f.setAlphaF(focused ? 0.30 : 0.13);
    p.fillPath(shape, f);
    p.setPen(QPen(focused ? FleetPaint::accent(pal) : tint, focused ? 3 : 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    // Drawn so small that no letter could be read, a box is only its shape.
    if (p.worldTransform().m11() * size.height() < 14) {
        // The early way out must restore too, or the painter's saved states go out of balance. A
        // box 56 high at a scale of 0.2 measures 11.2 and stops here; at 0.25 it measures 14 and
        // gets its text.
        p.restore();
        return;
    }
    QFont titleFont = Look::font(base, Look::Text::callout, QFont::Medium);
    const QFont subFont = Look::font(base, Look::Text::caption2);
    const QRectF inner = r.adjusted(8, 0, -8, 0);
    const QStringList lines = FittedLabel::wrapped(title, titleFont, int(inner.width()), 2);
    const QFontMetricsF tm(titleFont), sm(subFont);
    // Two title lines of 16 and a subtitle of 13 make 47, which in a box 56 high starts 4.5 below
    // its top.
    const double height = lines.size() * tm.lineSpacing() + 2 + sm.height();
    double y = r.center().y() - height / 2;
    p.setFont(titleFont);
    p.setPen(FleetPaint::text(pal));
    for (const QString& line : lines) {
        p.drawText(QRectF(inner.left(), y, inner.width(), tm.lineSpacing()), Qt::AlignCenter, line);
        y += tm.lineSpacing();
    }
    y += 2;
    p.setFont(subFont);
    p.setPen(Look::secondary(pal));
    p.drawText(QRectF(inner.left(), y, inner.width(), sm.height()), Qt::AlignCenter,
               sm.elidedText(subtitle, Qt::ElideRight, inner.width()));
    p.restore();
}

void OrgBox::lines(QPainter& p, const FleetLines& l, const QPointF& topLeft, double height, const QPalette& pal)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = Look::secondary(pal);
    c.setAlphaF(c.alphaF() * 0.6);
    p.setPen(QPen(c, 1));
    QPainterPath path;
    for (const FleetLines::Segment& s : l.segments(height)) {
        // Each segment begins with its own move, so no line joins the end of one to the start of
        // the next.
        path.moveTo(topLeft + s.a);
        path.lineTo(topLeft + s.b);
    }
    p.drawPath(path);
    p.restore();
}
