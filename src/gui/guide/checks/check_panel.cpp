/*
 * Lends one BubbleWindow to the tour check as a set of callbacks. The window is made on the first
 * show and reused from then on; a show with a state at another address hands the window over to
 * that state first. Before the first show, dragged, dropped and close do nothing and frame gives
 * no value.
 */
#include "gui/guide/checks/check_panel.h"

#include "base/shell/app_name.h"
#include "gui/guide/bubble_window.h"
#include "platform/geometry.h"

#include <QWindow>

CheckPanel::CheckPanel(platform::Desktop& desktop) : desktop_(desktop) {}

// Defined here because unique_ptr needs the complete BubbleWindow type to delete it, and the
// header only declares the class.
CheckPanel::~CheckPanel() = default;

Guide::TourCheck::Panel CheckPanel::panel()
{
    Guide::TourCheck::Panel p;
    p.show = [this](GuideState& state) {
        if (!window_) {
            BubbleWindow::Deps deps;
            deps.desktop = &desktop_;
            deps.state = &state;
            deps.appName = AppName::shown();
            window_ = std::make_unique<BubbleWindow>(deps);
        } else if (state_ != &state) {
            window_->setState(&state);
        }
        state_ = &state;
        window_->show();
    };
    p.frame = [this]() -> std::optional<platform::NsRect> {
        if (!window_ || !window_->bubble() || !window_->bubble()->windowHandle()
            || !window_->bubble()->windowHandle()->isVisible())
            return std::nullopt;
        return platform::frame(window_->bubble()->windowHandle());
    };
    p.dragged = [this](platform::NsPoint mouse) {
        if (window_)
            window_->dragged(mouse);
    };
    p.dropped = [this] {
        if (window_)
            window_->dropped();
    };
    p.close = [this] {
        if (window_)
            window_->close();
    };
    return p;
}
