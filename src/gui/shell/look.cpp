#include "gui/shell/look.h"

#include "base/look/palette.h"
#include "gui/shell/symbols.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace Look {

QFrame* divider(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Plain);
    tint(f, Palette::separator().in(f->palette()));
    return f;
}

QFont font(QFont base, Text style, std::optional<QFont::Weight> weight)
{
    // Points of each style on the desktop's 13-point body text, in the order of Text.
    static constexpr double points[] = {20, 17, 15, 13, 13, 12, 11, 10, 9.5};
    const double ratio = points[int(style)] / 13.0;
    if (base.pointSizeF() <= 0 && base.pixelSize() > 0)
        base.setPixelSize(std::max(1, int(std::lround(base.pixelSize() * ratio))));
    else
        base.setPointSizeF(std::max(7.0, (base.pointSizeF() > 0 ? base.pointSizeF() : 10) * ratio));
    if (weight)
        base.setWeight(*weight);
    else if (style == Text::headline)
        base.setWeight(QFont::DemiBold);
    return base;
}

void tint(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    if (p.color(QPalette::WindowText) == color && p.color(QPalette::Text) == color
        && p.color(QPalette::ButtonText) == color)
        return;
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

QColor secondary(const QPalette& palette) { return Palette::secondary().in(palette); }

QColor tertiary(const QPalette& palette)
{
    QColor c = secondary(palette);
    c.setAlphaF(c.alphaF() * 0.7);
    return c;
}

QPixmap roundedPicture(const QImage& image, const QSize& box, qreal radius)
{
    const QSize fit = image.size().scaled(box, Qt::KeepAspectRatio);
    QPixmap out(fit);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(fit)), radius, radius);
    p.setClipPath(clip);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(fit)), image);
    return out;
}

QLabel* symbol(const QString& name, const QColor& color, int side, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("symbol:") + name);
    l->setPixmap(symbolPixmap(name, color, side, parent));
    l->setFixedSize(side, side);
    // A window moved to a screen of another density still shows the whole symbol.
    l->setScaledContents(true);
    return l;
}

QPixmap symbolPixmap(const QString& name, const QColor& color, int points, const QWidget* widget)
{
    return QPixmap::fromImage(Symbols::image(name, color, points, widget ? widget->devicePixelRatioF() : 1.0));
}

} // namespace Look
