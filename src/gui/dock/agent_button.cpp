/*
 * Paints one tile from a held AgentTile value: setTile swaps the value and asks for a repaint, and
 * paintFace then works out the places of icon, name and dot from the rect and the font.
 */
#include "gui/dock/agent_button.h"
#include "gui/shell/shown.h"

#include "base/dock/dock_rows.h"
#include "gui/dock/agent_dot.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"

#include <QPainter>

namespace gui {

namespace {
constexpr double iconSide = 30;
constexpr double agentSpacing = 6;
constexpr double namePadding = 4;
constexpr double dotInset = 8;
} // namespace

AgentButton::AgentButton(const AgentTile& tile, platform::Defaults* defaults, QWidget* parent)
    : TileButton(12, tile.tint, defaults, parent), tile_(tile)
{
    setObjectName(QStringLiteral("agentTile"));
    setFixedSize(DockRows::tileWidth, DockRows::tileHeight);
    setFont(Look::font(font(), Look::Text::caption));
    Shown::setToolTip(this, tile_.tooltip);
    setAccessibleName(tile_.title);
}

bool AgentButton::setTile(const AgentTile& tile)
{
    // The early return depends on AgentTile's equality covering all that is painted, or a change
    // would stay unseen.
    if (tile == tile_)
        return false;
    tile_ = tile;
    setTint(tile_.tint);
    Shown::setToolTip(this, tile_.tooltip);
    setAccessibleName(tile_.title);
    update();
    return true;
}

void AgentButton::paintFace(QPainter& p, const QRectF& r)
{
    const QFontMetricsF fm(font());
    const double block = iconSide + agentSpacing + fm.height();
    // Icon, gap and name are centred as one block: with a font 14 high it is 50, so in 72 it
    // starts at 11.
    const double top = r.top() + (r.height() - block) / 2;
    const QRectF icon(r.center().x() - iconSide / 2, top, iconSide, iconSide);
    IconTile::paint(p, icon, tile_.symbol, tile_.tint.in(palette()));
    const QRectF line(r.left() + namePadding, icon.bottom() + agentSpacing, r.width() - 2 * namePadding, fm.height());
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, fm.elidedText(tile_.title, Qt::ElideRight, line.width()));
    // In a tile 84 wide the dot starts at 84 - 8 - 9 = 67.
    const QRectF dot(r.right() - dotInset - AgentDot::side, r.top() + dotInset, AgentDot::side, AgentDot::side);
    AgentDot::paint(p, dot, tile_.dot, palette());
}

} // namespace gui
