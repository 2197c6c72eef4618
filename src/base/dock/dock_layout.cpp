#include "base/dock/dock_layout.h"

#include "base/dock/dock_geometry.h"

using platform::NsPoint;
using platform::NsRect;

DockLayout::Out DockLayout::place(const In& in)
{
    Out out;
    out.iconAnchor = in.iconAnchor;
    out.anchor = in.anchor;
    out.dockPlace = in.dockPlace;

    NsRect r{in.iconAnchor.x - in.iconSize, in.iconAnchor.y - in.iconSize, in.iconSize, in.iconSize};
    if (in.iconContent) {
        r = DockGeometry::clamped(in.iconContent->width(), in.iconContent->height(), in.iconAnchor,
                                  DockGeometry::screenAt(in.iconAnchor, in.screens, in.mainScreen));
        const NsPoint corner = DockGeometry::topRight(r);
        if (!in.dragging && corner != in.iconAnchor) {
            out.iconAnchor = corner;
            out.storeIconAnchor = true;
        }
        out.icon = r;
    }

    if (!in.dockContent)
        return out;
    const double w = in.dockContent->width(), h = in.dockContent->height();
    const bool laidOut = w > laidOutWidth;
    if (!in.pinned && !out.dockPlace && in.expanded && laidOut) {
        // The first place, beside the icon, measured against the screen the icon stands on.
        const NsPoint p
            = DockGeometry::firstPlace(r, w, DockGeometry::screenAt(in.iconAnchor, in.screens, in.mainScreen));
        out.anchor = p;
        out.dockPlace = p;
        out.storeDockPlace = true;
    } else if (!in.pinned && out.dockPlace) {
        out.anchor = *out.dockPlace;
    }
    const NsRect d
        = DockGeometry::clamped(w, h, out.anchor, DockGeometry::screenAt(out.anchor, in.screens, in.mainScreen));
    // A saved place off the screen, or on a screen that is gone, is brought back and saved; a
    // collapsed dock or one not laid out yet never rewrites it.
    if (!in.pinned && in.expanded && !in.dragging && laidOut && out.dockPlace
        && DockGeometry::topRight(d) != *out.dockPlace) {
        out.dockPlace = DockGeometry::topRight(d);
        out.anchor = *out.dockPlace;
        out.storeDockPlace = true;
    }
    out.dock = d;
    return out;
}
