/*
 * Turns clicks and drags on the list into changes of the history model. Each handler finds its
 * line with `indexAt`; a point beside the lines gives row -1, for which the list model has no
 * line. While a drag moves, `hover` keeps the model's drop target in step with the folder header
 * under the pointer, and both leaving and dropping clear it. A drop bypasses Qt's own handling and
 * goes straight to `dropOn`.
 */
#include "gui/history/sidebar_list_view.h"

#include "base/history/history_model.h"
#include "gui/history/sidebar_delegate.h"
#include "gui/history/sidebar_list_model.h"

#include <QDragMoveEvent>
#include <QHelpEvent>
#include <QToolTip>

SidebarListView::SidebarListView(HistoryModel& model, SidebarListModel& rows, QWidget* parent)
    : QListView(parent), model_(model), rows_(rows)
{
    setModel(&rows_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Must come before the drag and drop settings: static movement switches dragging and the
    // viewport's drops off.
    setMovement(QListView::Static);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragDropOverwriteMode(true);
    setDefaultDropAction(Qt::CopyAction);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SidebarListView::toggleFold(int row)
{
    const SessionLine* r = rows_.row(row);
    if (!r || r->kind != SessionLine::Kind::folder || !r->folder)
        return;
    QSet<QString> folded = model_.collapsed();
    // `remove` tells whether the id was there. With {a, b} folded, a click on a leaves {b}, and
    // the next one gives {a, b} again.
    if (!folded.remove(r->folder->id))
        folded.insert(r->folder->id);
    model_.setCollapsed(folded);
}

void SidebarListView::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex at = indexAt(e->position().toPoint());
    if (const SessionLine* r = rows_.row(at.row());
        r && r->kind == SessionLine::Kind::folder && e->button() == Qt::LeftButton) {
        // Skips the base class, so a left press on a header neither selects it nor begins a drag.
        toggleFold(at.row());
        return;
    }
    QListView::mousePressEvent(e);
}

void SidebarListView::hover(int row)
{
    const SessionLine* r = rows_.row(row);
    if (r && r->kind == SessionLine::Kind::folder && r->folder) {
        // Move events keep coming over the same header; the model hears only of a change.
        if (model_.dropTarget() != r->folder->id)
            model_.setDropTarget(r->folder->id);
        return;
    }
    if (model_.dropTarget())
        model_.setDropTarget(std::nullopt);
}

void SidebarListView::dragMoveEvent(QDragMoveEvent* e)
{
    // The base class may ignore the event, so it has to run before the accept below.
    QListView::dragMoveEvent(e);
    const QModelIndex at = indexAt(e->position().toPoint());
    hover(at.isValid() ? at.row() : -1);
    // Every drop target takes the drop, whatever its point inside the row.
    if (at.isValid() && (rows_.flags(at) & Qt::ItemIsDropEnabled))
        e->acceptProposedAction();
}

void SidebarListView::dragLeaveEvent(QDragLeaveEvent* e)
{
    QListView::dragLeaveEvent(e);
    hover(-1);
}

void SidebarListView::dropEvent(QDropEvent* e)
{
    const QModelIndex at = indexAt(e->position().toPoint());
    // Put out first, so the light also goes when the drop is refused.
    hover(-1);
    if (at.isValid() && rows_.dropOn(at.row(), SidebarListModel::dropped(e->mimeData()))) {
        // Reports a copy, because a view that started the drag would clear or remove its own line
        // after a move.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return;
    }
    e->ignore();
}

bool SidebarListView::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QModelIndex at = indexAt(help->pos());
        const SessionLine* r = rows_.row(at.row());
        const QString text = r && SidebarDelegate::tileRect(visualRect(at)).contains(help->pos())
                                 ? SidebarDelegate::tileHelp(*r)
                                 : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Handled here in every case, so the base class shows no tooltip of its own.
        return true;
    }
    return QListView::viewportEvent(e);
}
