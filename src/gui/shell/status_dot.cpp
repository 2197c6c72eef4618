/*
 * Paints a circle filling the widget in a tone that is looked up in the palette at each paint, not
 * stored as a colour.
 */
#include "gui/shell/status_dot.h"

#include <QPainter>

StatusDot::StatusDot(int side, Palette::Tone tone, QWidget* parent) : QWidget(parent), tone_(std::move(tone))
{
    setFixedSize(side, side);
}

void StatusDot::setTone(const Palette::Tone& tone, std::optional<double> alpha)
{
    if (tone == tone_ && alpha == alpha_)
        return;
    // Both values are stored, so a call without alpha drops an opacity set earlier.
    tone_ = tone;
    alpha_ = alpha;
    update();
}

QColor StatusDot::color() const
{
    QColor c = tone_.in(palette());
    if (alpha_)
        c.setAlphaF(*alpha_);
    return c;
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color());
    p.drawEllipse(QRectF(rect()));
}
