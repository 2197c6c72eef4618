#pragma once
// The pinned dock beside the Claude window, and the room made for it: pure rules in the same
// bottom-up screen points as the dock's own places.
#include "platform/geometry.h"
#include "platform/screens.h"

#include <QList>
#include <optional>

namespace PinGeometry {

// The open dock stands this far right of a window narrowed for it.
inline constexpr double gap = 8;
// A window is never narrowed below this width.
inline constexpr double narrowest = 900;
// How far a narrowed window may drift before it counts as the user's own again.
inline constexpr double drift = 2;
inline constexpr platform::NsPoint defaultOffset{42, -72};

// The pinned dock's anchor beside window `w`: right of the window when room is made for the
// open dock (`beside`), else at the window's right edge plus the offset; its top at the
// offset's height, kept so the dock neither rises above the window's top nor falls below its
// bottom (a dock taller than the window hangs from its top).
platform::NsPoint follow(const platform::NsRect& w, double dockWidth, double dockHeight, platform::NsPoint offset,
                         bool beside);

// The vertical offset that keeps the dock's present height when pinning starts.
double adoptedOffsetY(double anchorY, const platform::NsRect& w, double dockHeight);

// A drag of the pinned dock to `p`: only the height follows. The anchor and the new vertical
// offset.
struct Dragged {
    platform::NsPoint anchor;
    double offsetY = 0;
    bool operator==(const Dragged&) const = default;
};
Dragged dragged(platform::NsPoint p, const platform::NsRect& w, double dockWidth, double dockHeight,
                platform::NsPoint offset, bool beside);

// The visible frame of the first screen the window touches; else the main screen's; else zero.
platform::NsRect windowScreen(const platform::NsRect& w, const QList<platform::ScreenInfo>& screens,
                              const std::optional<platform::ScreenInfo>& main);

// The width the window must take so the open dock fits right of it on `visible`; none when it
// already fits within a point, or when that would leave it narrower than 900 points.
std::optional<double> roomWidth(const platform::NsRect& w, const platform::NsRect& visible, double dockWidth);

// Whether a window narrowed to `set` still is as it was left: width and left edge within 2 points.
bool claimHolds(const platform::NsRect& w, const platform::NsRect& set);
// Whether its width is still the one set, within 2 points (the width is then given back).
bool widthStillSet(const platform::NsRect& w, const platform::NsRect& set);

} // namespace PinGeometry
