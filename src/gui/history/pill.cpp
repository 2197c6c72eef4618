/*
 * Measures and draws a short word on a rounded ground. The paint function takes its box from size,
 * and size measures in the font derived from the base, so a row that sets aside size's width gets
 * exactly the width that is then filled and returned.
 */
#include "gui/history/pill.h"

#include "gui/shell/look.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace Pill {

QFont font(const QFont& base) { return Look::font(base, Look::Text::caption2); }

QSize size(const QString& text, const QFont& base)
{
    const QFontMetrics m(font(base));
    return {m.horizontalAdvance(text) + 10, m.height() + 2};
}

int paint(QPainter& painter, int left, int centreY, const QString& text, const QFont& base, const QPalette& palette)
{
    const QSize s = size(text, base);
    const QRectF r(left, centreY - s.height() / 2.0, s.width(), s.height());
    QColor fill = Look::secondary(palette);
    fill.setAlphaF(0.14);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // Half the height as radius makes each end a half circle: a box 16 high gets radius 8.
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.fillPath(capsule, fill);
    painter.setFont(font(base));
    painter.setPen(Look::secondary(palette));
    painter.drawText(r, Qt::AlignCenter, text);
    painter.restore();
    return s.width();
}

} // namespace Pill
