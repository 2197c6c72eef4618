#pragma once
// When a limit window resets, as its meter says it: within today the minutes left ("Resets in
// 42 min", "Resets in 2 hr 5 min"; a moment already past today reads 0 min), on another day its
// weekday and time in the user's locale ("Resets Thu 3:00 PM"), and without a moment /usage's
// own phrase ("Resets " and the phrase) or nothing.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace ResetTime {

QString text(const QString& resets, std::optional<double> resetsAt, const QDateTime& now,
             const QLocale& locale = QLocale());

} // namespace ResetTime
