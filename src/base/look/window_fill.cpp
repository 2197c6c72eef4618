/*
 * Works out the frame that fills a screen beside the overlay, and switches a window between that
 * and its earlier frame. An entry in before_ is what marks a window as filled: one toggle saves
 * the current frame, the next takes it out again.
 */
#include "base/look/window_fill.h"

#include <algorithm>

namespace {
WindowFill::OverlayFrame& overlayHook()
{
    static WindowFill::OverlayFrame hook;
    return hook;
}
} // namespace

platform::NsRect WindowFill::target(const platform::NsRect& visible, const std::optional<platform::NsRect>& overlay)
{
    platform::NsRect t = visible;
    if (!overlay || !overlay->intersects(visible))
        return t;
    // The midpoints decide the side. With a visible frame from 0 to 1600 and an overlay from 1400
    // to 1500, the width is 1400 - 8 - 0 = 1392.
    if (visible.midX() < overlay->midX()) {
        // The overlay is on the right: keep the left edge, stop short of it.
        t.width = (overlay->minX() - overlayGap) - visible.minX();
    } else {
        t.x = overlay->maxX() + overlayGap;
        t.width = visible.maxX() - t.x;
    }
    // On a narrow screen the window may still reach under the overlay.
    t.width = std::max(t.width, minimumWidth);
    return t;
}

std::optional<platform::NsRect> WindowFill::toggle(WindowId window, const platform::NsRect& current,
                                                   const std::optional<platform::NsRect>& visible,
                                                   const std::optional<platform::NsRect>& overlay)
{
    // Tested before the table, so a filled window without a screen keeps its entry.
    if (!visible)
        return std::nullopt;
    if (auto saved = before_.find(window); saved != before_.end()) {
        // Copied first, as erasing invalidates the iterator.
        const platform::NsRect back = *saved;
        before_.erase(saved);
        return back;
    }
    before_.insert(window, current);
    return target(*visible, overlay);
}

WindowFill& WindowFill::shared()
{
    static WindowFill instance;
    return instance;
}

void WindowFill::setOverlayFrame(OverlayFrame frame) { overlayHook() = std::move(frame); }

std::optional<platform::NsRect> WindowFill::overlayFrame() { return overlayHook() ? overlayHook()() : std::nullopt; }
