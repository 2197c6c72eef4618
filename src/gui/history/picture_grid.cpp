/*
 * Shows the model's pictures as a grid whose thumbnails are fetched only when their cells are
 * drawn. refresh() turns the model's list into items that carry their paths, and the delegate
 * paints each from the ThumbCache or requests it and repaints on arrival. A click picks the
 * picture in the model and then shows its turn; a double click opens the file. An item's row is
 * also its index in paths_, so the two must change together.
 */
#include "gui/history/picture_grid.h"

#include "base/history/history_model.h"
#include "base/history/history_row_text.h"
#include "base/history/thumb_cache.h"
#include "gui/history/thumb.h"
#include "platform/desktop.h"
#include "platform/opener.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

constexpr int gap = 8;
const int pathRole = Qt::UserRole + 1;

// Draws each visible cell from the cache and asks for the pictures not there yet; the view is
// repainted when one arrives. A picture the cache let go is asked for again when it is drawn;
// one that did not decode is not asked for again.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(HistoryModel& model, QListView* view) : QStyledItemDelegate(view), model_(model), view_(view) {}

    // Only the address is kept, so the cache must outlive its use here. The marks belong to the
    // old cache; forgetting them lets every picture be asked of the new one.
    void setCache(ThumbCache& cache)
    {
        cache_ = &cache;
        forget();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {PictureGrid::cell, int(PictureGrid::cell * 0.7)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override
    {
        const QString path = index.data(pathRole).toString();
        const int px = Thumb::pixels(PictureGrid::cell);
        std::optional<QImage> image = cache_->cached(path, px);
        if (!image && !asked_.contains(path) && !failed_.contains(path)) {
            // Marked before the request, so repaints in the meantime do not ask again, and an
            // answer given during the call would still find the mark to remove.
            asked_.insert(path);
            QPointer<QListView> view = view_;
            ThumbCache* cache = cache_;
            // The view is the context, so the answer never reaches a delegate that has gone.
            cache_->request(path, px, view_, [this, view, path, cache](const std::optional<QImage>& got) {
                // A late answer from a replaced cache is dropped; it would otherwise clear or set
                // marks that now belong to the new one.
                if (cache != cache_)
                    return;
                asked_.remove(path);
                if (!got)
                    failed_.insert(path);
                else if (view)
                    view->viewport()->update();
            });
        }
        const QSizeF s(PictureGrid::cell, PictureGrid::cell * 0.7);
        // QRect::center() rounds down, since its right edge is left + width - 1. For a rect at 0
        // that is 100 wide the centre is 49; adding 1 gives 50, and taking off half of 100 puts
        // the frame at 0.
        const QRectF frame(QPointF(o.rect.center().x() + 1 - s.width() / 2, o.rect.center().y() + 1 - s.height() / 2),
                           s);
        Thumb::paint(*p, frame.adjusted(0.25, 0.25, -0.25, -0.25), image, o.palette);
        if (model_.pickedImage() == path) {
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            QPen outline(o.palette.color(QPalette::Highlight));
            outline.setWidthF(3);
            p->setPen(outline);
            QPainterPath edge;
            // Inset by half the 3-point pen, so the whole outline stays within the frame.
            edge.addRoundedRect(frame.adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
            p->drawPath(edge);
            p->restore();
        }
    }

    void forget()
    {
        asked_.clear();
        failed_.clear();
    }

private:
    HistoryModel& model_;
    QListView* view_;
    ThumbCache* cache_ = &ThumbCache::shared();
    // Paths whose answer is still due, and below them those that came back without an image. Both
    // are mutable because paint() is const.
    mutable QSet<QString> asked_;
    mutable QSet<QString> failed_;
};

} // namespace

PictureGrid::PictureGrid(HistoryModel& model, QWidget* parent) : QListView(parent), model_(model)
{
    setObjectName(QStringLiteral("pictureGrid"));
    items_ = new QStandardItemModel(this);
    setModel(items_);
    cells_ = new CellDelegate(model_, this);
    setItemDelegate(cells_);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    // The picked picture lives in the model and is outlined by the delegate, so the view keeps no
    // selection of its own.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(10, 10, 10, 10);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& i) { pick(i.row()); });
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex& i) { openCell(i.row()); });
    layoutCells();
}

void PictureGrid::refresh()
{
    QStringList paths;
    QStringList helps;
    for (const auto& [path, turn] : model_.pictures()) {
        paths << path;
        helps << HistoryRowText::pictureHelp(turn);
    }
    // Items are rebuilt only when the list of paths differs, so an unrelated change leaves the
    // rows alone. The repaint at the end runs either way, since the picked picture may have
    // changed.
    if (paths != paths_) {
        paths_ = paths;
        items_->clear();
        for (int i = 0; i < paths_.size(); ++i) {
            auto* item = new QStandardItem;
            item->setData(paths_[i], pathRole);
            item->setToolTip(helps[i]);
            item->setEditable(false);
            items_->appendRow(item);
        }
    }
    viewport()->update();
}

void PictureGrid::pick(int i)
{
    if (i < 0 || i >= paths_.size())
        return;
    // A copy, because by the time the timer fires refresh() may have put another path at this row.
    const QString path = paths_[i];
    model_.setPickedImage(path);
    QPointer<PictureGrid> self = this;
    QTimer::singleShot(0, this, [self, path] {
        if (self)
            self->model_.showTurnOf(path);
    });
}

void PictureGrid::setCache(ThumbCache& cache)
{
    // The cast holds because the constructor stores a CellDelegate in cells_.
    static_cast<CellDelegate*>(cells_)->setCache(cache);
    viewport()->update();
}

// Gives false for a row out of range or a path that is not a picture; otherwise the result of
// open_ when it is set, or else of the desktop's opener.
bool PictureGrid::openCell(int i)
{
    if (i < 0 || i >= paths_.size() || !ThumbCache::isPicture(paths_[i]))
        return false;
    return open_ ? open_(paths_[i]) : platform::Desktop::current().opener().openFile(paths_[i]);
}

void PictureGrid::resizeEvent(QResizeEvent* e)
{
    QListView::resizeEvent(e);
    layoutCells();
}

// Columns of at least 100 points that share the width, 8 points apart.
void PictureGrid::layoutCells()
{
    // A viewport narrower than one cell counts as one cell wide, so the sizes below stay positive.
    const int width = std::max(cell, viewport()->width());
    // One gap is added to the width because n columns have only n - 1 gaps. At 424 points, 432 /
    // 108 gives 4 columns of 100; at 423 it gives 3 columns of 135.
    const int columns = std::max(1, (width + gap) / (cell + gap));
    const int cellWidth = (width - (columns - 1) * gap) / columns;
    setGridSize(QSize(cellWidth + gap, int(cell * 0.7) + gap));
    // The gap is already part of the grid size.
    setSpacing(0);
}
