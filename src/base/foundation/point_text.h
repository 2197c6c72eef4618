#pragma once
// A screen point as text in the form our stored places have always had: the two numbers in
// braces, separated by a comma and a blank, each with the shortest digits that read back to
// the same value ("{42, -72}", "{12.5, 3.25}").
#include <QString>

namespace foundation {

struct PointValue {
    double x = 0, y = 0;
    bool operator==(const PointValue&) const = default;
};

QString pointText(double x, double y);
// The first two numbers of the text; (0, 0) when it does not hold two.
PointValue pointFromText(const QString& text);

} // namespace foundation
