/*
 * Turns a reset moment in seconds since 1970 into the meter's phrase, with both moments read in
 * the time zone of `now`.
 */
#include "base/usage/reset_time.h"

#include <cmath>

namespace ResetTime {

QString text(const QString& resets, std::optional<double> resetsAt, const QDateTime& now, const QLocale& locale)
{
    if (!resetsAt)
        return resets.isEmpty() ? QString() : QStringLiteral("Resets ") + resets;
    const double ms = *resetsAt * 1000.0;
    // 8.64e15 ms is 100 million days either side of 1970. The test comes before the cast, as
    // casting NaN or a too large double to qint64 is undefined.
    if (!std::isfinite(ms) || std::fabs(ms) > 8.64e15)
        return resets.isEmpty() ? QString() : QStringLiteral("Resets ") + resets;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(ms), now.timeZone());
    if (at.date() == now.date()) {
        // Rounded down: 7,530 s ahead is 125 minutes, "2 hr 5 min".
        const qint64 minutes = std::max<qint64>(0, (at.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / 60000);
        if (minutes < 60)
            return QStringLiteral("Resets in %1 min").arg(minutes);
        return QStringLiteral("Resets in %1 hr %2 min").arg(minutes / 60).arg(minutes % 60);
    }
    return QStringLiteral("Resets ") + locale.toString(at, QStringLiteral("ddd")) + u' '
           + locale.toString(at.time(), QLocale::ShortFormat);
}

} // namespace ResetTime
