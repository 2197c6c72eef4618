#include "gui/guide/ring_view.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr double lineWidth = 4;
constexpr double glowRadius = 8;
constexpr double glowOpacity = 0.8;
constexpr double fillAlpha = 0.08;
constexpr int pulseMs = 700;
constexpr double dimmest = 0.35;
// The pulse is drawn in steps of this much opacity: about ten repaints a second, where one at
// every animation frame (60 a second) kept a core a quarter busy while the rings were up.
constexpr double opacityStep = 0.1;
constexpr double badgeBorder = 2;
constexpr int numberPoints = 15;
} // namespace

RingView::RingView(QSize size, double inset, int number, bool right, bool info, const Guide::RingLook& look,
                   bool composited, QWidget* parent)
    : QWidget(parent),
      number_(number),
      right_(right),
      circle_(look.circle),
      composited_(composited),
      ink_((info ? Guide::infoInk() : look.color).in(QApplication::palette())),
      shape_(Guide::ringShape(size, inset, look.circle, right))
{
    resize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!composited_) {
        QBitmap cut(size);
        cut.fill(Qt::color0);
        QPainter p(&cut);
        p.setRenderHint(QPainter::Antialiasing, false);
        if (!right_)
            p.strokePath(outline(), QPen(Qt::color1, lineWidth));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::color1);
        p.drawEllipse(shape_.badge);
        p.end();
        setMask(cut);
    }
    if (!info && look.blink && !right) {
        // From full to dim and back, without end: one animation of the outline's opacity.
        pulse_.setStartValue(1.0);
        pulse_.setKeyValueAt(0.5, dimmest);
        pulse_.setEndValue(1.0);
        pulse_.setDuration(2 * pulseMs);
        pulse_.setEasingCurve(QEasingCurve::InOutSine);
        pulse_.setLoopCount(-1);
        connect(&pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            const double stepped = std::clamp(std::round(v.toDouble() / opacityStep) * opacityStep, dimmest, 1.0);
            if (std::abs(stepped - opacity_) < opacityStep / 2)
                return;
            opacity_ = stepped;
            update();
        });
        pulse_.start();
    }
}

QPainterPath RingView::outline() const
{
    QPainterPath ring;
    if (circle_)
        ring.addEllipse(shape_.outline);
    else
        ring.addRoundedRect(shape_.outline, 10, 10);
    return ring;
}

void RingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!right_) {
        const QPainterPath ring = outline();
        p.setOpacity(opacity_);
        // The glow: widening strokes of the ink, faint at the outside.
        for (int i = int(glowRadius); composited_ && i > 0; i -= 2) {
            QColor glow = ink_;
            glow.setAlphaF(float(glowOpacity * 0.18 * (1.0 - double(i) / (glowRadius + 2))));
            p.strokePath(ring, QPen(glow, lineWidth + 2 * i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        QColor fill = ink_;
        fill.setAlphaF(float(fillAlpha));
        if (composited_)
            p.fillPath(ring, fill);
        p.strokePath(ring, QPen(ink_, lineWidth));
        p.setOpacity(1);
    }
    const QRectF disc = shape_.badge.adjusted(badgeBorder / 2, badgeBorder / 2, -badgeBorder / 2, -badgeBorder / 2);
    p.setPen(QPen(Qt::white, badgeBorder));
    p.setBrush(ink_);
    p.drawEllipse(disc);
    QFont f = font();
    f.setPixelSize(numberPoints);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(shape_.badge, Qt::AlignCenter, QString::number(number_));
}
