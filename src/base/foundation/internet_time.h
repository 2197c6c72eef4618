#pragma once
// Time stamps in the internet date-time form ("2025-09-14T08:30:05.250Z",
// "2025-09-14T10:30:05+02:00"), with a date, a time of day and a zone, and fractional seconds
// or none as the caller asks. A date alone, a time without a zone or anything else is no time.
#include <QDateTime>
#include <QString>
#include <optional>

namespace InternetTime {

enum class Fraction {
    required, // "…:05.250Z"
    none,     // "…:05Z"
};

std::optional<QDateTime> read(const QString& text, Fraction fraction);
// Either form: with fractional seconds first, then without.
std::optional<QDateTime> readAny(const QString& text);

} // namespace InternetTime
