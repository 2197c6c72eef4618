/*
 * Formats the text of the dock checks. The functions only build strings; printing them and
 * counting failures is left to the caller.
 */
#include "base/dock/checks/check_lines.h"

#include <algorithm>

namespace CheckLines {

namespace {
QString verdict(bool pass) { return pass ? QStringLiteral("PASS ") : QStringLiteral("FAIL "); }
QString edge(double v) { return QString::number(qint64(v)); }
} // namespace

QString orderLine(const QString& name, bool pass, const QString& detail)
{
    return verdict(pass) + name + QStringLiteral("  (") + detail + u')';
}

QString floatLine(const QString& name, bool pass, const QString& detail)
{
    // The conditional covers the whole detail part, so an empty detail drops the parentheses along
    // with the spaces.
    return verdict(pass) + name + (detail.isEmpty() ? QString() : QStringLiteral("  (") + detail + u')');
}

QString summary(int failures)
{
    return failures > 0 ? QStringLiteral("%1 failed").arg(failures) : QStringLiteral("all passed");
}

QString rect(const platform::NsRect& r)
{
    return QStringLiteral("x %1\u2026%2, y %3\u2026%4")
        .arg(edge(r.minX()), edge(r.maxX()), edge(r.minY()), edge(r.maxY()));
}

QString timing(const QList<double>& ms)
{
    if (ms.isEmpty())
        return {};
    // Sorts a copy, because the line also reports the first timing as measured.
    QList<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    // For 8, 2, 4, 6 the sorted list is 2, 4, 6, 8: the median is index 2, so 6, the worst 8 and
    // the first 8. An even count takes the upper of the two middle values.
    return QString::asprintf("median %.1f ms, worst %.1f ms (first %.1f ms)", sorted[sorted.size() / 2], sorted.last(),
                             ms.first());
}

} // namespace CheckLines
