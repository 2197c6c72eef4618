/*
 * Computes sizes and frames by plain arithmetic, keeping no state between calls. The functions
 * chain: screenAt finds the visible area for an anchor, clamped fits a panel into it, and topRight
 * turns the resulting frame back into an anchor.
 */
#include "base/dock/dock_geometry.h"

#include <cmath>

using platform::NsPoint;
using platform::NsRect;

namespace DockGeometry {

double tileSize(const std::optional<QVariant>& stored)
{
    double v = defaultTileSize;
    if (stored) {
        const auto type = stored->typeId();
        if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int)
            v = stored->toDouble();
    }
    // NaN fails both range tests below and would come back unchanged, so it is replaced first; an
    // infinite value also becomes 64 rather than a limit.
    if (!std::isfinite(v))
        v = defaultTileSize;
    if (v <= smallestTile)
        v = smallestTile;
    if (v > largestTile)
        v = largestTile;
    return v;
}

NsPoint topRight(const NsRect& r) { return {r.maxX(), r.maxY()}; }

NsRect clamped(double w, double h, NsPoint a, const NsRect& v)
{
    const double x = std::min(v.maxX() - w, std::max(a.x - w, v.minX()));
    const double y = std::min(v.maxY() - h, std::max(a.y - h, v.minY()));
    return {x, y, w, h};
}

NsRect screenAt(NsPoint a, const QList<platform::ScreenInfo>& screens, const std::optional<platform::ScreenInfo>& main)
{
    const double px = a.x - 1, py = a.y - 1;
    for (const platform::ScreenInfo& s : screens) {
        const NsRect& f = s.frame;
        if (px >= f.minX() && px < f.maxX() && py >= f.minY() && py < f.maxY())
            return s.visibleFrame;
    }
    return main ? main->visibleFrame : NsRect{};
}

double artworkInset(double iconWidth) { return std::round(iconWidth * 100 / 1024); }

NsPoint firstPlace(const NsRect& icon, double dockWidth, const NsRect& iconScreen)
{
    const double inset = artworkInset(icon.width);
    double right = icon.minX() + inset - besideGap;
    // A 64-wide icon at x 100 has inset 6, so right is 100. A 200-wide dock would then start at
    // -100; on a screen starting at 0 it moves to right = 364 and spans 164 to 364.
    if (right - dockWidth < iconScreen.minX())
        right = icon.maxX() - inset + besideGap + dockWidth;
    return {right, icon.maxY() - inset};
}

NsPoint defaultIconAnchor(const std::optional<NsRect>& mainVisible, bool teamEdition)
{
    const NsRect v = mainVisible.value_or(NsRect{});
    return {v.maxX() - 8, v.midY() + 22 - (teamEdition ? 170 : 0)};
}

} // namespace DockGeometry
