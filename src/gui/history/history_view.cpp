/*
 * Builds the bar and the three-column splitter and redraws them from the model. A change in the
 * model only queues a refresh(), which shows or hides the sessions column and then passes the call
 * on to the toggle and each column. All of them are given the same model, so no data is handed
 * from one column to another here.
 */
#include "gui/history/history_view.h"

#include "base/foundation/wired.h"
#include "base/history/history_model.h"
#include "base/look/palette.h"
#include "gui/history/sessions_sidebar.h"
#include "gui/history/sessions_toggle.h"
#include "gui/history/turn_list_column.h"
#include "gui/look/fill_button.h"
#include "gui/shell/look.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

HistoryView::Env HistoryView::Env::app() { return wired::make<Env>("HistoryView::Env"); }

HistoryView::HistoryView(HistoryModel& model, Env env, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("historyView"));
    setMinimumSize(minimum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Look::Margin::none);
    column->setSpacing(Look::Space::none);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 2, 8, 2);
    toggle_ = new SessionsToggle(model_, bar);
    barRow->addWidget(toggle_);
    barRow->addStretch(1);
    fill_ = new FillButton(bar);
    barRow->addWidget(fill_);
    column->addWidget(bar);
    column->addWidget(Look::divider(this));

    split_ = new QSplitter(Qt::Horizontal, this);
    // Dragging a handle stops at a column's minimum width; the sessions column disappears only
    // through setVisible() in refresh().
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);
    column->addWidget(split_, 1);

    sidebarColumn_ = new QWidget(split_);
    Look::ground(sidebarColumn_, Palette::background());
    auto* sideCol = new QVBoxLayout(sidebarColumn_);
    sideCol->setContentsMargins(Look::Margin::none);
    sidebar_ = new SessionsSidebar(model_, env.ask, env.hooks, sidebarColumn_);
    sideCol->addWidget(sidebar_);
    sidebarColumn_->setMinimumWidth(260);
    sidebarColumn_->setMaximumWidth(380);

    middle_ = new TurnListColumn(model_, env.hooks, split_);
    middle_->setMinimumWidth(300);
    middle_->setMaximumWidth(480);

    detailScroll_ = new QScrollArea(split_);
    detailScroll_->setObjectName(QStringLiteral("detailScroll"));
    detailScroll_->setWidgetResizable(true);
    detailScroll_->setFrameShape(QFrame::NoFrame);
    // The detail is fitted to the viewport's width, and with this bar off, content that cannot
    // shrink that far has no bar to reach it by.
    detailScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detail_ = new TurnDetailView(model_, env.detail, detailScroll_);
    Look::ground(detail_, Palette::background());
    detailScroll_->setWidget(detail_);

    // The order sets the indexes that the stretch factors and sizes below rely on.
    split_->addWidget(sidebarColumn_);
    split_->addWidget(middle_);
    split_->addWidget(detailScroll_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 0);
    // Only the detail takes up the extra width when the window grows.
    split_->setStretchFactor(2, 1);
    // The sum is 1080, the default window width; a change to one should be matched in the other.
    split_->setSizes({290, 360, 430});

    // One redraw per turn of the event loop however many changes the model makes in it.
    connect(&model_, &HistoryModel::changed, this, [this] {
        if (refreshQueued_)
            return;
        refreshQueued_ = true;
        // With this view as the context, a queued call is dropped if the view is deleted first.
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    });
    refresh();
}

void HistoryView::refresh()
{
    // Cleared before the columns redraw, so a change the model makes during the redraw queues
    // another one instead of being lost.
    refreshQueued_ = false;
    sidebarColumn_->setVisible(model_.sessionsShown());
    toggle_->refresh();
    sidebar_->refresh();
    middle_->refresh();
    detail_->refresh();
}
