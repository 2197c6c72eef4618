#pragma once
#include "base/shell/flavor.h"

#include <QColor>
#include <QIcon>

namespace gui {
// The edition's mark as the tray shows it, drawn at whatever size the tray asks for: the mark
// in white on a rounded tile of the edition's colour. Linux panels are dark or light whatever
// the application's own palette says, and they do not tint icons, so the icon carries its own
// contrast: the tile stands out on black and on white alike, and the mark on the tile.
QIcon markIcon(Flavor edition);
// The tile's colour in an edition: a middle tone, at least 3:1 against black, white and the
// greys between that panels use.
QColor markTile(Flavor edition);

// A plain disc, for builds that show no edition.
QIcon plainTrayIcon();
} // namespace gui
