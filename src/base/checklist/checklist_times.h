#pragma once
// The texts of a checklist row's times: estimates and measured durations in minutes, and the
// stored moments as a person reads them. Stored moments are internet date-times with whole
// seconds and a zone ("2026-12-15T09:30:00Z", "…+02:00"); any other form is no moment.
#include "base/checklist/checklist_item.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace ChecklistTimes {

std::optional<QDateTime> date(const std::optional<QString>& stamp);
// "?" for none; under an hour "45m" (a negative count too); else "1h", "1h05m", "25h".
QString mins(std::optional<qint64> minutes);
// The minutes from `started` (else `accepted`) to `finished`, truncated toward zero; none
// when either end is missing or does not read (a bad `started` does not fall back).
std::optional<qint64> took(const ChecklistItem& item);
// The moment in the locale's short date and time in `zone`; a text that does not read, as it is.
QString when(const QString& stamp, const QLocale& locale = QLocale(),
             const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace ChecklistTimes
