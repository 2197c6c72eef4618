/*
 * Lays equal cards out in rows from the pane's width alone; `cards` and `height` derive the column
 * count the same way, so they must change together.
 */
#include "base/fleet/fleet_card_grid.h"

#include <algorithm>
#include <cmath>

namespace FleetCardGrid {

// n columns need only n - 1 gaps, hence the extra gap: an inner width of 452 gives 464 / 232 = 2.
int columns(double inner) { return std::max(1, int(std::floor((inner + gap) / (columnWidth + gap)))); }

QList<QRectF> cards(int count, double width)
{
    const double inner = std::max(0.0, width - 2 * margin);
    const int n = columns(inner);
    const double w = std::max(columnWidth, (inner - (n - 1) * gap) / n);
    // A pane narrower than one column keeps the column's width, centred as far as it can be.
    const double left = margin + std::max(0.0, (inner - (n * w + (n - 1) * gap)) / 2);
    QList<QRectF> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(QRectF(left + (i % n) * (w + gap), margin + (i / n) * (cardHeight + gap), w, cardHeight));
    return out;
}

double height(int count, double width)
{
    // Without cards the formula below would subtract a gap for a row that does not exist.
    if (count <= 0)
        return 2 * margin;
    const int n = columns(std::max(0.0, width - 2 * margin));
    const int rows = (count + n - 1) / n;
    return 2 * margin + rows * cardHeight + (rows - 1) * gap;
}

bool outlineOneLine(double head, const QList<double>& texts, double available)
{
    constexpr double spacing = 8, flexible = 12;
    // A head of 100 with texts of 40 and 30 needs 120 + 48 + 38 = 206.
    double need = head + spacing + flexible;
    for (double t : texts)
        need += spacing + t;
    return need <= available;
}

} // namespace FleetCardGrid
