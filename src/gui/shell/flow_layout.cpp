/*
 * Places items in wrapped rows. One routine, arrange(), serves both questions Qt asks:
 * heightForWidth() runs it as a dry run for the height, and setGeometry() runs it again to move
 * the items. Sharing it keeps the measured height and the real placement in agreement.
 */
#include "gui/shell/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <utility>

FlowLayout::FlowLayout(int hSpacing, int vSpacing) : h_(hSpacing), v_(vSpacing) { setContentsMargins(0, 0, 0, 0); }

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt() unlinks each one before it is deleted.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return int(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int i) const { return i >= 0 && i < items_.size() ? items_[i] : nullptr; }

QLayoutItem* FlowLayout::takeAt(int i) { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::sizeHint() const
{
    int w = 0, height = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        w += (w ? h_ : 0) + s.width();
        height = std::max(height, s.height());
    }
    return {w, height};
}

QSize FlowLayout::minimumSize() const
{
    QSize s;
    for (QLayoutItem* item : items_)
        s = s.expandedTo(item->minimumSize());
    return s;
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    int x = rect.x(), y = rect.y(), line = 0;
    QList<std::pair<QLayoutItem*, QPoint>> placed;
    // A row's height is known only once the row is complete, so items wait in `placed` until then.
    // In a row 30 high, an item 20 high moves down 5.
    auto flush = [&] {
        if (apply)
            for (const auto& [item, at] : placed) {
                const QSize s = item->sizeHint();
                item->setGeometry(QRect(QPoint(at.x(), at.y() + (line - s.height()) / 2), s));
            }
        placed.clear();
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        // With width 100, gap 8 and items 40, 40 and 20 wide, the third would start at 96 and end
        // at 116, so it wraps. The first item of a row never wraps, even when wider than the row.
        if (x > rect.x() && x + s.width() > rect.right() + 1) {
            flush();
            x = rect.x();
            y += line + v_;
            line = 0;
        }
        placed.append({item, QPoint(x, y)});
        x += s.width() + h_;
        line = std::max(line, s.height());
    }
    flush();
    return y + line - rect.y();
}
