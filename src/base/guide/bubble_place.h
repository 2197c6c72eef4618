#pragma once
// Where the guide's bubble stands, in the bottom-left space: a corner of the screen that covers
// no ring while the user has not placed it, else hanging from the top-left corner they dropped
// it at, and always inside a screen's usable area. Pure functions; the window applies them.
#include "base/guide/guide_step.h"

#include <QList>
#include <QSizeF>
#include <optional>

namespace Guide {

using platform::NsPoint;
using platform::NsRect;

// The first of the corners (top right, bottom right, bottom left, top left, middle right), 16
// points in from the area's edges, whose panel of `size` meets none of `obstacles`; the top
// right when every one does.
NsPoint spot(QSizeF size, const NsRect& area, const QList<NsRect>& obstacles);
// The open steps' targets in the bottom-left space, grown by 14 points: what the bubble avoids.
QList<NsRect> ringObstacles(const QList<GuideStep>& steps, double primaryTop);

// Into `visible`, the lower bound first, so a panel larger than the area keeps its right and top
// edges on the area's.
NsPoint clampInto(NsPoint origin, QSizeF size, const NsRect& visible);

struct ScreenArea {
    NsRect frame;
    NsRect visible;
};
// The screen whose frame holds `p`, else `main`; none without screens.
std::optional<ScreenArea> screenAt(NsPoint p, const QList<ScreenArea>& screens, const std::optional<ScreenArea>& main);

// The bubble's frame for a show: from the remembered top-left corner when there is one, else
// `spotOrigin`; clamped into the screen that holds a point 10 points inside its top-left corner.
NsRect showFrame(const std::optional<NsPoint>& placed, NsPoint spotOrigin, QSizeF size,
                 const QList<ScreenArea>& screens, const std::optional<ScreenArea>& main);

// A drag moves the panel by the whole travel of the mouse since the drag began, clamped into the
// screen under the mouse; without screens it stays where it began.
NsPoint dragOrigin(NsPoint startMouse, NsPoint startOrigin, NsPoint mouse, QSizeF size,
                   const QList<ScreenArea>& screens, const std::optional<ScreenArea>& main);

} // namespace Guide
