#include "gui/shell/banded_style.h"

#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <optional>

namespace {

// Rows per band. A scroll bar's fills are rectangles and lines, at most two spans a row (an
// outline's two sides), so a band stays under the count Qt splits (96 spans).
constexpr int scrollBarBandRows = 40;

// The device pixels `painter` draws `logical` into, when they are rows of one image under one
// rectangle of clip: nothing drawn through a view of them can land outside what the painter
// itself would have touched.
struct BandTarget {
    QImage* image = nullptr;
    QRect pixels;
};

std::optional<BandTarget> bandTarget(QPainter& painter, const QRect& logical)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return std::nullopt;
    auto* image = static_cast<QImage*>(engine->paintDevice());
    // Whole bytes per pixel and no colour table, so a band is a plain view of its rows.
    if (image->depth() < 8 || image->colorCount() > 0)
        return std::nullopt;
    const QTransform& toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale)
        return std::nullopt;
    QRegion clip = engine->systemClip().isEmpty() ? QRegion(image->rect()) : engine->systemClip();
    if (painter.hasClipping())
        clip &= toDevice.map(painter.clipRegion());
    const QRegion visible = clip & (toDevice.mapRect(QRectF(logical)).toAlignedRect() & image->rect());
    if (visible.rectCount() > 1)
        return std::nullopt;
    return BandTarget{image, visible.boundingRect()};
}

} // namespace

BandedStyle::BandedStyle(QStyle* base) : QProxyStyle(base) {}

void BandedStyle::install()
{
    if (qobject_cast<BandedStyle*>(QApplication::style()))
        return;
    // A style of the same name as the one in use (a -style argument or QT_STYLE_OVERRIDE included).
    QApplication::setStyle(new BandedStyle(QStyleFactory::create(QApplication::style()->name())));
}

void BandedStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const
{
    const std::optional<BandTarget> target
        = control == CC_ScrollBar && option && painter ? bandTarget(*painter, option->rect) : std::nullopt;
    if (!target || target->pixels.height() <= scrollBarBandRows) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QImage& image = *target->image;
    const QRect& pixels = target->pixels;
    // The painter's own writes go to these bytes too, so they are not detached from it.
    auto* bits = const_cast<uchar*>(image.constBits());
    const qsizetype line = image.bytesPerLine();
    const int bytesPerPixel = image.depth() / 8;
    const qreal ratio = image.devicePixelRatio();
    const QTransform toDevice = painter->deviceTransform();
    for (int top = pixels.top(); top <= pixels.bottom(); top += scrollBarBandRows) {
        const int rows = std::min(scrollBarBandRows, pixels.bottom() + 1 - top);
        QImage band(bits + top * line + pixels.left() * bytesPerPixel, pixels.width(), rows, line, image.format());
        band.setDevicePixelRatio(ratio);
        QPainter p(&band);
        p.setRenderHints(painter->renderHints());
        p.setFont(painter->font());
        p.setPen(painter->pen());
        p.setBrush(painter->brush());
        p.setBrushOrigin(painter->brushOrigin());
        p.setBackground(painter->background());
        p.setBackgroundMode(painter->backgroundMode());
        p.setLayoutDirection(painter->layoutDirection());
        p.setOpacity(painter->opacity());
        p.setCompositionMode(painter->compositionMode());
        // The same device pixels as the painter's, less the band's offset; the band's ratio
        // scales again what the transform already holds.
        p.setWorldTransform(toDevice * QTransform::fromTranslate(-pixels.left(), -top)
                            * QTransform::fromScale(1 / ratio, 1 / ratio));
        QProxyStyle::drawComplexControl(control, option, &p, widget);
    }
}
