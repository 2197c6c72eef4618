#include "gui/highlight/highlight_panels_view.h"

#include "base/highlight/pen_style.h"
#include "gui/highlight/selection_view.h"
#include "platform/geometry.h"
#include "platform/windows.h"

#include <QApplication>
#include <QWindow>

#include <algorithm>

namespace gui {

HighlightPanelsView::HighlightPanelsView(platform::OwnWindows& windows, platform::Defaults& defaults, Backdrop backdrop)
    : windows_(windows), defaults_(defaults), backdrop_(std::move(backdrop))
{
    // A quit while the dim shows (Ctrl+Q reaches the panel) takes the panels down while the
    // application still exists: the app's own view outlives it and must not delete widgets then.
    if (QCoreApplication* app = QCoreApplication::instance())
        quitting_ = QObject::connect(app, &QCoreApplication::aboutToQuit, [this] { drop(); });
}

HighlightPanelsView::~HighlightPanelsView()
{
    QObject::disconnect(quitting_);
    if (QCoreApplication::instance())
        drop();
}

void HighlightPanelsView::drop()
{
    for (const auto& v : views_)
        delete v.data();
    views_.clear();
    keysFrom_.clear();
}

void HighlightPanelsView::show(const QList<std::shared_ptr<Selection>>& selections)
{
    close();
    const double width = PenStyle::width(defaults_);
    const Palette::Tone color = PenStyle::color(defaults_);
    // Our own window in front, or our own menu chosen: the panels take no other app's front.
    QWidget* before = QApplication::activeWindow();
    const bool keys
        = before || std::any_of(selections.begin(), selections.end(), [](const auto& s) { return s->takesKeys; });
    // Every screen is pictured before the first panel covers one.
    QList<QImage> backdrops;
    for (const auto& s : selections)
        backdrops << (backdrop_ ? backdrop_(s->place) : QImage());
    for (qsizetype i = 0; i < selections.size(); ++i) {
        const auto& s = selections[i];
        auto* v = new SelectionView(s, width, color);
        v->setBackdrop(backdrops[i]);
        Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
        flags.setFlag(Qt::WindowDoesNotAcceptFocus, !keys);
        v->setWindowFlags(flags);
        v->setAttribute(Qt::WA_ShowWithoutActivating, !keys);
        v->setAttribute(Qt::WA_TranslucentBackground);
        v->setObjectName(QStringLiteral("highlightPanel"));
        v->setGeometry(platform::qtFromAx(s->place, platform::primaryGeometry()).toRect());
        v->winId();
        if (QWindow* w = v->windowHandle()) {
            windows_.setNonActivating(w, keys);
            windows_.setAllSpaces(w, true);
            windows_.setLevel(w, level);
        }
        v->show();
        if (QWindow* w = v->windowHandle())
            windows_.orderFrontRegardless(w);
        views_ << v;
    }
    // The first panel takes the keyboard: Escape reaches the highlight, not a window under it.
    // The window that had it gets it back when the panels go.
    if (keys && !views_.isEmpty() && views_.first()) {
        keysFrom_ = before;
        views_.first()->activateWindow();
        views_.first()->setFocus(Qt::OtherFocusReason);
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
    views_[index]->hide();
}

void HighlightPanelsView::close()
{
    // The keyboard goes back only while the panel still has it: a person who clicked another
    // app since keeps it there (a window manager that ignores a request's time would honour
    // the late one and take the keyboard from under them).
    QWidget* back = keysFrom_.data();
    const bool keyed = back && !views_.isEmpty() && views_.first() && views_.first()->windowHandle()
                       && windows_.hasKeyboard(views_.first()->windowHandle());
    for (const auto& v : views_) {
        if (!v)
            continue;
        v->hide();
        v->deleteLater();
    }
    views_.clear();
    if (keyed && back->isVisible())
        back->activateWindow();
    keysFrom_.clear();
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
