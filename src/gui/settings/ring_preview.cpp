/*
 * Paints a numbered ring and shows one around a sample field. The painting function stands apart
 * from the widget, which supplies the frame, margin and look from the guide's geometry helpers.
 * For a blinking look an animation stores each new opacity and asks for a repaint, so painting
 * itself only reads state.
 */
#include "gui/settings/ring_preview.h"

#include "base/settings/guide_pane.h"
#include "gui/shell/look.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace gui {

void paintRing(QPainter& p, const QRectF& frame, double inset, const Guide::RingLook& look, const QPalette& palette,
               int number)
{
    // Worked out from the frame's size alone, so the outline and badge are relative to its corner;
    // both are moved by topLeft() before use.
    const Guide::RingParts parts = Guide::ringParts(frame.size(), inset, look.circle, false);
    const QRectF outline = parts.outline.translated(frame.topLeft());
    const QColor color = look.color.in(palette);
    QPainterPath path;
    if (look.circle)
        path.addEllipse(outline);
    else
        path.addRoundedRect(outline, Guide::RingParts::corner, Guide::RingParts::corner);
    // Paired with the restore at the end, so the caller's pen, brush, font and render hints come
    // back unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The glow: wider strokes fading outwards, radius 8 around the ring.
    for (int i = 4; i >= 1; --i) {
        QColor glow = color;
        // Widest and faintest first: i = 4 gives alpha 0.096 on a stroke 16 wider, which is 8 on
        // each side, and i = 1 gives 0.384 on one 4 wider. The strokes overlap near the ring, so
        // the glow is strongest there.
        glow.setAlphaF(0.8 * 0.12 * (5 - i));
        p.setPen(QPen(glow, Guide::RingParts::stroke + 4.0 * i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    QColor fill = color;
    fill.setAlphaF(0.08);
    p.setBrush(fill);
    p.setPen(QPen(color, Guide::RingParts::stroke));
    p.drawPath(path);

    // Drawn last, so the badge covers the ring where they meet.
    const QPointF centre = parts.badge + frame.topLeft();
    const double r = Guide::RingParts::badgeSize / 2;
    p.setBrush(color);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(centre, r, r);
    QFont f = p.font();
    f.setPointSizeF(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), Qt::AlignCenter, QString::number(number));
    p.restore();
}

RingPreview::RingPreview(Guide::RingLook look, QWidget* parent) : QWidget(parent), look_(std::move(look))
{
    setObjectName(QStringLiteral("ringPreview"));
    setFixedHeight(int(GuidePane::previewHeight));
    // ringFrame() reads look_, which the initialiser list has already set. The extra 4 leaves room
    // to the right of the frame.
    setMinimumWidth(int(ringFrame().right()) + 4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (look_.blink) {
        // The ring's opacity goes from 1 to 0.35 over 0.7 s and back, as the guide's rings do.
        pulse_ = new QVariantAnimation(this);
        pulse_->setStartValue(1.0);
        pulse_->setEndValue(0.35);
        pulse_->setDuration(700);
        pulse_->setEasingCurve(QEasingCurve::InOutSine);
        connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            opacity_ = v.toDouble();
            update();
        });
        connect(pulse_, &QVariantAnimation::finished, this, [this] {
            // Turning round at each end makes the fade continuous, 1.4 s for a full cycle; a plain
            // repeat would jump from 0.35 back to 1.
            pulse_->setDirection(pulse_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                    : QAbstractAnimation::Forward);
            pulse_->start();
        });
        pulse_->start();
    }
}

QRectF RingPreview::field() const { return GuidePane::sampleField(); }

QRectF RingPreview::ringFrame() const { return Guide::ringFrame(field(), look_.circle); }

bool RingPreview::blinking() const { return pulse_ && pulse_->state() == QAbstractAnimation::Running; }

void RingPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF f = field();
    p.setPen(QPen(Palette::separator().in(palette()), 1));
    p.setBrush(palette().color(QPalette::Base));
    // The half-unit inset keeps the whole of the one-wide border inside the field.
    p.drawRoundedRect(f.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setPen(Look::secondary(palette()));
    p.drawText(f, Qt::AlignLeft | Qt::AlignVCenter, GuidePane::sampleText);
    // Set only after the field and its text are painted, so the ring alone fades.
    p.setOpacity(opacity_);
    paintRing(p, ringFrame(), Guide::ringMargin(look_.circle), look_, palette(), 1);
}

} // namespace gui
