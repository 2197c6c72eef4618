#pragma once
// The guide's numbered rings drawn into a capture, as the check pictures show them: around each
// step's control, grown 4 points across and 3 up and down, a ring with corners of 10 points and
// a 26-point disc holding the step's number at its top-left corner, or at its top-right corner
// for a later step on the same control.
#include "base/guide/guide_step.h"

#include <QColor>
#include <QList>

class QPainter;

namespace Guide {

struct RingPicture {
    QColor ring; // the ring colour setting
    QColor info; // the ink of a step the user only looks at
    // A later step on a control already ringed draws a ring of its own too.
    bool ringEvery = true;
    // The disc is outlined in white.
    bool outlinedDisc = false;

    // The step's ring rectangle in a picture of `shown` at `scale` pixels per point.
    static QRectF ringRect(const platform::AxRect& target, const platform::AxRect& shown, double scale);
    // Draws the rings of the steps that have a target, in step order.
    void draw(QPainter& p, const QList<GuideStep>& steps, const platform::AxRect& shown, double scale) const;
};

} // namespace Guide
