/*
 * Reads the user's ring settings into a RingLook and works out the geometry that fits it.
 * ringFrame grows a control to its ring's frame, and ringParts places outline and badge within
 * such a frame.
 */
#include "base/guide/ring_look.h"

#include "base/guide/guide_settings.h"
#include "base/look/ring_style.h"

#include <algorithm>

namespace Guide {

RingLook RingLook::from(const platform::Defaults& defaults)
{
    RingLook look;
    const QString key = GuideSettings::ringColor.get(defaults);
    for (const RingStyle::Color& c : RingStyle::colors())
        if (c.key == key)
            look.color = c.tone;
    look.circle = GuideSettings::ringShape.get(defaults) == QLatin1String("circle");
    look.blink = GuideSettings::blink.get(defaults);
    return look;
}

QRectF ringFrame(const QRectF& control, bool circle)
{
    const double m = ringMargin(circle);
    // A 100 by 20 control gets a 152 by 70 frame as a box, and 196 by 114 as a circle.
    return control.adjusted(-(4 + m), -(3 + m), 4 + m, 3 + m);
}

RingParts ringParts(const QSizeF& size, double inset, bool circle, bool right)
{
    const QRectF bounds = QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset);
    RingParts parts;
    parts.outline = bounds;
    if (circle) {
        // The caps keep the ellipse in its frame: with an inset of 44, a reach of 40 plus half the
        // 4-point stroke still fits.
        const double dx = std::min(bounds.width() / 5, 40.0);
        const double dy = std::min(bounds.height() / 5 + 4, 40.0);
        parts.outline = bounds.adjusted(-dx, -dy, dx, dy);
    }
    parts.badge = right ? QPointF(bounds.right() - 2, bounds.top() + 2) : QPointF(bounds.left() + 2, bounds.top() + 2);
    return parts;
}

} // namespace Guide
