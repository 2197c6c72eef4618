#include "gui/checklist/checklist_table.h"

#include "base/checklist/checklist_actions.h"
#include "base/checklist/checklist_model.h"
#include "gui/checklist/checklist_look.h"
#include "gui/checklist/checklist_menu.h"
#include "gui/checklist/checklist_table_model.h"
#include "gui/shell/look.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Draws a cell's text in its role's colour: a state tag in its tone, caption size and medium
// weight; the dimmed columns in the secondary colour; a dropped row's title struck through.
class ChecklistCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(o, index);
        const bool selected = o->state & QStyle::State_Selected;
        QColor text = o->palette.color(QPalette::Text);
        if (const QVariant tone = index.data(ChecklistTableModel::toneRole); tone.isValid()) {
            o->font = ChecklistLook::tagFont(o->font);
            text = ChecklistLook::tone(ChecklistTexts::Tone(tone.toInt()), o->palette);
        } else if (index.data(ChecklistTableModel::secondaryRole).toBool()) {
            text = Look::secondary(o->palette);
        }
        if (index.data(ChecklistTableModel::struckRole).toBool())
            o->font.setStrikeOut(true);
        if (!selected) {
            o->palette.setColor(QPalette::Text, text);
            o->palette.setColor(QPalette::WindowText, text);
        }
    }
};

} // namespace

ChecklistTable::ChecklistTable(ChecklistModel& board, QWidget* parent)
    : QTableView(parent), board_(board), lines_(new ChecklistTableModel(board, this))
{
    setObjectName(QStringLiteral("checklistTable"));
    setModel(lines_);
    setItemDelegate(new ChecklistCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(false);
    // Tab leaves the table for the next control; the arrows move between lines.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->hide();
    // One height for every line: the view then lays out 2000 rows without asking each.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    QHeaderView* h = horizontalHeader();
    h->setSectionsClickable(false);
    h->setHighlightSections(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setMinimumSectionSize(0);
    const struct {
        int column;
        int width; // 0: grows with the window
    } widths[]
        = {{ChecklistTableModel::number, 30},     {ChecklistTableModel::repo, 72},  {ChecklistTableModel::title, 0},
           {ChecklistTableModel::description, 0}, {ChecklistTableModel::state, 70}, {ChecklistTableModel::estimate, 58},
           {ChecklistTableModel::took, 48},       {ChecklistTableModel::proof, 0}};
    // A fixed column is never narrower than its longest figure in this font ("10h30m").
    const QFontMetrics fm(font());
    const int figures
        = fm.horizontalAdvance(QStringLiteral("10h30m")) + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    for (const auto& w : widths) {
        h->setSectionResizeMode(w.column, w.width ? QHeaderView::Fixed : QHeaderView::Stretch);
        const bool timed = w.column == ChecklistTableModel::estimate || w.column == ChecklistTableModel::took;
        if (w.width)
            h->resizeSection(w.column, timed ? std::max(w.width, figures) : w.width);
    }
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { takeSelection(); });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { menuAt(pos); });
    // A hidden table (the window on its board) catches up when it shows.
    connect(&board_, &ChecklistModel::changed, this, [this] {
        if (isVisible())
            follow();
    });
    follow();
}

void ChecklistTable::showEvent(QShowEvent* event)
{
    follow();
    QTableView::showEvent(event);
}

int ChecklistTable::lineOf(qint64 id) const { return lines_->rowOf(id); }

void ChecklistTable::follow()
{
    // The Repo column is there on a workspace board only.
    setColumnHidden(ChecklistTableModel::repo, !board_.workspace());
    syncing_ = true;
    lines_->sync();
    QItemSelection want;
    for (const qint64 id : board_.selection()) {
        const int row = lines_->rowOf(id);
        if (row >= 0)
            want.select(lines_->index(row, 0), lines_->index(row, ChecklistTableModel::columns - 1));
    }
    QItemSelection have = selectionModel()->selection();
    // Compared as sets of lines: a selection made of other ranges may still be the same lines.
    QSet<int> haveRows, wantRows;
    for (const QModelIndex& i : have.indexes())
        haveRows.insert(i.row());
    for (const QModelIndex& i : want.indexes())
        wantRows.insert(i.row());
    if (haveRows != wantRows)
        selectionModel()->select(want, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void ChecklistTable::takeSelection()
{
    if (syncing_)
        return;
    QSet<qint64> ids;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        ids.insert(lines_->idAt(i.row()));
    if (ids != board_.selection())
        board_.setSelection(ids);
}

void ChecklistTable::menuAt(const QPoint& pos)
{
    const QModelIndex at = indexAt(pos);
    if (!at.isValid())
        return;
    // The menu acts on the line under the pointer, one of the clicked lines.
    ChecklistMenu::popup(ChecklistActions::entries(board_, lines_->item(at.row())), viewport()->mapToGlobal(pos), this);
}

void ChecklistTable::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        const QModelIndexList rows = selectionModel()->selectedRows();
        if (rows.size() == 1) {
            // The row's own "Drop…", when its list offers one.
            for (const ChecklistMenuEntry& e : ChecklistActions::entries(board_, lines_->item(rows.first().row())))
                if (e.label == QStringLiteral("Drop\u2026") && e.run)
                    e.run();
        } else if (rows.size() > 1) {
            for (const ChecklistMenuEntry& e : ChecklistActions::bulk(board_))
                if (e.label == QStringLiteral("Drop\u2026") && e.run)
                    e.run();
        }
        event->accept();
        return;
    }
    // Return selects, and does nothing more.
    QTableView::keyPressEvent(event);
}
