/*
 * Shows the missions through a list-backed model, a delegate that paints the Mission cell, and a
 * view that sizes that column and turns clicks on it into nodeOpened. FleetTable::draw stores the
 * focus, passes the nodes to the model and then fits the column, in that order, because the later
 * steps read what the earlier ones stored. The model keeps nodes and one time, and works out the
 * cell texts when asked. Painting, column fitting and click testing all reckon with the same dot,
 * gap and padding, and must stay in step.
 */
#include "gui/fleet/fleet_table.h"

#include "gui/fleet/fleet_paint.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Together these put the title 4 + 8 + 6 = 18 from the cell's left edge.
constexpr int kTableDot = 8, kTableGap = 6, kTableCellPad = 4;

} // namespace

void FleetTableModel::show(const QList<FleetNode>& nodes, const QDateTime& now)
{
    // A different number of rows resets the model, since dataChanged can only speak of rows that
    // already exist. With an equal number the rows are compared by position, so a mere reordering
    // shows up as a change in each row whose node differs.
    if (nodes.size() != nodes_.size()) {
        beginResetModel();
        nodes_ = nodes;
        now_ = now;
        endResetModel();
        return;
    }
    // The new list is in place before any signal goes out, so whoever answers dataChanged by
    // reading the model gets the new nodes.
    const QList<FleetNode> old = std::exchange(nodes_, nodes);
    for (int r = 0; r < nodes_.size(); ++r)
        if (old[r] != nodes_[r])
            emit dataChanged(index(r, 0), index(r, count - 1));
    // The relative texts move with the clock; the view asks again only for the rows in view.
    if (std::exchange(now_, now) != now && !nodes_.isEmpty())
        emit dataChanged(index(0, last), index(int(nodes_.size()) - 1, next));
}

QString FleetTableModel::text(int row, int column) const
{
    // A row outside the list gives an empty text, as an unknown column does below.
    if (row < 0 || row >= nodes_.size())
        return {};
    const FleetNode& n = nodes_[row];
    switch (column) {
    case mission:
        return n.title;
    case kind:
        return n.kind;
    case sources:
        return n.sources;
    case schedule:
        return n.schedule;
    case last:
        return n.lastLabel(now_);
    case next:
        return n.nextLabel(now_);
    case status:
        return n.status;
    default:
        return {};
    }
}

QVariant FleetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Sources also answers as a tooltip, so its full text can be read where the stretched column
    // cuts it short.
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() == sources))
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignVCenter | Qt::AlignLeft);
    return {};
}

QVariant FleetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // In the order of the Column enum, which indexes it. A new column needs an entry here, a case
    // in text and a width in FleetTable's constructor.
    static const char* const titles[] = {"Mission", "Kind", "Sources", "Schedule", "Last", "Next", "Status"};
    return section >= 0 && section < count ? QObject::tr(titles[section]) : QVariant();
}

namespace {

// The Mission cell: the status dot and the title, bold for the focused mission.
class FleetMissionCell : public QStyledItemDelegate {
public:
    // The table becomes the delegate's QObject parent and deletes it; setItemDelegateForColumn
    // does not take ownership.
    explicit FleetMissionCell(FleetTable& table) : QStyledItemDelegate(&table), table_(table) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const FleetNode& n = table_.table().nodes()[index.row()];
        const QRect r = option.rect.adjusted(kTableCellPad, 0, -kTableCellPad, 0);
        // QRect's centre is a whole number, so the half brings the dot to the true middle of an
        // odd height: a row 25 high from 0 has its centre at 12, and the dot sits at 12.5.
        FleetPaint::dot(*p, QPointF(r.left() + kTableDot / 2.0, r.center().y() + 0.5), kTableDot, n.status,
                        option.palette);
        QFont f = option.font;
        f.setBold(table_.focus() && *table_.focus() == n.agent.name);
        p->save();
        p->setFont(f);
        p->setPen(FleetPaint::text(option.palette));
        const QRect text = r.adjusted(kTableDot + kTableGap, 0, 0, 0);
        // Elided with the metrics of the font it is drawn in, as bold text needs more room than
        // plain.
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(f).elidedText(n.title, Qt::ElideRight, text.width()));
        p->restore();
    }

private:
    FleetTable& table_;
};

} // namespace

FleetTable::FleetTable(QWidget* parent) : QTableView(parent)
{
    // Has to come before the column widths, as the header has no sections to size until the model
    // provides its columns.
    setModel(&model_);
    setItemDelegateForColumn(FleetTableModel::mission, new FleetMissionCell(*this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* h = horizontalHeader();
    h->setSectionsClickable(false);
    h->setHighlightSections(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setMinimumSectionSize(40);
    const struct {
        int column;
        int width; // 0: shares the room left
    } widths[] = {{FleetTableModel::mission, 140},  {FleetTableModel::kind, 60},  {FleetTableModel::sources, 0},
                  {FleetTableModel::schedule, 130}, {FleetTableModel::last, 110}, {FleetTableModel::next, 110},
                  {FleetTableModel::status, 70}};
    for (const auto& w : widths) {
        if (w.width == 0) {
            h->setSectionResizeMode(w.column, QHeaderView::Stretch);
        } else {
            // Fixed stops the user from dragging the section, but resizeSection still works from
            // code; fitMissionColumn relies on that to change the Mission width later.
            h->setSectionResizeMode(w.column, QHeaderView::Fixed);
            h->resizeSection(w.column, w.width);
        }
    }
    setAccessibleName(QStringLiteral("Fleet table"));
}

void FleetTable::draw(const QList<FleetNode>& nodes, const std::optional<QString>& focus, const QDateTime& now)
{
    // Compared before focus_ is overwritten. The model knows nothing of the focus and sends no
    // signal when it moves, so the viewport is repainted explicitly to move the bold title.
    const bool refocused = focus != focus_;
    focus_ = focus;
    model_.show(nodes, now);
    fitMissionColumn();
    if (refocused)
        viewport()->update();
}

void FleetTable::fitMissionColumn()
{
    // As wide as the widest title drawn bold (the focused one is), so none is cut while the
    // sources take what is left; never so wide that the sources have under 120.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics m(bold);
    int needed
        = m.horizontalAdvance(model_.headerData(FleetTableModel::mission, Qt::Horizontal, Qt::DisplayRole).toString());
    for (const FleetNode& n : model_.nodes())
        needed = std::max(needed, m.horizontalAdvance(n.title));
    // A widest title of 150 needs 150 + 8 + 8 + 6 + 2 = 174.
    needed += 2 * kTableCellPad + kTableDot + kTableGap + 2;
    QHeaderView* h = horizontalHeader();
    int fixed = 0;
    for (int c = 0; c < model_.columnCount(); ++c)
        if (c != FleetTableModel::mission && c != FleetTableModel::sources)
            fixed += h->sectionSize(c);
    // With the constructor's widths the fixed columns take 480. A viewport of 900 leaves room for
    // 300, so a needed 174 is granted in full and the sources get 246. At 700 the room is 100, but
    // the floor of 140 wins and the sources are left with 80.
    const int room = viewport()->width() - fixed - 120;
    const int width = std::max(140, std::min(needed, room));
    if (h->sectionSize(FleetTableModel::mission) != width)
        h->resizeSection(FleetTableModel::mission, width);
}

void FleetTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitMissionColumn();
}

QRect FleetTable::missionStack(int row) const
{
    const QRect cell = visualRect(model_.index(row, FleetTableModel::mission));
    if (!cell.isValid() || row >= model_.nodes().size())
        return {};
    const FleetNode& n = model_.nodes()[row];
    QFont f = font();
    f.setBold(focus_ && *focus_ == n.agent.name);
    // A cell of 174 has 152 for text; a title of 100 then makes a clickable strip of 114. In a
    // very narrow cell this goes negative, which is why the width is held at 0 or more below.
    const int textRoom = cell.width() - 2 * kTableCellPad - kTableDot - kTableGap;
    const int w = kTableDot + kTableGap + std::min(textRoom, QFontMetrics(f).horizontalAdvance(n.title));
    return QRect(cell.left() + kTableCellPad, cell.top(), std::max(0, w), cell.height());
}

void FleetTable::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The event, indexAt and missionStack all use viewport coordinates, so the point needs no
    // mapping.
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!at.isValid() || at.column() != FleetTableModel::mission)
        return;
    // The signal passes a reference into the model's list, so a slot that wants to keep the node
    // must copy it.
    if (missionStack(at.row()).contains(event->position().toPoint()))
        emit nodeOpened(model_.nodes()[at.row()]);
}
