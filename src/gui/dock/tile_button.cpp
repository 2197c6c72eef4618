/*
 * Draws a tile in layers and animates its press look. The button's pressed and released signals
 * run one animation that moves press_ between 0 and 1, and every step asks for a repaint.
 * paintEvent turns press_ into a scale, paints the surface, lets the subclass paint its face, then
 * lays the darkening over both. paintSurface is static and takes all it needs as arguments, so
 * other widgets can draw the same surface without being a TileButton.
 */
#include "gui/dock/tile_button.h"

#include "base/dock/dock_look.h"
#include "platform/defaults.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace gui {

TileButton::TileButton(double radius, std::optional<Palette::Tone> tint, platform::Defaults* defaults, QWidget* parent)
    : QAbstractButton(parent),
      radius_(radius),
      tint_(std::move(tint)),
      defaults_(defaults),
      animation_(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::ArrowCursor);
    animation_->setDuration(DockLook::pressMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        press_ = v.toDouble();
        update();
    });
    // Both directions start from the current press_, not from an end value: a release at 0.4 runs
    // from 0.4 back to 0, so a quick click does not jump.
    connect(this, &QAbstractButton::pressed, this, [this] {
        animation_->stop();
        animation_->setStartValue(press_);
        animation_->setEndValue(1.0);
        animation_->start();
    });
    connect(this, &QAbstractButton::released, this, [this] {
        animation_->stop();
        animation_->setStartValue(press_);
        animation_->setEndValue(0.0);
        animation_->start();
    });
}

void TileButton::setTint(std::optional<Palette::Tone> tint)
{
    // The tone is stored unresolved; paintEvent turns it into a colour with the palette of the
    // moment.
    if (tint == tint_)
        return;
    tint_ = std::move(tint);
    update();
}

void TileButton::paintSurface(QPainter& p, const QRectF& rect, double radius, const std::optional<QColor>& tint,
                              const QString& style, const QPalette& palette)
{
    const Palette::Scheme scheme = Palette::schemeOf(palette);
    const bool dark = scheme == Palette::Scheme::dark;
    const TileSurface s = DockLook::tile(style, dark, tint, Palette::quaternaryFill().in(scheme));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    // Shadows beneath the shape, each spread over a few rings for its blur.
    for (const TileSurface::Shadow& sh : s.shadows) {
        // A blur of 6 gives three rings that grow by 1, 2 and 3 px, each with a third of the
        // alpha. They overlap near the tile, so the shadow is strongest there and thins outwards.
        const int rings = sh.blur >= 1 ? 3 : 1;
        QColor c = sh.color;
        c.setAlphaF(c.alphaF() / rings);
        for (int i = 0; i < rings; ++i) {
            const double grow = sh.blur * (i + 1) / rings / 2;
            QPainterPath ring;
            ring.addRoundedRect(rect.adjusted(-grow, -grow + sh.down, grow, grow + sh.down), radius + grow,
                                radius + grow);
            // The tile's own shape is cut out, or the shadow would show through a translucent
            // fill.
            p.fillPath(ring.subtracted(shape), c);
        }
    }
    p.fillPath(shape, s.fill);
    if (s.edgeWidth > 0) {
        const double w = s.edgeWidth;
        // A stroke is centred on its path, so moving the path in by half the pen width keeps the
        // whole edge inside rect.
        const QRectF inner = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        QPen pen;
        pen.setWidthF(w);
        if (s.edgeFades) {
            // The fade ends at mid-height; below that the gradient stays clear, so the lower half
            // has no visible edge.
            QLinearGradient g(rect.topLeft(), QPointF(rect.left(), rect.center().y()));
            QColor clear = s.edgeTop;
            clear.setAlphaF(0);
            g.setColorAt(0, s.edgeTop);
            g.setColorAt(1, clear);
            pen.setBrush(g);
        } else {
            pen.setColor(s.edgeTop);
        }
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(inner, radius - w / 2, radius - w / 2);
    }
    p.restore();
}

void TileButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (press_ > 0) {
        // Shrunk about the centre and a little darker while pressed.
        const double k = 1 - (1 - DockLook::pressedScale) * press_;
        p.translate(r.center());
        p.scale(k, k);
        p.translate(-r.center());
    }
    // The style is read at every paint, so a changed setting shows with the next repaint. Without
    // defaults the tile is raised.
    const QString style = defaults_ ? DockLook::tileStyle(*defaults_) : QStringLiteral("raised");
    const std::optional<QColor> tint = tint_ ? std::optional(tint_->in(palette())) : std::nullopt;
    paintSurface(p, r, radius_, tint, style, palette());
    paintFace(p, r);
    if (press_ > 0) {
        QPainterPath shape;
        shape.addRoundedRect(r, radius_, radius_);
        // Drawn under the same transform as the face, so the darkening shrinks with the tile.
        p.fillPath(shape, QColor(0, 0, 0, int(255 * DockLook::pressedDarken * press_)));
    }
}

// Tests the centre of the pixel against the unshrunk shape, so the hit area stays the same during
// the press animation. With radius 10, pixel (0, 0) lies about 13.4 from the corner's centre and
// is outside.
bool TileButton::hitButton(const QPoint& pos) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    return shape.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

} // namespace gui
