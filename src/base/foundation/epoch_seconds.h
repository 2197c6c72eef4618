#pragma once
// Stored times are seconds since 1970 as JSON numbers, and a file may hold any number. These
// are the one way from such a number to a moment: a value no calendar holds (not finite, or
// more than 100 million days from 1970) gives none or an invalid moment, never an overflow.
#include <QDateTime>
#include <QTimeZone>
#include <optional>

namespace foundation {

// The milliseconds of `seconds`, rounded to the nearest; none when out of range.
std::optional<qint64> epochMsecs(double seconds);
// The moment `seconds` after 1970 in `zone`; invalid when out of range.
QDateTime epochMoment(double seconds, const QTimeZone& zone);
// The same in local time.
QDateTime epochMoment(double seconds);

} // namespace foundation
