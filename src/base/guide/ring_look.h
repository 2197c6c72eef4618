#pragma once
// How a numbered ring looks and where its parts go: the colour, shape and blinking the user
// chose, and the ring's outline and badge inside a ring's frame. The guide's rings and the
// settings' preview draw from these, so both show the same ring. Rectangles are y-down.
#include "base/look/palette.h"

#include <QPointF>
#include <QRectF>

namespace platform {
class Defaults;
}

namespace Guide {

struct RingLook {
    Palette::Tone color = Palette::red();
    bool circle = false;
    bool blink = true;
    // An absent or unlisted colour is red; anything but "circle" is a box; blinking unless off.
    static RingLook from(const platform::Defaults& defaults);
};

// The room a ring takes around its control, on every side.
inline constexpr double ringMargin(bool circle) { return circle ? 44 : 22; }
// A control's ring frame: grown by 4 points across and 3 up and down, then by the margin.
QRectF ringFrame(const QRectF& control, bool circle);

struct RingParts {
    QRectF outline; // the box (10-point corners) or the ellipse's bounds
    QPointF badge;  // the badge's centre
    static constexpr double badgeSize = 26;
    static constexpr double stroke = 4;
    static constexpr double corner = 10;
};
// Inside a ring view of `size`, inset by `inset`: a circle's ellipse reaches a fifth of the width
// (at most 40) beyond each side and a fifth of the height plus 4 (at most 40) above and below.
// The badge sits 2 points in from the inset bounds' top-left corner, or top-right for `right`.
RingParts ringParts(const QSizeF& size, double inset, bool circle, bool right);

} // namespace Guide
