/*
 * Works out where the pinned dock stands beside a window and how far that window must narrow, from
 * the arguments alone. dragged() turns the pointer's height into an offset and passes it through
 * follow(), so following and dragging share one clamp.
 */
#include "base/dock/pin_geometry.h"

#include <cmath>

using platform::NsPoint;
using platform::NsRect;

namespace PinGeometry {

NsPoint follow(const NsRect& w, double dockWidth, double dockHeight, NsPoint offset, bool beside)
{
    const double x = beside ? w.maxX() + gap + dockWidth : w.maxX() + offset.x;
    // A window from y 100 to 900 and a dock 300 high keep the top between 400 and 900. The inner
    // min stops a dock taller than the window from pushing that lower bound above 900.
    const double y = std::min(w.maxY(), std::max(w.maxY() + offset.y, std::min(w.minY() + dockHeight, w.maxY())));
    return {x, y};
}

double adoptedOffsetY(double anchorY, const NsRect& w, double dockHeight)
{
    return std::min(0.0, std::max(anchorY - w.maxY(), dockHeight - w.height));
}

Dragged dragged(NsPoint p, const NsRect& w, double dockWidth, double dockHeight, NsPoint offset, bool beside)
{
    offset.y = p.y - w.maxY();
    const NsPoint a = follow(w, dockWidth, dockHeight, offset, beside);
    // Taken from the clamped anchor, so a drag past the window's edge stores no excess.
    return {a, a.y - w.maxY()};
}

NsRect windowScreen(const NsRect& w, const QList<platform::ScreenInfo>& screens,
                    const std::optional<platform::ScreenInfo>& main)
{
    for (const platform::ScreenInfo& s : screens)
        if (s.frame.intersects(w))
            return s.visibleFrame;
    return main ? main->visibleFrame : NsRect{};
}

std::optional<double> roomWidth(const NsRect& w, const NsRect& visible, double dockWidth)
{
    // Right edge 1400, dock 200, screen edge 1500: need is 108, so a 1200 wide window becomes
    // 1092.
    const double need = (w.maxX() + gap + dockWidth) - visible.maxX();
    if (need <= 1)
        return std::nullopt;
    const double width = w.width - need;
    if (width < narrowest)
        return std::nullopt;
    return width;
}

bool claimHolds(const NsRect& w, const NsRect& set)
{
    return std::abs(w.width - set.width) <= drift && std::abs(w.x - set.x) <= drift;
}

bool widthStillSet(const NsRect& w, const NsRect& set) { return std::abs(w.width - set.width) <= drift; }

} // namespace PinGeometry
