/*
 * Writes a point as text and reads one back by searching for numbers, so reading does not check
 * the braces or the comma.
 */
#include "base/foundation/point_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace foundation {

namespace {
QString shortest(double v)
{
    // A negative zero would read back as a place that is not there.
    if (v == 0)
        v = 0;
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
} // namespace

QString pointText(double x, double y) { return u'{' + shortest(x) + QStringLiteral(", ") + shortest(y) + u'}'; }

PointValue pointFromText(const QString& text)
{
    static const QRegularExpression number(QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
    double found[2];
    int n = 0;
    // Numbers after the second are ignored. One that is out of range, such as 1e999, makes the
    // whole result (0, 0).
    for (auto it = number.globalMatch(text); it.hasNext() && n < 2;) {
        bool ok = false;
        const double v = it.next().captured().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return {};
        found[n++] = v;
    }
    return n == 2 ? PointValue{found[0], found[1]} : PointValue{};
}

} // namespace foundation
