/*
 * Draws one numbered ring, or one part of it, filling its own widget. The constructor fixes
 * geometry, ink and mask and starts the pulse where it applies; after that step() only changes the
 * opacity and asks for a repaint. paintEvent() lays down two prepared pictures, which drawLayers()
 * makes. Mask and pictures are drawn in the whole ring's coordinates, shifted by the part's
 * top-left corner.
 */
#include "gui/guide/ring_view.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double lineWidth = 4;
constexpr double glowRadius = 8;
constexpr double glowOpacity = 0.8;
constexpr double fillAlpha = 0.08;
constexpr int pulseMs = 700;
constexpr double dimmest = 0.35;
// The pulse is drawn in steps of this much opacity, looked at ten times a second: a repaint at
// every animation frame (60 a second), each stroking the glow again, kept a core a quarter busy
// while the rings were up.
constexpr double opacityStep = 0.1;
constexpr int pulseTickMs = 100;
constexpr double badgeBorder = 2;
constexpr int numberPoints = 15;
} // namespace

RingView::RingView(QSize size, double inset, int number, bool right, bool info, const Guide::RingLook& look,
                   bool composited, QRect part, QWidget* parent)
    : QWidget(parent),
      number_(number),
      right_(right),
      circle_(look.circle),
      composited_(composited),
      ink_((info ? Guide::infoInk() : look.color).in(QApplication::palette())),
      shape_(Guide::ringShape(size, inset, look.circle, right)),
      part_(part.isEmpty() ? QRect({}, size) : part)
{
    resize(part_.size());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!composited_) {
        QBitmap cut(part_.size());
        cut.fill(Qt::color0);
        QPainter p(&cut);
        // A bitmap has one bit a pixel, so it cannot hold smoothed edges.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.translate(-part_.topLeft());
        if (!right_)
            p.strokePath(outline(), QPen(Qt::color1, lineWidth));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::color1);
        p.drawEllipse(shape_.badge);
        p.end();
        setMask(cut);
    }
    if (!info && look.blink && !right) {
        // From full to dim and back, without end.
        pulse_.setInterval(pulseTickMs);
        pulse_.setTimerType(Qt::CoarseTimer);
        connect(&pulse_, &QTimer::timeout, this, &RingView::step);
        pulseClock_.start();
        pulse_.start();
    }
}

void RingView::step()
{
    // Where the pulse is: a sine from full (1) to its dimmest and back each 2 × pulseMs.
    const double phase = double(pulseClock_.elapsed() % (2 * pulseMs)) / (2 * pulseMs);
    // At 350 of 1400 ms the cosine is 0 and v is 0.675, which rounds to 0.7 below; at 700 ms it is
    // -1 and v is at its dimmest, 0.35.
    const double v = dimmest + (1 - dimmest) * (0.5 + 0.5 * std::cos(2 * std::numbers::pi * phase));
    const double stepped = std::clamp(std::round(v / opacityStep) * opacityStep, dimmest, 1.0);
    // Most of the sine's small moves round to the step already shown, and those ticks end here
    // without a repaint.
    if (std::abs(stepped - opacity_) < opacityStep / 2)
        return;
    opacity_ = stepped;
    update();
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

void RingView::drawLayers(qreal ratio)
{
    // A part of 100 × 40 at ratio 2 gets pictures of 200 × 80 pixels; with the ratio set on them,
    // the drawing below stays in logical units.
    const QSize pixels = (QSizeF(part_.size()) * ratio).toSize();
    const auto layer = [&] {
        QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(ratio);
        img.fill(Qt::transparent);
        return img;
    };
    outlineLayer_ = layer();
    discLayer_ = layer();
    if (!right_) {
        QPainter p(&outlineLayer_);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-part_.topLeft());
        const QPainterPath ring = outline();
        // The glow: widening strokes of the ink, faint at the outside.
        for (int i = int(glowRadius); composited_ && i > 0; i -= 2) {
            QColor glow = ink_;
            // i runs 8, 6, 4, 2, giving strokes 20, 16, 12 and 8 wide with alphas from about 0.029
            // up to 0.115. They overlap, so the glow thickens towards the line.
            glow.setAlphaF(float(glowOpacity * 0.18 * (1.0 - double(i) / (glowRadius + 2))));
            p.strokePath(ring, QPen(glow, lineWidth + 2 * i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        QColor fill = ink_;
        fill.setAlphaF(float(fillAlpha));
        if (composited_)
            p.fillPath(ring, fill);
        p.strokePath(ring, QPen(ink_, lineWidth));
    }
    QPainter p(&discLayer_);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-part_.topLeft());
    // A stroke is centred on its path, so the ellipse shrinks by half the border to keep the white
    // edge inside the badge.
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

void RingView::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    // The ratio can change when the window moves to another screen; the old pictures would then be
    // blurred or too fine.
    if (outlineLayer_.isNull() || outlineLayer_.devicePixelRatio() != ratio)
        drawLayers(ratio);
    QPainter p(this);
    if (!right_) {
        p.setOpacity(opacity_);
        p.drawImage(QPoint(0, 0), outlineLayer_);
        p.setOpacity(1);
    }
    p.drawImage(QPoint(0, 0), discLayer_);
}
