/*
 * Recomputes a view's layout, fixes the view's height from the result, and resizes the window
 * around it.
 */
#include "gui/shell/fit_height.h"

#include <QLayout>
#include <QWidget>

namespace gui {

void fitHeight(QWidget* view, int width)
{
    QLayout* l = view->layout();
    // Discards cached sizes so the height reflects the current content.
    l->invalidate();
    l->activate();
    const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height();
    view->setFixedHeight(h);
    if (QWidget* w = view->window(); w != view && w->isWindow())
        w->adjustSize();
}

} // namespace gui
