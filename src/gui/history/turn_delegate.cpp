/*
 * Measures and draws the rows of the turn list: headings, and turns with a wrapped prompt, a pin
 * mark and a detail line. `sizeHint` and `paint` fetch the same row from `rows_` and break the
 * prompt with the same `lines_`, but each works out its own text width and spacing. A change to
 * the layout in one must be repeated in the other, or text is cut or leaves gaps.
 */
#include "gui/history/turn_delegate.h"

#include "base/history/history_row_text.h"
#include "gui/history/pin_mark.h"
#include "gui/history/turn_list_model.h"
#include "gui/shell/look.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int turnSide = 12;
constexpr int pad = 6;
} // namespace

TurnDelegate::TurnDelegate(const TurnListModel& rows, QObject* parent) : QStyledItemDelegate(parent), rows_(rows) {}

QSize TurnDelegate::sizeHint(const QStyleOptionViewItem& o, const QModelIndex& index) const
{
    const TurnListRow* r = rows_.row(index.row());
    const QFontMetrics body(o.font);
    const QFontMetrics caption(Look::font(o.font, Look::Text::caption));
    if (!r)
        return {};
    // A heading without text is only a gap of 4.
    if (r->kind == TurnListRow::Kind::section)
        return {200, r->text.isEmpty() ? 4 : caption.height() + 12};
    // A row 300 wide measures the prompt at 266 less the pin mark, while `paint` has 272 less the
    // mark, so the measure errs on the narrow side. Without a known width 260 is used, and 40 is
    // the least.
    const int width = std::max(40, o.rect.width() > 0 ? o.rect.width() - 2 * turnSide - PinMark::width - 10 : 260);
    const int lines = lines_.count(HistoryRowText::turnPrompt(*r->turn), o.font, width);
    // With a body line spacing of 16, a caption height of 13 and two prompt lines this is 12 + 32
    // + 3 + 13 = 60.
    return {200, 2 * pad + lines * body.lineSpacing() + 3 + caption.height()};
}

void TurnDelegate::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const
{
    const TurnListRow* r = rows_.row(index.row());
    if (!r)
        return;
    p->save();
    const QFont captionFont = Look::font(o.font, Look::Text::caption);
    const QFontMetrics caption(captionFont);
    if (r->kind == TurnListRow::Kind::section) {
        p->setFont(Look::font(o.font, Look::Text::caption, QFont::DemiBold));
        p->setPen(Look::secondary(o.palette));
        p->drawText(o.rect.adjusted(turnSide, 4, -turnSide, 0), Qt::AlignLeft | Qt::AlignVCenter, r->text);
        // Leaving early still has to undo the `save` above, or the heading's font and pen would
        // carry over to later rows.
        p->restore();
        return;
    }
    if (o.state & QStyle::State_Selected) {
        QColor c = o.palette.color(QPalette::Highlight);
        c.setAlphaF(0.22);
        QPainterPath path;
        path.addRoundedRect(QRectF(o.rect).adjusted(4, 1, -4, -1), 6, 6);
        p->fillPath(path, c);
    }
    const HistoryTurn& t = *r->turn;
    const QFontMetrics body(o.font);
    const QRect inner = o.rect.adjusted(turnSide, pad, -turnSide, -pad);
    // `right()` is the last pixel inside, hence the + 1: with `inner` from 12 to 287, a mark 16
    // wide covers 272 to 287.
    const QRect pin(inner.right() - PinMark::width + 1, inner.top() + 2, PinMark::width, body.height());
    const int textWidth = pin.left() - 4 - inner.left();
    const QStringList lines = lines_.of(HistoryRowText::turnPrompt(t), o.font, textWidth);
    p->setFont(o.font);
    p->setPen(o.palette.color(QPalette::Text));
    int y = inner.top();
    for (const QString& line : lines) {
        p->drawText(QRect(inner.left(), y, textWidth, body.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += body.lineSpacing();
    }
    PinMark::paint(*p, pin, r->pinned, o.widget);

    // The detail line.
    y = inner.top() + std::max<qsizetype>(1, lines.size()) * body.lineSpacing() + 3;
    // `y` counts at least one prompt line, so even an empty prompt keeps the detail line below the
    // pin mark's row.
    int x = inner.left();
    const QColor secondary = Look::secondary(o.palette);
    p->setFont(captionFont);
    p->setPen(secondary);
    // Draws at `x` and moves it on, so the order of the calls is the order on screen. A text 30
    // wide at 12 puts the next part at 48.
    auto text = [&](const QString& s) {
        const int w = caption.horizontalAdvance(s);
        p->drawText(QRect(x, y, w + 1, caption.height()), Qt::AlignLeft | Qt::AlignVCenter, s);
        x += w + 6;
    };
    // At a caption height of 13 the icon is 11 high with one pixel free above and below, and its
    // text starts 13 further right.
    auto label = [&](const QString& symbol, const QString& s) {
        const int iconSide = caption.height() - 2;
        p->drawPixmap(QRect(x, y + 1, iconSide, iconSide), Look::symbolPixmap(symbol, secondary, iconSide, o.widget));
        x += iconSide + 2;
        text(s);
    };
    // A part that is left out does not move `x`, so no hole stays in the line.
    if (const QString time = HistoryRowText::rowTime(t); !time.isEmpty())
        text(time);
    if (!t.images.isEmpty())
        label(QStringLiteral("photo"), QString::number(t.images.size()));
    if (t.tools >= 1)
        label(QStringLiteral("wrench.and.screwdriver"), QString::number(t.tools));
    text(HistoryRowText::outLine(t));
    p->restore();
}
