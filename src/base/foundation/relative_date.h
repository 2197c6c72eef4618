#pragma once
// "yesterday", "3 hours ago", "in 2 days", "now": a moment told relative to another, in
// English, with named words where English has them (yesterday, tomorrow, last week, next
// year). The reference moment is always passed in, so a view that redraws every 30 s and a
// test give the same text for the same two moments.
//
// The difference is split into calendar components in the given time zone (years, months,
// weeks, days, then hours, minutes, seconds of elapsed time) and the largest non-zero one is
// told; parts of a second do not count, so less than one second apart is "now". An invalid
// moment gives an empty text.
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

} // namespace foundation
