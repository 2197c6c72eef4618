/*
 * Turns the parts' tokens or costs into bar segments and legend entries in one pass, each tied to
 * its part by index. A legend entry is made for every part, a segment just for a value above 0, so
 * the two lists can differ in length.
 */
#include "base/look/fuel_bar_layout.h"
#include "base/foundation/decimal.h"

#include <algorithm>

FuelBarLayout FuelBarLayout::of(const QList<FuelPart>& parts, double width, bool inTokens)
{
    auto value = [inTokens](const FuelPart& p) { return inTokens ? double(p.fuel.tokens) : p.fuel.cost; };
    double total = 0;
    for (const FuelPart& p : parts)
        total += value(p);
    total = std::max(total, 0.0001);

    FuelBarLayout out;
    double x = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const FuelPart& p = parts[i];
        const double v = value(p);
        out.legend.append({i, inTokens ? Fuel::count(p.fuel.tokens) : u'$' + foundation::fixedPoint(p.fuel.cost, 2)});
        if (!(v > 0))
            continue;
        // With a width of 100 and values 1 and 99, the first piece grows from 1 to 3, so the
        // second starts at 4.5 and ends at 103.5.
        const double w = std::max(minSegment, width * v / total);
        const QString amount = inTokens
                                   ? Fuel::count(p.fuel.tokens) + QStringLiteral(" tokens")
                                   : u'$' + foundation::fixedPoint(p.fuel.cost, 2) + QStringLiteral(" at API prices");
        const QString share = foundation::fixedPoint(v / total * 100, 0) + u'%';
        out.segments.append({i, x, w, p.id + QStringLiteral(": ") + amount + QStringLiteral(" (") + share + u')'});
        x += w + segmentGap;
    }
    return out;
}
