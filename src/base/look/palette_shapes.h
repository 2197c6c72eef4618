#pragma once
// The measures of the small shared drawings: the coloured symbol tile, the framed field and
// the unread dot. Views draw exactly these numbers.
#include "base/look/palette.h"

#include <QString>

namespace Shapes {

struct IconTile {
    double size;
    double symbolPoints() const { return size * 0.52; } // the symbol's font size, semibold
    double cornerRadius() const { return size * 0.26; }
};

// How strongly a field box lays the foreground colour under and around its content.
struct FieldOpacity {
    double fill;
    double border;
};
FieldOpacity fieldOpacity(bool subtle, Palette::Scheme scheme);
inline constexpr double fieldBorderWidth = 1.0;

inline QString unreadHelp() { return QStringLiteral("New result"); }

} // namespace Shapes
