/*
 * Turns pointer moves into new anchors for the icon or the dock, and a short press into a tap. The
 * first changed() records the mouse and the anchor in the overlay, later ones add the whole
 * distance from that start, and ended() puts the anchor back or saves it, then clears the start.
 */
#include "base/dock/drag_handle.h"

#include "base/dock/overlay.h"

#include <cmath>

using platform::NsPoint;

DragHandle::DragHandle(Overlay& overlay, bool icon, std::function<void()> onTap)
    : overlay_(overlay), icon_(icon), onTap_(std::move(onTap))
{
}

bool DragHandle::isClick(NsPoint from, NsPoint to) { return std::hypot(to.x - from.x, to.y - from.y) < clickDistance; }

bool DragHandle::unpins(NsPoint from, NsPoint to) { return std::abs(to.x - from.x) > unpinDistance; }

void DragHandle::changed(NsPoint m)
{
    if (!overlay_.dragStart())
        overlay_.setDragStart(Overlay::DragStart{m, icon_ ? overlay_.iconAnchor() : overlay_.anchor(), icon_});
    if (icon_) {
        const Overlay::DragStart s = *overlay_.dragStart();
        overlay_.setIconAnchor({s.anchor.x + m.x - s.mouse.x, s.anchor.y + m.y - s.mouse.y});
        overlay_.relayout();
        return;
    }
    if (overlay_.pinned() && unpins(overlay_.dragStart()->mouse, m))
        overlay_.unpinByDrag(m);
    // Read again, because unpinByDrag() has replaced the start; with the old one the loosened dock
    // would jump.
    const Overlay::DragStart s = *overlay_.dragStart();
    overlay_.moveTo({s.anchor.x + m.x - s.mouse.x, s.anchor.y + m.y - s.mouse.y});
}

void DragHandle::ended(NsPoint m)
{
    // A release with no changed() before it does nothing, not even the tap.
    if (!overlay_.dragStart())
        return;
    const Overlay::DragStart s = *overlay_.dragStart();
    if (isClick(s.mouse, m)) {
        if (icon_) {
            overlay_.setIconAnchor(s.anchor);
            overlay_.relayout();
        } else {
            overlay_.moveTo(s.anchor);
        }
        overlay_.setDragStart(std::nullopt);
        if (onTap_)
            onTap_();
        return;
    }
    if (icon_) {
        overlay_.saveIconAnchor();
    } else {
        overlay_.saveAnchor();
    }
    overlay_.setDragStart(std::nullopt);
}
