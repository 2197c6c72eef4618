#include "base/look/fuel.h"

#include "platform/defaults.h"
#include "platform/desktop.h"

#include <algorithm>
#include <charconv>

namespace {
// printf's "%.Nf": the exact binary value rounded, ties to even, always with a point
// whatever the process locale says.
QString fixed(double v, int decimals)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}
} // namespace

bool Fuel::inTokens() { return inTokens(platform::Desktop::current().standardDefaults()); }

bool Fuel::inTokens(const platform::Defaults& defaults)
{
    return defaults.stringValue(unitKey) != QLatin1String("api");
}

QString Fuel::count(qint64 n)
{
    // The formats are fixed, never localised.
    if (n < 1000)
        return QString::number(n);
    if (n < 10000)
        return fixed(double(n) / 1000.0, 1) + u'k';
    if (n < 1000000)
        return QString::number(n / 1000) + u'k';
    return fixed(double(n) / 1000000.0, 1) + u'M';
}

FuelBarLayout FuelBarLayout::of(const QList<FuelPart>& parts, double width, bool inTokens)
{
    auto value = [inTokens](const FuelPart& p) { return inTokens ? double(p.fuel.tokens) : p.fuel.cost; };
    double total = 0;
    for (const FuelPart& p : parts)
        total += value(p);
    total = std::max(total, 0.0001);

    FuelBarLayout out;
    double x = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const FuelPart& p = parts[i];
        const double v = value(p);
        out.legend.append({i, inTokens ? Fuel::count(p.fuel.tokens) : u'$' + fixed(p.fuel.cost, 2)});
        if (!(v > 0))
            continue;
        const double w = std::max(minSegment, width * v / total);
        const QString amount = inTokens ? Fuel::count(p.fuel.tokens) + QStringLiteral(" tokens")
                                        : u'$' + fixed(p.fuel.cost, 2) + QStringLiteral(" at API prices");
        const QString share = fixed(v / total * 100, 0) + u'%';
        out.segments.append({i, x, w, p.id + QStringLiteral(": ") + amount + QStringLiteral(" (") + share + u')'});
        x += w + segmentGap;
    }
    return out;
}
