#pragma once
// The guide's geometry, all of it in guide coordinates (global points, origin at the top-left of
// the primary screen, y down): probe points, window matches, covering, the screen around a
// window and the picture's size. Pure functions; conversion to a window's own space happens
// only where a rectangle meets a real window.
#include "platform/geometry.h"

#include <QList>
#include <QSize>
#include <QString>
#include <optional>

namespace GuideGeometry {

using platform::AxPoint;
using platform::AxRect;

// Half-open, as the window system's rectangles are: the right and bottom edges are outside.
bool contains(const AxRect& r, AxPoint p);
// Width times height; none when the rectangle is missing counts as infinite in the callers.
double area(const AxRect& r);
AxPoint centre(const AxRect& r);
AxRect grown(const AxRect& r, double by);
// Whether `inner` lies inside `outer` (edges included).
bool inside(const AxRect& inner, const AxRect& outer);

// The nine probe points of the hidden-control test, in the order they are tried.
QList<AxPoint> probePoints(const AxRect& r);
// The first probe point outside every one of our own windows; none when all lie under them.
std::optional<AxPoint> firstFreeProbe(const AxRect& r, const QList<AxRect>& under);

// |Δx| + |Δy| + |Δwidth| + |Δheight|, the match of a picked window.
double frameDistance(const AxRect& a, const AxRect& b);
inline constexpr double windowMatch = 8;
// |Δx| + |Δy| + |Δwidth|: the window list's entry of the front window.
bool sameFrontWindow(const AxRect& entry, const AxRect& front);
// |Δx| + |Δy| of the top-left corner: a window found again by its position.
bool samePosition(AxPoint position, const AxRect& frame);
// Whether the centre of `r` lies under one of `covering`.
bool centreCovered(const AxRect& r, const QList<AxRect>& covering);

// The union of the screens; an empty rectangle without screens.
AxRect shownArea(const QList<AxRect>& screens);
// The screen holding the centre of `r`: the first whose frame holds it, else `main`, else the
// first; `r` itself without screens.
AxRect screenAround(const AxRect& r, const QList<AxRect>& screens, const std::optional<AxRect>& main);
// Between guide coordinates and the bottom-left space, `primaryHeight` being the top edge of the
// primary screen there (0 without screens): the same formula both ways.
platform::NsRect cocoa(const AxRect& r, double primaryHeight);

// The display a picture of `area` is taken of: the one it overlaps most, the earlier on a tie.
int pictureDisplay(const QList<AxRect>& displays, const AxRect& area);
// The picture's pixels: at most twice the display's points wide and at most `width`, the height
// in the display's proportion, truncated.
QSize pictureSize(const AxRect& display, int width);
// "x,y,w,h", each truncated toward zero, for the fallback capture of a rectangle.
QString rectText(const AxRect& r);

} // namespace GuideGeometry
