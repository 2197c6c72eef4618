#pragma once
// The highlighter's dimming panels as windows: one borderless window per screen at the
// screen-saver level, on every virtual desktop, holding a SelectionView. They take no other
// app's front; started from our own menu or over our own window, the first takes the keyboard
// so that Escape cancels the highlight instead of closing the window under it. Closing
// hides them at once and deletes them on a later turn, since a panel may be closed from inside
// its own mouse event.
#include "base/highlight/highlight_panels.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace platform {
class Defaults;
class OwnWindows;
} // namespace platform

namespace gui {

class SelectionView;

class HighlightPanelsView final : public HighlightPanels {
public:
    // The pen is read from `defaults` at each highlight.
    // `backdrop` pictures a screen (top-left points) as it is now; empty where windows can be
    // translucent.
    using Backdrop = std::function<QImage(const platform::AxRect& screen)>;
    HighlightPanelsView(platform::OwnWindows& windows, platform::Defaults& defaults, Backdrop backdrop = {});
    ~HighlightPanelsView() override;

    void show(const QList<std::shared_ptr<Selection>>& selections) override;
    void redraw(int index) override;
    void orderOut(int index) override;
    void close() override;

    // The panels on screen now, in screen order (tests and the screenshot look at them).
    QList<SelectionView*> views() const;

    static constexpr int level = 1000;

private:
    platform::OwnWindows& windows_;
    platform::Defaults& defaults_;
    Backdrop backdrop_;
    QList<QPointer<SelectionView>> views_;
    // Our window that had the keyboard when the panels took it.
    QPointer<QWidget> keysFrom_;
    QMetaObject::Connection quitting_;
    // Deletes the panels at once.
    void drop();
};

} // namespace gui
