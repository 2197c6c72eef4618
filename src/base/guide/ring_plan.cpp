/*
 * Plans one ring window for each open step that has a target, and works out what is drawn in it.
 * ringPlans grows the target by a fixed gap and by `pad`; ringShape and ringPieces undo that
 * growth from the view's size, so their `inset` has to equal that `pad`.
 */
#include "base/guide/ring_plan.h"

#include "base/guide/guide_geometry.h"
#include "base/guide/guide_settings.h"
#include "base/look/ring_style.h"

#include <algorithm>

namespace Guide {

Palette::Tone infoInk() { return Palette::blue(); }

QList<RingPlan> ringPlans(const QList<GuideStep>& steps, double primaryTop, double pad)
{
    QList<RingPlan> out;
    QList<platform::AxRect> met;
    for (const GuideStep& s : steps) {
        // Skipped steps are not recorded in `met`, so once the first step on a control is done,
        // the next one there gets the full ring.
        if (s.done || !s.target)
            continue;
        RingPlan p;
        p.right = met.contains(*s.target);
        met << *s.target;
        platform::NsRect f = GuideGeometry::cocoa(*s.target, primaryTop);
        // In this space y points up, so lowering y extends the frame downwards. With a pad of 22,
        // a 100 by 20 target becomes 152 by 70.
        f = {f.x - 4 - pad, f.y - 3 - pad, f.width + 8 + 2 * pad, f.height + 6 + 2 * pad};
        p.frame = f;
        p.number = s.id;
        p.info = s.kind == GuideStep::Kind::see;
        out << p;
    }
    return out;
}

RingShape ringShape(QSizeF size, double inset, bool circle, bool right)
{
    const QRectF r(inset, inset, size.width() - 2 * inset, size.height() - 2 * inset);
    RingShape out;
    if (circle) {
        const double dx = std::min(0.2 * r.width(), 40.0);
        const double dy = std::min(0.2 * r.height() + 4, 40.0);
        out.outline = r.adjusted(-dx, -dy, dx, dy);
    } else {
        out.outline = r;
    }
    // The badge's centre sits 2 points inside the ring rectangle's top corner.
    const QPointF centre = right ? QPointF(r.right() - 2, r.top() + 2) : QPointF(r.left() + 2, r.top() + 2);
    out.badge = QRectF(centre.x() - 13, centre.y() - 13, 26, 26);
    return out;
}

QList<QRect> ringPieces(QSize size, double inset, bool circle, bool right)
{
    // Rounded outwards to whole pixels so no edge of the disc is lost, then clipped to the view.
    const QRect badge = ringShape(size, inset, circle, right).badge.toAlignedRect().intersected(QRect({}, size));
    if (right)
        return {badge};
    // The control, as ringPlans put it inside the window.
    const int cx = qRound(inset + 4), cy = qRound(inset + 3);
    // A 152 by 70 view with inset 22 gives back the control at (26, 25), 100 by 20.
    const QRect control(cx, cy, size.width() - 2 * cx, size.height() - 2 * cy);
    if (control.isEmpty())
        return {QRect({}, size)};
    // QRect's right() and bottom() name the last pixel inside, hence the + 1 and - 1. In that
    // example the strips above and below are 25 high, those at the sides 26 wide, and the badge
    // adds an 11 by 12 corner of the control.
    QList<QRect> out;
    for (const QRect& r :
         {QRect(0, 0, size.width(), control.top()),
          QRect(0, control.bottom() + 1, size.width(), size.height() - control.bottom() - 1),
          QRect(0, control.top(), control.left(), control.height()),
          QRect(control.right() + 1, control.top(), size.width() - control.right() - 1, control.height()),
          badge.intersected(control)})
        if (!r.isEmpty())
            out << r;
    return out;
}

} // namespace Guide
