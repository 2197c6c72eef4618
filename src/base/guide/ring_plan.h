#pragma once
// Where the numbered rings of the open steps go and how each is drawn: one window per ring, in
// the bottom-left space, its ring drawn `pad` inside the window's edges. The look (RingLook) is
// read each time it is asked, so a changed setting shows at the next redraw.
#include "base/guide/guide_step.h"
#include "base/guide/ring_look.h"
#include "base/look/palette.h"

#include <QList>
#include <QRect>

namespace platform {
class Defaults;
}

namespace Guide {

// Point-out rings: always blue and steady.
Palette::Tone infoInk();

struct RingPlan {
    platform::NsRect frame;
    int number = 0;
    // Not the first ring on its rectangle: only a badge, at the top right, never pulsing.
    bool right = false;
    bool info = false;
    bool operator==(const RingPlan&) const = default;
};

// One plan per open step with a target, in the steps' order. `primaryTop` is the primary
// screen's top edge in the bottom-left space (0 without screens).
QList<RingPlan> ringPlans(const QList<GuideStep>& steps, double primaryTop, double pad);

// Inside a ring view of `size` drawn `inset` from its edges, in the view's own y-down space:
// the rectangle the outline follows (the ellipse's bounds when `circle`) and the badge's disc.
struct RingShape {
    QRectF outline;
    QRectF badge;
};
RingShape ringShape(QSizeF size, double inset, bool circle, bool right);

// Where a window's every click reaches it whatever it shows (KWin gives an XWayland window each
// click inside its rectangle), a ring is drawn as several windows around its control instead of
// one over it: these rectangles of the ring view's space, the strips around the control and the
// badge's square where it overlaps the control's corner. A badge-only ring is its badge's square.
QList<QRect> ringPieces(QSize size, double inset, bool circle, bool right);

} // namespace Guide
