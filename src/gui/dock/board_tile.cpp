/*
 * Paints the board's tile and toggles the board on a click. The owners are asked for the board at
 * each click and each paint, so the tile holds no copy that could go stale.
 */
#include "gui/dock/board_tile.h"

#include "base/dock/dock_rows.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"

#include <QPainter>

namespace gui {

BoardTile::BoardTile(DockOwners& owners, platform::Defaults* defaults, QWidget* parent)
    : TileButton(12, Palette::indigo(), defaults, parent), owners_(owners)
{
    setObjectName(QStringLiteral("boardTile"));
    setFixedSize(DockRows::rowWidth, 48);
    setToolTip(QStringLiteral("The board: what's planned, in progress and done, for every repo. Click again to close"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // With no board set the click does nothing.
        if (owners_.board())
            owners_.board().toggle();
    });
}

QString BoardTile::subtitle() const
{
    const auto& board = owners_.board();
    // Both an unset callback and one that gives no name lead to the general text.
    const std::optional<QString> name = board.workspace ? board.workspace() : std::nullopt;
    return name.value_or(QStringLiteral("Tasks for this repo"));
}

void BoardTile::paintFace(QPainter& p, const QRectF& r)
{
    const QRectF icon(r.left() + 12, r.center().y() - 15, 30, 30);
    IconTile::paint(p, icon, QStringLiteral("checklist"), Palette::indigo().in(palette()));
    const QFont title = Look::font(font(), Look::Text::callout, QFont::Medium);
    const QFont caption = Look::font(font(), Look::Text::caption);
    const QFontMetricsF tf(title), cf(caption);
    // In 176 points the text starts at 12 + 30 + 10 = 52 and has 176 - 12 - 52 = 112, past which
    // the subtitle is elided.
    const double left = icon.right() + 10, width = r.right() - 12 - left;
    const double top = r.center().y() - (tf.height() + 1 + cf.height()) / 2;
    p.setFont(title);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRectF(left, top, width, tf.height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Board"));
    p.setFont(caption);
    p.setPen(Look::secondary(palette()));
    p.drawText(QRectF(left, top + tf.height() + 1, width, cf.height()), Qt::AlignLeft | Qt::AlignVCenter,
               cf.elidedText(subtitle(), Qt::ElideRight, width));
}

} // namespace gui
