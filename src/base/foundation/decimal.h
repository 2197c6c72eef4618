#pragma once
// Whole decimal numbers as people type them on a command line or in a calendar: an optional
// sign and ASCII digits only, within range; anything else is not a number.
#include <QString>
#include <QStringView>
#include <optional>

namespace foundation {

// One or more ASCII digits whose value is at most `limit`.
std::optional<quint64> decimalDigits(QStringView text, quint64 limit);
// An optional "+" or "-" and digits, within the signed 64-bit range.
std::optional<qint64> decimalInteger(const QString& text);

} // namespace foundation
