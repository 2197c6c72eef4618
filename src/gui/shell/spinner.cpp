/*
 * Draws a ring with an arc over it and moves the arc 30 degrees every 80 ms, a full turn in 12
 * steps or 960 ms. Showing starts the timer and hiding stops it; the angle is kept in between.
 */
#include "gui/shell/spinner.h"

#include "base/look/palette.h"

#include <QPainter>

Spinner::Spinner(int side, QWidget* parent) : QWidget(parent)
{
    setFixedSize(side, side);
    turn_.setInterval(80);
    connect(&turn_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent* event)
{
    turn_.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event)
{
    turn_.stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = std::max(1.5, width() / 8.0);
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    QColor track = Palette::secondary().in(palette());
    track.setAlphaF(0.25);
    p.setPen(QPen(track, w));
    p.drawEllipse(r);
    p.setPen(QPen(Palette::secondary().in(palette()), w, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, anticlockwise, so the minus sign makes the arc
    // turn clockwise.
    p.drawArc(r, -angle_ * 16, 100 * 16);
}
