#pragma once
#include "base/shell/flavor.h"

#include <QColor>
#include <QIcon>

namespace gui {
// The edition's mark as an icon drawn at whatever size the tray asks for. The mark is a
// template (black on clear); the icon tints it with the palette's text colour, or with
// `tint` when one is given, since Linux trays do not tint icons themselves.
QIcon markIcon(Flavor edition, const QColor& tint = {});

// A plain disc, for builds that show no edition.
QIcon plainTrayIcon();
}
