/*
 * Draws a row as an icon tile followed by one line of text, in a widget of fixed size. The drawing
 * itself is static and takes all it needs as arguments, so other buttons can share the face; the
 * widget's own paintFace only supplies its members and current palette.
 */
#include "gui/dock/dock_row.h"

#include "base/dock/dock_rows.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"

#include <QPainter>

namespace gui {

namespace {
constexpr double rowIconSide = 26;
constexpr double leading = 12;
constexpr double trailing = 10;
constexpr double rowSpacing = 8;
} // namespace

DockRow::DockRow(QString icon, Palette::Tone color, QString title, platform::Defaults* defaults, QWidget* parent)
    : TileButton(12, color, defaults, parent),
      icon_(std::move(icon)),
      color_(std::move(color)),
      title_(std::move(title))
{
    setFixedSize(DockRows::rowWidth, height);
    setFont(Look::font(font(), Look::Text::callout, QFont::Medium));
    setAccessibleName(title_);
}

// An unchanged icon returns early and causes no repaint.
void DockRow::setIcon(const QString& icon)
{
    if (icon == icon_)
        return;
    icon_ = icon;
    update();
}

void DockRow::paintRow(QPainter& p, const QRectF& r, const QString& icon, const QColor& color, const QString& title,
                       const QFont& font, const QColor& text)
{
    const QRectF tile(r.left() + leading, r.center().y() - rowIconSide / 2, rowIconSide, rowIconSide);
    IconTile::paint(p, tile, icon, color);
    // The text gets what is left between the tile and the trailing margin. For a row from 0 to 176
    // the tile spans 12 to 38, and the line starts at 46 and is 120 wide.
    const QRectF line(tile.right() + rowSpacing, r.top(), r.right() - trailing - tile.right() - rowSpacing, r.height());
    p.setFont(font);
    p.setPen(text);
    // One line: a long title is cut, never wrapped.
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(title, Qt::ElideRight, line.width()));
}

void DockRow::paintFace(QPainter& p, const QRectF& r)
{
    // The tone is resolved at each paint, so a changed palette needs no stored colour updated.
    paintRow(p, r, icon_, color_.in(palette()), title_, font(), palette().color(QPalette::WindowText));
}

} // namespace gui
