/*
 * Shortens counts to a unit and writes a part of a whole as a percentage.
 */
#include "base/usage/usage_numbers.h"

#include "base/foundation/decimal.h"

#include <cmath>

namespace UsageNumbers {

QString compact(qint64 n)
{
    // The unit is chosen before rounding: 1,234,567 gives 1.2M.
    if (n >= 1'000'000'000)
        return foundation::fixedPoint(double(n) / 1e9, 1) + u'B';
    if (n >= 1'000'000)
        return foundation::fixedPoint(double(n) / 1e6, 1) + u'M';
    if (n >= 1000)
        return foundation::fixedPoint(double(n) / 1000.0, 0) + u'k';
    return QString::number(n);
}

QString share(qint64 part, qint64 whole)
{
    // Also keeps the division below from a zero whole.
    if (whole < 1)
        return QStringLiteral("0%");
    const double pct = double(part) / double(whole) * 100.0;
    // 3 of 1,000 is 0.3 and prints <1%; 1 of 8 is 12.5 and prints 13%.
    if (pct < 1 && part > 0)
        return QStringLiteral("<1%");
    return QString::number(qint64(std::round(pct))) + u'%';
}

} // namespace UsageNumbers
