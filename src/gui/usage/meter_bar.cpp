/*
 * Paints a faint full-width track, then the used part over it. The fill's width and its colour
 * both come from pct_, which is set once in the constructor.
 */
#include "gui/usage/meter_bar.h"

#include "base/look/palette.h"

#include <QPainter>
#include <QPainterPath>

MeterBar::MeterBar(qint64 pct, QWidget* parent) : QWidget(parent), pct_(pct)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(8);
}

QColor MeterBar::fillColor() const
{
    switch (LimitMeter::tone(pct_)) {
    case LimitMeter::Tone::red:
        return Palette::red().in(palette());
    case LimitMeter::Tone::orange:
        return Palette::orange().in(palette());
    case LimitMeter::Tone::accent:
        break;
    }
    // The accent tone breaks out of the switch to here and takes the palette's highlight colour.
    return palette().color(QPalette::Highlight);
}

void MeterBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), height());
    const qreal r = height() / 2.0;
    QPainterPath whole;
    whole.addRoundedRect(track, r, r);
    QColor ground = Palette::secondary().in(palette());
    ground.setAlphaF(0.2);
    p.fillPath(whole, ground);
    const qreal w = track.width() * LimitMeter::fill(pct_);
    if (w <= 0)
        return;
    // The fill is a plain rectangle cut to the track's outline: one only 2 points wide still
    // follows the 4-point rounded end instead of poking out of it.
    p.setClipPath(whole);
    p.fillRect(QRectF(0, 0, w, height()), fillColor());
}
