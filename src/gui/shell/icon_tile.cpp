/*
 * Draws a symbol over a rounded gradient tile. The widget's paint event and outside callers share
 * the static paint(), which takes its measures from the shorter side of the rectangle and restores
 * the painter's state afterwards.
 */
#include "gui/shell/icon_tile.h"

#include "base/look/palette_shapes.h"
#include "gui/shell/symbols.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

IconTile::IconTile(QString symbol, Palette::Tone color, double size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), color_(std::move(color)), size_(size)
{
    // A fractional size rounds up so the tile isn't clipped: 22.5 gives a 23-pixel widget.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void IconTile::paint(QPainter& p, const QRectF& rect, const QString& symbol, const QColor& color)
{
    const Shapes::IconTile shape{std::min(rect.width(), rect.height())};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const Palette::Gradient g = Palette::gradient(color);
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, g.top);
    fill.setColorAt(1, g.bottom);
    QPainterPath tile;
    tile.addRoundedRect(rect, shape.cornerRadius(), shape.cornerRadius());
    p.fillPath(tile, fill);
    const double s = shape.symbolPoints();
    Symbols::paint(p, QRectF(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s), symbol, Qt::white);
    p.restore();
}

void IconTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The tone is resolved at each paint, so a repaint after a palette change uses the new scheme.
    paint(p, QRectF(0, 0, size_, size_), symbol_, color_.in(palette()));
}
