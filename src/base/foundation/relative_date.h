#pragma once
// "yesterday", "3 hours ago", "in 2 days", "now": a moment told relative to another, in
// English, with named words where English has them (yesterday, tomorrow, last week, next
// year). The reference moment is always passed in, so a view that redraws every 30 s and a
// test give the same text for the same two moments.
//
// Two moments on one calendar day of the given time zone are told by the time elapsed (hours,
// minutes, seconds; parts of a second do not count, so less than one second apart is "now").
// Moments on different days are told by the calendar: the years, months, weeks and days between
// their dates, the largest non-zero one told, so the previous day is "yesterday" at any hour,
// as the history's day groups count days. An invalid moment gives an empty text.
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace foundation {

enum class RelativeStyle {
    full,        // "3 hours ago", "in 1 minute", "last week"
    abbreviated, // "3 hr. ago", "in 1 min.", "last wk."
};

QString relativeDate(const QDateTime& date, const QDateTime& reference, RelativeStyle style = RelativeStyle::full,
                     const QTimeZone& zone = QTimeZone::systemTimeZone());
// The first moment after `reference` at which relativeDate(date, ·) may tell another text: the
// next whole second, minute or hour of the time elapsed within a day, else the next midnight.
// Never later than the change, at times a little earlier; invalid for an invalid moment.
QDateTime relativeDateNextChange(const QDateTime& date, const QDateTime& reference,
                                 const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace foundation
