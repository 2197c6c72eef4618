/*
 * Lays three columns over one shared model in a splitter. The columns hold no pointers to each
 * other, so a choice in one reaches the others through the model.
 */
#include "gui/snippets/lens_window_view.h"

#include "gui/snippets/lens_list_view.h"
#include "gui/snippets/lens_sets_view.h"

#include <QSplitter>
#include <QVBoxLayout>

LensWindowView::LensWindowView(LensEditor& editor, LensEditorPane::Env env, QWidget* parent)
    : QWidget(parent), ed_(editor)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    sets_ = new LensSetsView(editor, splitter_);
    list_ = new LensListView(editor, splitter_);
    pane_ = new LensEditorPane(editor, std::move(env), splitter_);
    sets_->setMinimumWidth(200);
    sets_->setMaximumWidth(260);
    list_->setMinimumWidth(260);
    list_->setMaximumWidth(420);
    // The window's ground under the sets column and the editor, reaching to its edges.
    for (QWidget* w : {static_cast<QWidget*>(sets_), static_cast<QWidget*>(pane_)}) {
        w->setAutoFillBackground(true);
        w->setBackgroundRole(QPalette::Window);
    }
    list_->setAutoFillBackground(true);
    list_->setBackgroundRole(QPalette::Base);
    splitter_->addWidget(sets_);
    splitter_->addWidget(list_);
    splitter_->addWidget(pane_);
    // Indexes follow the order of the addWidget calls above. Extra width goes to the editor pane,
    // the only column with a stretch factor.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 0);
    splitter_->setStretchFactor(2, 1);
    // The three add up to 980, the width the window is first given.
    splitter_->setSizes({210, 320, 450});
    layout->addWidget(splitter_);
}
