#pragma once
// Whole decimal numbers as people type them on a command line or in a calendar: an optional
// sign and ASCII digits only, within range; anything else is not a number. And decimals written
// the one fixed way, whatever the locale.
#include <QString>
#include <QStringView>
#include <optional>

namespace foundation {

// One or more ASCII digits whose value is at most `limit`.
std::optional<quint64> decimalDigits(QStringView text, quint64 limit);
// An optional "+" or "-" and digits, within the signed 64-bit range.
std::optional<qint64> decimalInteger(const QString& text);
// printf's "%.Nf": the exact binary value rounded, ties to even, always with a point whatever
// the process locale says.
QString fixedPoint(double value, int decimals);

} // namespace foundation
