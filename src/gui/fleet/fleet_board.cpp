/*
 * Paints the fleet's cards on one tall canvas inside a scroll area and turns a click on a card
 * into nodeOpened. draw() stores the nodes, focus and time, and the canvas reads them back from
 * its owner when it paints. Painting and clicking both ask cards() for the rectangles, so what is
 * seen and what is hit agree, and a rectangle's index is its node's index. The canvas height
 * follows from the number of nodes and the viewport's width, so relayout() runs when either
 * changes.
 */
#include "gui/fleet/fleet_board.h"

#include "base/agent_window/mission_palette.h"
#include "base/fleet/fleet_card_grid.h"
#include "gui/fleet/fleet_paint.h"
#include "gui/shell/fitted_label.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {

constexpr double kBoardPad = 12, kBoardRowGap = 6, kBoardTile = 24, kBoardDot = 9;

// Lays the card out from the top down with y as the running edge, except the run row, which is
// measured up from the bottom.
void paintFleetCard(QPainter& p, const QRectF& card, const FleetNode& n, bool focused, const QDateTime& now,
                    const QFont& base, const QPalette& pal)
{
    QPainterPath shape;
    // The canvas tests clicks against the same 12 point corners; keep the two equal.
    shape.addRoundedRect(card, 12, 12);
    p.fillPath(shape, FleetPaint::cardFill(pal));
    if (focused) {
        p.setPen(QPen(FleetPaint::accent(pal), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
    // The clip starts after the focus ring, because half of its 2.5 point line lies outside the
    // shape and would be cut off. The restore at the end lifts the clip again, or the next card
    // would be painted inside this one's outline.
    p.save();
    p.setClipPath(shape);
    const QRectF inner = card.adjusted(kBoardPad, kBoardPad, -kBoardPad, -kBoardPad);
    const QFont headline = Look::font(base, Look::Text::headline);
    const QFont caption = Look::font(base, Look::Text::caption);
    const QFont caption2 = Look::font(base, Look::Text::caption2);
    const QFontMetricsF hm(headline), cm(caption), c2m(caption2);
    const Mission* mission = n.agent.mission ? &*n.agent.mission : nullptr;

    // Header: tile, title, and the status dot at the right.
    const double headH = std::max(kBoardTile, hm.height());
    IconTile::paint(p, QRectF(inner.left(), inner.top() + (headH - kBoardTile) / 2, kBoardTile, kBoardTile),
                    n.agent.icon, MissionPalette::color(mission).in(pal));
    FleetPaint::dot(p, QPointF(inner.right() - kBoardDot / 2, inner.top() + headH / 2), kBoardDot, n.status, pal);
    const double titleLeft = inner.left() + kBoardTile + 8;
    // What is left between tile and dot, with 8 points to each. On a card 220 wide starting at 0,
    // the inner box runs from 12 to 208 and the title from 44 to 191, so 147 points before it is
    // elided.
    const QRectF titleBox(titleLeft, inner.top(), inner.right() - kBoardDot - 8 - titleLeft, headH);
    p.setFont(headline);
    p.setPen(FleetPaint::text(pal));
    p.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft, hm.elidedText(n.title, Qt::ElideRight, titleBox.width()));
    double y = inner.top() + headH + kBoardRowGap;

    // Kind and schedule; sources on at most two lines.
    p.setFont(caption);
    p.setPen(Look::secondary(pal));
    const QString kindLine = n.kind + QStringLiteral(" \u00B7 ") + n.schedule;
    p.drawText(QRectF(inner.left(), y, inner.width(), cm.height()), Qt::AlignVCenter | Qt::AlignLeft,
               cm.elidedText(kindLine, Qt::ElideRight, inner.width()));
    y += cm.height() + kBoardRowGap;
    p.setPen(Look::tertiary(pal));
    // y moves on by the lines really returned, so with short sources the chips sit higher.
    const QStringList lines = FittedLabel::wrapped(n.sources, caption, int(inner.width()), 2);
    for (const QString& line : lines) {
        p.drawText(QRectF(inner.left(), y, inner.width(), cm.lineSpacing()), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += cm.lineSpacing();
    }
    y += kBoardRowGap;

    // The team as chips on one row; those past the card's edge are cut by it.
    if (n.children) {
        double x = inner.left();
        p.setFont(caption2);
        for (const FleetNode& c : *n.children) {
            // 6 points of padding on either side of the name.
            const double w = c2m.horizontalAdvance(c.title) + 12;
            const QRectF chip(x, y, w, c2m.height() + 4);
            QColor fill = MissionPalette::color(c.title, c.agent.mission ? &*c.agent.mission : nullptr).in(pal);
            fill.setAlphaF(0.2);
            QPainterPath capsule;
            capsule.addRoundedRect(chip, chip.height() / 2, chip.height() / 2);
            p.fillPath(capsule, fill);
            p.setPen(FleetPaint::text(pal));
            p.drawText(chip, Qt::AlignCenter, c.title);
            x += w + 4;
        }
    }

    // The run row at the bottom.
    p.setFont(caption2);
    p.setPen(Look::secondary(pal));
    // Placed from the card's bottom edge whatever y has reached, so the run rows line up across
    // cards of equal height.
    const QRectF bottom(inner.left(), inner.bottom() - c2m.height(), inner.width(), c2m.height());
    const QString next
        = n.status == FleetNode::complete ? FleetNode::complete : QStringLiteral("next ") + n.nextLabel(now);
    const double nextW = c2m.horizontalAdvance(next);
    p.drawText(bottom, Qt::AlignVCenter | Qt::AlignRight, next);
    // "next" is measured first and keeps its full width; "last" is elided into the rest. With 196
    // points inside and a "next" of 60, "last" gets 196 - 60 - 8 = 128.
    p.drawText(bottom.adjusted(0, 0, -nextW - 8, 0), Qt::AlignVCenter | Qt::AlignLeft,
               c2m.elidedText(QStringLiteral("last ") + n.lastLabel(now), Qt::ElideRight, bottom.width() - nextW - 8));
    p.restore();
}

} // namespace

// Nested in FleetBoard so that it can read the board's private nodes, focus and time instead of
// keeping copies.
class FleetBoard::Canvas : public QWidget {
public:
    explicit Canvas(FleetBoard& owner) : owner_(owner) { setCursor(Qt::PointingHandCursor); }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QList<QRectF> rects = owner_.cards();
        for (qsizetype i = 0; i < rects.size(); ++i) {
            // Cards outside the exposed part are skipped, so scrolling costs only the cards that
            // come into view.
            if (!rects[i].intersects(QRectF(e->rect())))
                continue;
            const FleetNode& n = owner_.nodes_[i];
            paintFleetCard(p, rects[i], n, owner_.focus_ && *owner_.focus_ == n.agent.name, owner_.now_, font(),
                           palette());
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        const QList<QRectF> rects = owner_.cards();
        for (qsizetype i = 0; i < rects.size(); ++i) {
            QPainterPath shape;
            shape.addRoundedRect(rects[i], 12, 12);
            // The rounded shape is tested, so a click just outside a corner's curve opens nothing.
            if (shape.contains(e->position())) {
                emit owner_.nodeOpened(owner_.nodes_[i]);
                return;
            }
        }
    }

private:
    FleetBoard& owner_;
};

FleetBoard::FleetBoard(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on, so the viewport's width doesn't depend on the content's height. A bar that came
    // and went would change the width, and with it the columns and the height again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // relayout() sizes the canvas itself.
    setWidgetResizable(false);
    canvas_ = new Canvas(*this);
    setWidget(canvas_);
    setAccessibleName(QStringLiteral("Fleet cards"));
}

QWidget* FleetBoard::grid() const { return canvas_; }

QList<QRectF> FleetBoard::cards() const { return FleetCardGrid::cards(int(nodes_.size()), canvas_->width()); }

// The same nodes, focus and time draw nothing; a new time alone repaints, since the "last" and
// "next" labels are worked out from it.
void FleetBoard::draw(const QList<FleetNode>& nodes, const std::optional<QString>& focus, const QDateTime& now)
{
    if (nodes == nodes_ && focus == focus_ && now == now_)
        return;
    // Compared before nodes_ is replaced; the height depends on the count, not on what the cards
    // say.
    const bool count = nodes.size() != nodes_.size();
    nodes_ = nodes;
    focus_ = focus;
    now_ = now;
    if (count)
        relayout();
    canvas_->update();
}

void FleetBoard::relayout()
{
    const int w = viewport()->width();
    // Rounded up so the bottom row keeps its last fraction of a point: 412.3 becomes 413.
    canvas_->resize(w, int(std::ceil(FleetCardGrid::height(int(nodes_.size()), w))));
}

void FleetBoard::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}
