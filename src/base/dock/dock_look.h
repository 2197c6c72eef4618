#pragma once
// The dock's visual vocabulary as rules: the tile styles and background colours the user picks
// ("dock.tiles", "dock.bg.light", "dock.bg.dark"), how a tile's surface is painted in each
// style and scheme, when a header button is lit, and the pressed look of a tile.
#include "base/dock/tile_surface.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace platform {
class Defaults;
}

namespace DockLook {

struct Choice {
    QString key;
    QString label;
    bool operator==(const Choice&) const = default;
};

// The pickers' options, in order.
const QList<Choice>& tileStyles();
const QList<Choice>& darks();
const QList<Choice>& lights();

// A background key's opaque colour; none for "glass" and for any key not in the table (exact
// comparison, case included), which draw the translucent material.
std::optional<QColor> color(const QString& key);
// The dock's background in a scheme: the dark key in the dark, else the light key.
std::optional<QColor> background(bool dark, const QString& lightKey, const QString& darkKey);

// A tile's surface in a style ("raised", "flat", "tinted"; anything else is raised), in the
// dark scheme or the light one, with the tile's own colour (none: the system grey).
// `faint` is the scheme's faintest fill, which the flat style uses.
TileSurface tile(const QString& style, bool dark, const std::optional<QColor>& tint, const QColor& faint);

// Whether a header button is drawn lit: while the pointer is over it, or while the setting
// "render.hover" names its id.
bool lit(bool hovering, const std::optional<QString>& renderHover, const QString& id);

// The pressed look of a tile: its label scaled about the centre and darkened by this much.
inline constexpr double pressedScale = 0.97;
inline constexpr double pressedDarken = 0.05;
inline constexpr int pressMs = 80;
inline constexpr int hoverMs = 120;

// The settings as the views read them, each with its default.
QString tileStyle(const platform::Defaults& defaults);
QString lightKey(const platform::Defaults& defaults);
QString darkKey(const platform::Defaults& defaults);
std::optional<QString> renderHover(const platform::Defaults& defaults);

} // namespace DockLook
