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

namespace Look {

QFrame* divider(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Plain);
    tint(f, Palette::separator().in(f->palette()));
    return f;
}

QFont scaled(QFont font, double factor, std::optional<QFont::Weight> weight)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(6.0, font.pointSizeF() * factor));
    if (weight)
        font.setWeight(*weight);
    return font;
}

void tint(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    if (p.color(QPalette::WindowText) == color && p.color(QPalette::Text) == color && p.color(QPalette::ButtonText) == color)
        return;
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

QColor secondary(const QPalette& palette)
{
    return Palette::secondary().in(palette);
}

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
