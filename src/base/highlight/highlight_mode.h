#pragma once
// How a highlight picks its area: a dragged rectangle or a pen drawn around what is meant.
// Kept under "captureMode" by its raw value.
#include <QString>
#include <array>
#include <optional>

enum class HighlightMode { area, draw };

namespace HighlightModes {

inline const std::array<HighlightMode, 2>& all()
{
    static const std::array<HighlightMode, 2> modes{HighlightMode::area, HighlightMode::draw};
    return modes;
}

inline QString rawValue(HighlightMode m)
{
    return m == HighlightMode::draw ? QStringLiteral("draw") : QStringLiteral("area");
}

// The mode's name in the menus.
inline QString title(HighlightMode m)
{
    return m == HighlightMode::draw ? QStringLiteral("Draw to highlight") : QStringLiteral("Select area");
}

// "draw" gives draw; anything else, or nothing stored, gives area.
inline HighlightMode fromStored(const std::optional<QString>& raw)
{
    return raw && *raw == QLatin1String("draw") ? HighlightMode::draw : HighlightMode::area;
}

} // namespace HighlightModes
