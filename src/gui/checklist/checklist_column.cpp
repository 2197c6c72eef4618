/*
 * One column of the board: a heading with a count over a list of cards. A drop on the cards or on
 * the frame around them is split into lines of text and handed to the board with this column's
 * list key; nothing here moves a card itself. The rows come up to date through follow(), which has
 * the column model sync with the board. A click sets the board's picked row, and a context menu
 * request opens the actions of the card under the pointer.
 */
#include "gui/checklist/checklist_column.h"

#include "base/checklist/checklist_actions.h"
#include "base/checklist/checklist_model.h"
#include "gui/checklist/checklist_card_delegate.h"
#include "gui/checklist/checklist_column_model.h"
#include "gui/checklist/checklist_menu.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// Any text passes, wherever it was dragged from; what its lines mean is left to the board's
// drop().
bool checklistTakesDrop(const QMimeData* mime) { return mime && mime->hasText(); }
} // namespace

void ChecklistCardList::dragEnterEvent(QDragEnterEvent* e)
{
    // The three drag handlers of this list do not call the base class, so the view's own drop
    // handling, which would go to the item model, does not run.
    if (!checklistTakesDrop(e->mimeData()))
        return e->ignore();
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

void ChecklistCardList::dragMoveEvent(QDragMoveEvent* e)
{
    if (!checklistTakesDrop(e->mimeData()))
        return e->ignore();
    // No highlight while a drag hovers: the column takes a drop anywhere.
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

void ChecklistCardList::dropEvent(QDropEvent* e)
{
    if (!checklistTakesDrop(e->mimeData()))
        return e->ignore();
    const QStringList texts = ChecklistColumn::texts(e->mimeData());
    // Copy, never move: the card leaves its column only when the engine says so.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // The list does not know its column's key, so it only reports the texts; the column connects
    // this signal to take().
    emit dropped(texts);
}

ChecklistColumn::ChecklistColumn(ChecklistModel& board, const QString& list, const QString& title, QWidget* parent)
    : QFrame(parent),
      board_(board),
      rows_(new ChecklistColumnModel(board, list, this)),
      cards_(new ChecklistCardList(this)),
      count_(new QLabel(this))
{
    setObjectName(QStringLiteral("column:") + list);
    // Covers the heading and the margins, which the card list does not reach.
    setAcceptDrops(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(Look::Margin::tight);
    col->setSpacing(Look::Space::small);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(Look::Space::tight, 0, Look::Space::tight, 0);
    auto* name = new QLabel(this);
    name->setObjectName(QStringLiteral("columnTitle"));
    name->setFont(Look::font(font(), Look::Text::headline));
    gui::Shown::setText(name, title);
    count_->setObjectName(QStringLiteral("columnCount"));
    Look::tint(count_, Palette::secondary());
    head->addWidget(name);
    head->addWidget(count_);
    head->addStretch(1);
    col->addLayout(head);

    cards_->setObjectName(QStringLiteral("cards:") + list);
    cards_->setModel(rows_);
    // Each column has a delegate of its own, and so its own kept sizes. Columns sharing one would
    // not share its width checks well, since a row's size is kept for a single width.
    cards_->setItemDelegate(new ChecklistCardDelegate(board_, cards_));
    cards_->setFrameShape(QFrame::NoFrame);
    cards_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cards_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lays the cards out again when the column is resized, as their height depends on the width at
    // which their text wraps.
    cards_->setResizeMode(QListView::Adjust);
    // Cards are measured forty at a time between turns of the event loop, so a column of
    // a thousand never holds the window still.
    cards_->setLayoutMode(QListView::Batched);
    cards_->setBatchSize(40);
    // A drag starts from the selected card; the outline, not the selection, shows the picked row.
    cards_->setSelectionMode(QAbstractItemView::SingleSelection);
    cards_->setDragEnabled(true);
    cards_->setAcceptDrops(true);
    cards_->setDropIndicatorShown(false);
    cards_->setDragDropMode(QAbstractItemView::DragDrop);
    // After a drag that ends as a move, an item view removes the dragged rows from its model; a
    // copy leaves them in place.
    cards_->setDefaultDropAction(Qt::CopyAction);
    cards_->setContextMenuPolicy(Qt::CustomContextMenu);
    // With neither the list nor its viewport filled, the rounded ground drawn by paintEvent()
    // shows between the cards.
    cards_->viewport()->setAutoFillBackground(false);
    cards_->setAutoFillBackground(false);
    connect(cards_, &ChecklistCardList::dropped, this, [this](const QStringList& texts) { take(texts); });
    col->addWidget(cards_, 1);

    connect(cards_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            board_.setPicked(rows_->item(i.row()).id);
    });
    connect(cards_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // An item view gives this position in viewport coordinates, which is why the viewport also
        // does the mapping to the screen below. Empty ground has no card and opens no menu.
        const QModelIndex i = cards_->indexAt(pos);
        if (!i.isValid())
            return;
        ChecklistMenu::popup(ChecklistActions::entries(board_, rows_->item(i.row())),
                             cards_->viewport()->mapToGlobal(pos), this);
    });
    // Fills the column now, so it need not wait for the board's first change.
    follow();
}

const QString& ChecklistColumn::list() const { return rows_->list(); }

QRect ChecklistColumn::cardRect(qint64 id) const
{
    const int row = rows_->rowOf(id);
    // The rectangle is in the coordinates of the list's viewport; it is empty for a card that is
    // not in this column.
    return row < 0 ? QRect() : cards_->visualRect(rows_->index(row));
}

void ChecklistColumn::follow()
{
    // The number is asked of the board by list key, not counted from the rows shown here.
    count_->setText(QString::number(board_.count(rows_->list())));
    if (!rows_->sync())
        cards_->viewport()->update(); // the outline follows the picked row
}

QStringList ChecklistColumn::texts(const QMimeData* mime)
{
    QStringList out;
    // One entry per line, with empty lines dropped: "12\n\n15\n" gives "12" and "15".
    for (const QString& line : mime->text().split(u'\n'))
        if (!line.isEmpty())
            out << line;
    return out;
}

// Both ways of dropping end here, and all the lines of one drop go to the board in a single call,
// so it sees them together and in order.
void ChecklistColumn::take(const QStringList& texts) { board_.drop(texts, rows_->list()); }

void ChecklistColumn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Look::secondary(palette());
    fill.setAlphaF(0.08);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(shape, fill);
}

void ChecklistColumn::dragEnterEvent(QDragEnterEvent* e)
{
    if (!checklistTakesDrop(e->mimeData()))
        return e->ignore();
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

void ChecklistColumn::dropEvent(QDropEvent* e)
{
    if (!checklistTakesDrop(e->mimeData()))
        return e->ignore();
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // The frame calls take() directly, where the card list goes through its signal; the result is
    // the same.
    take(texts(e->mimeData()));
}
