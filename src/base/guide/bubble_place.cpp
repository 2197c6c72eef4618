/*
 * Works out where the bubble's panel goes, with y growing upwards and an origin at the
 * bottom-left. `ringObstacles` supplies the areas `spot` tries to avoid; `showFrame` takes that
 * spot or the user's own corner, and `dragOrigin` follows the mouse. The last two find a screen
 * with `screenAt` and finish with `clampInto`.
 */
#include "base/guide/bubble_place.h"

#include "base/guide/guide_geometry.h"

#include <algorithm>

namespace Guide {

namespace {
constexpr double margin = 16;
constexpr double ringClearance = 14;
constexpr double probeInset = 10;

// The far edges are excluded, so a point on the border of two adjoining screens belongs to one:
// with frames 0 to 1440 and 1440 to 2880, x = 1440 is in the second.
bool holds(const NsRect& r, NsPoint p)
{
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}
} // namespace

NsPoint spot(QSizeF size, const NsRect& area, const QList<NsRect>& obstacles)
{
    const double w = size.width(), h = size.height();
    // The order is the preference. In a 1000 by 800 area at 0,0, a 300 by 200 panel tries 684,584
    // first.
    const NsPoint candidates[] = {
        {area.maxX() - w - margin, area.maxY() - h - margin}, {area.maxX() - w - margin, area.minY() + margin},
        {area.minX() + margin, area.minY() + margin},         {area.minX() + margin, area.maxY() - h - margin},
        {area.maxX() - w - margin, area.midY() - h / 2},
    };
    for (const NsPoint& c : candidates) {
        const NsRect r{c.x, c.y, w, h};
        if (std::none_of(obstacles.begin(), obstacles.end(), [&](const NsRect& o) { return o.intersects(r); }))
            return c;
    }
    return candidates[0];
}

QList<NsRect> ringObstacles(const QList<GuideStep>& steps, double primaryTop)
{
    QList<NsRect> out;
    for (const GuideStep& s : steps) {
        if (s.done || !s.target)
            continue;
        const NsRect r = GuideGeometry::cocoa(*s.target, primaryTop);
        // Each side moves out by 14, so a target 100 wide becomes 128.
        out << NsRect{r.x - ringClearance, r.y - ringClearance, r.width + 2 * ringClearance,
                      r.height + 2 * ringClearance};
    }
    return out;
}

NsPoint clampInto(NsPoint origin, QSizeF size, const NsRect& visible)
{
    // The upper bound is applied last and wins: a panel 1200 wide in an area from 0 to 1000 gets x
    // = -200.
    return {std::min(std::max(origin.x, visible.minX()), visible.maxX() - size.width()),
            std::min(std::max(origin.y, visible.minY()), visible.maxY() - size.height())};
}

std::optional<ScreenArea> screenAt(NsPoint p, const QList<ScreenArea>& screens, const std::optional<ScreenArea>& main)
{
    for (const ScreenArea& s : screens)
        if (holds(s.frame, p))
            return s;
    if (main)
        return main;
    return std::nullopt;
}

NsRect showFrame(const std::optional<NsPoint>& placed, NsPoint spotOrigin, QSizeF size,
                 const QList<ScreenArea>& screens, const std::optional<ScreenArea>& main)
{
    // The stored point is the top-left corner, so the height is taken off: y 700 with height 200
    // gives origin 500, and the top edge stays put when the height changes.
    NsPoint o = placed ? NsPoint{placed->x, placed->y - size.height()} : spotOrigin;
    const NsPoint probe{o.x + probeInset, o.y + size.height() - probeInset};
    if (const std::optional<ScreenArea> s = screenAt(probe, screens, main))
        o = clampInto(o, size, s->visible);
    return {o.x, o.y, size.width(), size.height()};
}

NsPoint dragOrigin(NsPoint startMouse, NsPoint startOrigin, NsPoint mouse, QSizeF size,
                   const QList<ScreenArea>& screens, const std::optional<ScreenArea>& main)
{
    const std::optional<ScreenArea> s = screenAt(mouse, screens, main);
    // Without a screen the area is the panel's own starting frame, so the clamp returns the
    // starting origin.
    const NsRect area = s ? s->visible : NsRect{startOrigin.x, startOrigin.y, size.width(), size.height()};
    return clampInto({startOrigin.x + (mouse.x - startMouse.x), startOrigin.y + (mouse.y - startMouse.y)}, size, area);
}

} // namespace Guide
