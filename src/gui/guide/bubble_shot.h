#pragma once
// The guide's step bubble as a picture, for the check modes: the bubble over a state, at its
// fitting size in a borderless window that is never shown, in the light or dark look whatever
// the desktop's, drawn after the main loop has let it lay itself out.
#include "base/look/palette.h"

#include <QImage>
#include <memory>

class GuideBubble;
class GuideState;

class BubbleShot {
public:
    BubbleShot(GuideState& state, Palette::Scheme scheme);
    ~BubbleShot();

    // Runs the main loop this long, so changes of the state reach the bubble and it draws.
    static void settle(int ms);
    // The bubble at the size its content now asks for.
    void refit();
    // The bubble's bounds at `scale` pixels per point (the image's pixel ratio), clear outside
    // its panel.
    QImage image(double scale) const;

    // The one-picture forms of the checks: the bubble after `ms` of the main loop, as a PNG at
    // the screen's scale; false when it could not be written.
    static bool write(GuideState& state, Palette::Scheme scheme, int ms, const QString& path);

private:
    std::unique_ptr<GuideBubble> bubble_;
};
