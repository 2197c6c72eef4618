#include "base/foundation/epoch_seconds.h"

#include <cmath>

namespace foundation {

namespace {
// 100 million days either side of 1970, in seconds: far inside what QDateTime and a qint64 of
// milliseconds hold, so no arithmetic on the result overflows either.
constexpr double kLimitSeconds = 100'000'000.0 * 86'400.0;
} // namespace

std::optional<qint64> epochMsecs(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimitSeconds)
        return std::nullopt;
    return qint64(std::llround(seconds * 1000.0));
}

QDateTime epochMoment(double seconds, const QTimeZone& zone)
{
    const auto ms = epochMsecs(seconds);
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms, zone) : QDateTime();
}

QDateTime epochMoment(double seconds)
{
    const auto ms = epochMsecs(seconds);
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms) : QDateTime();
}

} // namespace foundation
