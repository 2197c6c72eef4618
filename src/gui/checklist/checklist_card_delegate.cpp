/*
 * Measures and draws one card of a column. sizeHint() and paint() add up the same parts in the
 * same order, title, description and footer, using shared helpers and fonts, so a change of
 * spacing in one needs the same change in the other. The fonts and the measured sizes are kept
 * between calls, and the sizes depend on the fonts they were measured in.
 */
#include "gui/checklist/checklist_card_delegate.h"

#include "base/checklist/checklist_model.h"
#include "base/checklist/checklist_texts.h"
#include "base/look/palette.h"
#include "gui/checklist/checklist_column_model.h"
#include "gui/checklist/checklist_look.h"
#include "gui/shell/look.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

const ChecklistItem* checklistCardItem(const QModelIndex& index)
{
    // Works only for an index straight from a ChecklistColumnModel, not through a proxy. For
    // another model or a row past the end it gives null, and the callers then measure or draw
    // nothing.
    const auto* m = qobject_cast<const ChecklistColumnModel*>(index.model());
    return m && index.row() < m->rowCount() ? &m->item(index.row()) : nullptr;
}

// The description cut after three lines, the last one ending in an ellipsis when more follows.
QStringList checklistCardAbout(const QString& text, const QFont& font, qreal width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With two lines done, the third takes all the remaining text, not just what the layout
        // put on it, so the ellipsis appears only if that rest is too wide. simplified() turns
        // line breaks into spaces to keep it on one line. Shorter texts leave the loop at the
        // invalid line above.
        if (lines.size() == 2) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

qreal checklistCardTitleHeight(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    // The rectangle is practically endless in height, so only the width decides where the title
    // wraps.
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text).height();
}

} // namespace

ChecklistCardDelegate::ChecklistCardDelegate(ChecklistModel& board, QObject* parent)
    : QStyledItemDelegate(parent), board_(board)
{
}

const ChecklistCardDelegate::Faces& ChecklistCardDelegate::faces(const QFont& base) const
{
    // A column measures a thousand cards in one font: its faces are made once.
    if (!faces_ || faces_->base != base) {
        // Kept sizes do not record their font, so they must go whenever the font changes.
        sizes_.clear();
        const QFont title = Look::font(base, Look::Text::callout, QFont::Medium);
        const QFont caption = Look::font(base, Look::Text::caption);
        const QFont tag = ChecklistLook::tagFont(base);
        faces_.emplace(Faces{base, title, caption, tag, QFontMetricsF(title), QFontMetricsF(caption),
                             std::max(QFontMetricsF(caption).height(), QFontMetricsF(tag).height())});
    }
    return *faces_;
}

QSize ChecklistCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ChecklistItem* item = checklistCardItem(index);
    if (!item)
        return {};
    const Faces& f = faces(option.font);
    // With at least 40 of width, the text has 40 - 2 * 8 = 24 left even in a column not yet laid
    // out.
    const int width = std::max(40, option.rect.width());
    // A card keeps its size while its words and its column's width stay: after one change on a
    // board of thousands, only the changed card is measured again.
    auto kept = sizes_.constFind(item->id);
    // The footer is not compared, because it adds the same height whatever it says.
    if (kept != sizes_.cend() && kept->width == width && kept->text == item->text && kept->about == item->about)
        return kept->size;
    const qreal inner = width - 2 * inset;
    qreal h = inset + checklistCardTitleHeight(item->text, f.titleMetrics, inner);
    if (item->about && !item->about->isEmpty())
        h += Look::Space::tight
             + checklistCardAbout(*item->about, f.caption, inner).size() * f.captionMetrics.lineSpacing();
    h += Look::Space::tight + f.footer + inset;
    // Rounded up so that no part is cut, then the space below the card is added: parts of 71.2
    // make a card of 72 and a row of 78.
    const QSize size(width, int(std::ceil(h)) + gap);
    // Replaces the earlier entry of the same row. Entries of rows that have left the column stay
    // until the font changes.
    sizes_.insert(item->id, {width, item->text, item->about, size});
    return size;
}

void ChecklistCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ChecklistItem* item = checklistCardItem(index);
    if (!item)
        return;
    const Faces& f = faces(option.font);
    const QPalette& pal = option.palette;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The half pixel puts a 1-wide outline on whole pixels, and the bottom also leaves the gap
    // free: a row 100 high holds a card of 100 - 0.5 - 6.5 = 93.
    QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5 - gap);
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    p->fillPath(shape, Palette::background().in(pal));
    const bool picked = board_.picked() == item->id;
    QColor edge = Look::secondary(pal);
    edge.setAlphaF(0.2);
    QPen pen(picked ? ChecklistLook::accent(pal) : edge, picked ? 2.0 : 1.0);
    if (picked) {
        // A 2-point outline drawn inside the card, so the next card's outline never covers it.
        QPainterPath inner;
        // The path now lies 1 inside the row's edge, so the 2-wide pen covers 0 to 2; on the outer
        // path it would start at -0.5.
        inner.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        p->strokePath(inner, pen);
    } else {
        p->strokePath(shape, pen);
    }

    const qreal inner = card.width() - 2 * inset;
    qreal y = card.top() + inset;
    const qreal x = card.left() + inset;
    const QColor text = pal.color(QPalette::WindowText);
    const QColor dim = Look::secondary(pal);
    p->setPen(text);
    p->setFont(f.title);
    const qreal th = checklistCardTitleHeight(item->text, f.titleMetrics, inner);
    p->drawText(QRectF(x, y, inner, th), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, item->text);
    y += th;
    if (item->about && !item->about->isEmpty()) {
        y += Look::Space::tight;
        p->setPen(dim);
        p->setFont(f.caption);
        const qreal ls = f.captionMetrics.lineSpacing();
        for (const QString& line : checklistCardAbout(*item->about, f.caption, inner)) {
            // Each line is drawn by itself without wrapping, and steps down by the same line
            // spacing that sizeHint() counts.
            p->drawText(QRectF(x, y, inner, ls), Qt::AlignLeft | Qt::AlignTop, line);
            y += ls;
        }
    }
    y += Look::Space::tight;
    // The footer: "#42", the tag on the now list, then the estimate and the time taken.
    const QStringList footer = ChecklistTexts::cardFooter(*item);
    const qreal fh = f.footer;
    qreal fx = x;
    // Draws one footer word at fx and moves fx past it, so the order of the calls is the order on
    // the card. The rectangle ends at the card's inner edge, and its width stops at zero once the
    // words have used up the line.
    auto word = [&](const QString& s, const QFont& font, const QColor& c) {
        p->setFont(font);
        p->setPen(c);
        const qreal w = QFontMetricsF(font).horizontalAdvance(s);
        p->drawText(QRectF(fx, y, std::max(0.0, x + inner - fx), fh), Qt::AlignLeft | Qt::AlignVCenter, s);
        fx += w + Look::Space::small;
    };
    // value(0) gives an empty string for an empty footer, where at(0) would fail. The remaining
    // parts start at 1 below, so that the tag can stand between them.
    word(footer.value(0), f.caption, dim);
    if (item->list == QLatin1String("now")) {
        const ChecklistTexts::Tag tag = ChecklistTexts::stateTag(*item);
        word(tag.text, f.tag, ChecklistLook::tone(tag.tone, pal));
    }
    for (qsizetype i = 1; i < footer.size(); ++i)
        word(footer.at(i), f.caption, dim);
    p->restore();
}
