#pragma once
// Where one of our windows goes so that nothing of ours that floats over every window (the dock,
// the floating icon) or an alert that is up stands over it: the nearest place beside what it
// would meet, inside the screen's free area. Qt's screen space (top-left origin, pixels of the
// app's points).
#include <QList>
#include <QRect>
#include <optional>

namespace ClearPlace {

// `frame` itself when none of `covered` meets it; else the nearest place, `gap` apart from what
// it met, to its left or right, above or below, that lies inside `area` and meets none of
// `covered`; none when there is no such place (the screen has no room beside them).
std::optional<QRect> away(const QRect& frame, const QRect& area, const QList<QRect>& covered, int gap);

} // namespace ClearPlace
