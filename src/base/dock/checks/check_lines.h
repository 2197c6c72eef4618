#pragma once
// How the Dock overlay's self-checks print: result lines, the closing summary, rectangles and
// the timing summary.
#include "platform/geometry.h"

#include <QList>
#include <QString>

namespace CheckLines {

// "PASS name  (detail)", the parentheses even when the detail is empty (the order check).
QString orderLine(const QString& name, bool pass, const QString& detail);
// "PASS name", with "  (detail)" only when there is a detail (the float check).
QString floatLine(const QString& name, bool pass, const QString& detail);
// "all passed", or the count and " failed".
QString summary(int failures);
// "x 10…210, y 5…305": each edge cut toward zero.
QString rect(const platform::NsRect& r);
// "median 6.0 ms, worst 10.0 ms (first 1.0 ms)": the median is the value at index count/2 of
// the sorted list. Empty for no timings.
QString timing(const QList<double>& ms);

} // namespace CheckLines
