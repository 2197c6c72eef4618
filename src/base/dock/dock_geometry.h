#pragma once
// Where the floating icon and the dock stand on the screen: pure rules in screen points with
// the origin at the bottom-left of the primary screen and y up. A panel's anchor is its
// top-right corner.
#include "platform/geometry.h"
#include "platform/screens.h"

#include <QList>
#include <QVariant>
#include <optional>

namespace DockGeometry {

inline constexpr double defaultTileSize = 64;
inline constexpr double smallestTile = 16;
inline constexpr double largestTile = 128;
// The gap between the icon's artwork and the dock beside it.
inline constexpr double besideGap = 6;

// The icon's side from a stored tile size: a number held between 16 and 128, 64 for anything else.
double tileSize(const std::optional<QVariant>& stored);

platform::NsPoint topRight(const platform::NsRect& r);

// A panel of size (w, h) at `anchor`, kept inside `visible`. The lower edges win, so a panel
// larger than the area sticks out on the left or at the bottom.
platform::NsRect clamped(double w, double h, platform::NsPoint anchor, const platform::NsRect& visible);

// The visible frame of the screen an anchor belongs to: the first whose frame holds the point
// one point left of and below it (a top-right corner lies on a frame's open edge); else the
// main screen's; else the zero rectangle.
platform::NsRect screenAt(platform::NsPoint anchor, const QList<platform::ScreenInfo>& screens,
                          const std::optional<platform::ScreenInfo>& main);

// The transparent margin of the icon's artwork: 100/1024 of its width, halves rounded away
// from zero.
double artworkInset(double iconWidth);

// The dock's first place, beside the icon: left of its artwork, or right of it when the dock
// would then start left of the icon's screen.
platform::NsPoint firstPlace(const platform::NsRect& icon, double dockWidth, const platform::NsRect& iconScreen);

// The icon's place before the user has chosen one: 8 points in from the right edge of the main
// screen's visible frame, 22 above its middle (148 below it in the team edition).
platform::NsPoint defaultIconAnchor(const std::optional<platform::NsRect>& mainVisible, bool teamEdition);

} // namespace DockGeometry
