#pragma once
// The small badge of the history rows: a word in the second caption size and the secondary
// colour on a capsule of the secondary colour at 14 %. It is never cut: a row gives it its whole
// width and cuts the title instead.
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class QPalette;

namespace Pill {

QFont font(const QFont& base);
// The whole badge, 5 points of room left and right and 1 above and below the word.
QSize size(const QString& text, const QFont& base);
// Draws the badge with its left edge at `left`, centred on `centreY`; gives its width.
int paint(QPainter& painter, int left, int centreY, const QString& text, const QFont& base, const QPalette& palette);

} // namespace Pill
