#pragma once
// Filling a window over the screen's usable area up to 8 points from the Dock overlay, and
// putting it back: the geometry (in AppKit screen space) and the table of frames to return
// to. Windows are known by a stable id the window layer hands out, never by an address a
// later window could reuse; the layer drops a window's entry when the window is destroyed.
// Main thread only.
#include "platform/geometry.h"

#include <QHash>
#include <functional>
#include <optional>

class WindowFill {
public:
    using WindowId = quint64;
    static constexpr double overlayGap = 8;
    static constexpr double minimumWidth = 600;

    // The filled frame on a screen with this visible frame, beside an overlay showing there.
    static platform::NsRect target(const platform::NsRect& visible, const std::optional<platform::NsRect>& overlay);

    bool isFilled(std::optional<WindowId> window) const { return window && before_.contains(*window); }
    // The frame to give the window: its saved frame when it is filled (the entry goes), else
    // the filled target (its current frame is saved). None, and nothing changes, when the
    // window has no screen to fill.
    std::optional<platform::NsRect> toggle(WindowId window, const platform::NsRect& current,
                                           const std::optional<platform::NsRect>& visible,
                                           const std::optional<platform::NsRect>& overlay);
    // Drops a window's saved frame (the window is gone).
    void forget(WindowId window) { before_.remove(window); }
    qsizetype saved() const { return before_.size(); }

    static WindowFill& shared();

    // The Dock overlay's shown frame (the union of its visible panels), installed by the
    // overlay while it exists; none when there is no overlay or nothing of it is shown.
    using OverlayFrame = std::function<std::optional<platform::NsRect>()>;
    static void setOverlayFrame(OverlayFrame frame);
    static std::optional<platform::NsRect> overlayFrame();

private:
    QHash<WindowId, platform::NsRect> before_;
};
