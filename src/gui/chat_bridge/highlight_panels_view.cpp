/*
 * Covers each selection's place on screen with a frameless panel that never takes the focus.
 * show() replaces whatever panels are up, and the position of a panel in views_ is that of its
 * selection in the list given, which is the index redraw() and orderOut() take. An entry may turn
 * null, so each use checks for that, and the entry keeps its place until close() clears the list.
 */
#include "gui/chat_bridge/highlight_panels_view.h"

#include "base/chat_bridge/pen_style.h"
#include "gui/chat_bridge/selection_view.h"
#include "platform/geometry.h"
#include "platform/windows.h"

#include <QWindow>

namespace gui {

HighlightPanelsView::HighlightPanelsView(platform::OwnWindows& windows, platform::Defaults& defaults, Backdrop backdrop)
    : windows_(windows), defaults_(defaults), backdrop_(std::move(backdrop))
{
}

HighlightPanelsView::~HighlightPanelsView()
{
    // Deletes directly instead of through the event loop; deleting a null entry does nothing.
    for (const auto& v : views_)
        delete v.data();
}

void HighlightPanelsView::show(const QList<std::shared_ptr<Selection>>& selections)
{
    // Earlier panels are hidden before the new backdrops are asked for.
    close();
    const double width = PenStyle::width(defaults_);
    const Palette::Tone color = PenStyle::color(defaults_);
    // Every screen is pictured before the first panel covers one.
    QList<QImage> backdrops;
    // Adds one entry per selection, a null image when there is no backdrop function, so
    // backdrops[i] matches selections[i] below.
    for (const auto& s : selections)
        backdrops << (backdrop_ ? backdrop_(s->place) : QImage());
    for (qsizetype i = 0; i < selections.size(); ++i) {
        const auto& s = selections[i];
        auto* v = new SelectionView(s, width, color);
        v->setBackdrop(backdrops[i]);
        v->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
        v->setAttribute(Qt::WA_ShowWithoutActivating);
        v->setAttribute(Qt::WA_TranslucentBackground);
        v->setObjectName(QStringLiteral("highlightPanel"));
        v->setGeometry(platform::qtFromAx(s->place, platform::primaryGeometry()).toRect());
        // Asking for the id creates the native window, without which windowHandle() would be null
        // here; the window settings are thus in place before the panel first appears.
        v->winId();
        if (QWindow* w = v->windowHandle()) {
            windows_.setNonActivating(w, false);
            windows_.setAllSpaces(w, true);
            windows_.setLevel(w, level);
        }
        v->show();
        if (QWindow* w = v->windowHandle())
            windows_.orderFrontRegardless(w);
        views_ << v;
    }
}

void HighlightPanelsView::redraw(int index)
{
    if (index >= 0 && index < views_.size() && views_[index])
        views_[index]->update();
}

void HighlightPanelsView::orderOut(int index)
{
    if (index < 0 || index >= views_.size() || !views_[index])
        return;
    if (QWindow* w = views_[index]->windowHandle())
        windows_.orderOut(w);
    // The entry stays in views_, so the indices of the other panels do not shift.
    views_[index]->hide();
}

void HighlightPanelsView::close()
{
    for (const auto& v : views_) {
        if (!v)
            continue;
        v->hide();
        v->deleteLater();
    }
    views_.clear();
}

QList<SelectionView*> HighlightPanelsView::views() const
{
    QList<SelectionView*> out;
    for (const auto& v : views_)
        if (v)
            out << v.data();
    return out;
}

} // namespace gui
