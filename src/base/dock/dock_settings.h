#pragma once
// The dock's and the floating icon's user settings, and the one key of the macOS Dock read.
#include "base/foundation/setting.h"

namespace dock_settings {
// The panel's look in light and dark mode, and the tiles' ("raised", "flat", "tinted").
inline const Setting<QString> light{QStringLiteral("dock.bg.light"), QStringLiteral("glass")};
inline const Setting<QString> dark{QStringLiteral("dock.bg.dark"), QStringLiteral("glass")};
inline const Setting<QString> tiles{QStringLiteral("dock.tiles"), QStringLiteral("raised")};
// A tile id drawn as hovered, for pictures of the dock.
inline const Setting<QString> renderHover{QStringLiteral("render.hover")};
inline const Setting<bool> expanded{QStringLiteral("dock.expanded"), true};
// The session row above the tiles (else below).
inline const Setting<bool> rowAbove{QStringLiteral("dock.rowAbove"), true};
// The floating icon is shown.
inline const Setting<bool> icon{QStringLiteral("overlay.icon"), true};
// The dock's anchor, as "{x, y}". The icon's place is among the shell's settings, since an
// edition's first launch leaves it behind.
inline const Setting<QString> dockAnchor{QStringLiteral("dock.anchor")};
// The screen scale the dock's anchor was stored at, so that it is read back as the same spot of
// the screen at another scale; absent for an anchor stored before it was kept (read as points).
inline const Setting<double> dockAnchorScale{QStringLiteral("dock.anchorScale")};

// The macOS Dock's own tile size, in its domain: an integer or a real number of points.
inline const QString appleDockDomain = QStringLiteral("com.apple.dock");
inline const QString appleTileSizeKey = QStringLiteral("tilesize");
} // namespace dock_settings
