#pragma once
// The pictures of the shown session's turns as a grid of thumbnails 100 points wide, in columns
// of at least 100 points as the width allows. Cells are drawn only as they scroll into view,
// their pictures decoded on the pool and taken from the cache after. A click outlines the
// picture and shows its turn; a double click opens a file whose content is a picture.
#include <QImage>
#include <QListView>
#include <functional>

class HistoryModel;
class QStandardItemModel;
class QStyledItemDelegate;
class ThumbCache;

class PictureGrid : public QListView {
    Q_OBJECT
public:
    explicit PictureGrid(HistoryModel& model, QWidget* parent = nullptr);

    void refresh();
    // The paths of the cells in order.
    QStringList paths() const { return paths_; }
    // A click on cell `i`: the outline moves at once, the turn follows on the next turn of the
    // event loop.
    void pick(int i);
    // A double click on cell `i`; false when the file is not a picture or did not open.
    bool openCell(int i);
    using Open = std::function<bool(const QString&)>;
    void setOpen(Open open) { open_ = std::move(open); }
    // Where the cells' pictures are kept; the shared cache unless a test puts its own, which
    // must outlive the grid.
    void setCache(ThumbCache& cache);

    static constexpr int cell = 100;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutCells();

    HistoryModel& model_;
    QStandardItemModel* items_;
    QStyledItemDelegate* cells_;
    QStringList paths_;
    Open open_;
};
