#pragma once
// The geometry of the fleet's cards and outline rows that is not the toolkit's: how many card
// columns fit, where each card stands, and when an outline row can keep everything on one line.
#include <QList>
#include <QRectF>

namespace FleetCardGrid {

inline constexpr double columnWidth = 220; // at least
inline constexpr double gap = 12;          // between columns and rows
inline constexpr double margin = 14;       // around the grid
inline constexpr double cardHeight = 130;

// The most columns of at least `columnWidth` with gaps that fit `inner` (the width inside the
// margins), and at least one.
int columns(double inner);
// The cards' rectangles for `count` cards in a pane `width` wide, row by row; the columns
// share the width inside the margins.
QList<QRectF> cards(int count, double width);
// The height the grid needs, margins included.
double height(int count, double width);

// Whether an outline row's one-line arrangement fits `available`: the head (dot, title, kind),
// at least 12 points of space, then the texts, 8 points apart.
bool outlineOneLine(double head, const QList<double>& texts, double available);

} // namespace FleetCardGrid
