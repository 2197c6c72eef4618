#include "base/highlight/pen_style.h"

#include "base/look/ring_style.h"

#include <cmath>
#include <numbers>

namespace PenStyle {

const QList<Width>& widths()
{
    static const QList<Width> table{{QStringLiteral("thin"), QStringLiteral("Thin"), 2.5},
                                    {QStringLiteral("medium"), QStringLiteral("Medium"), 4.0},
                                    {QStringLiteral("thick"), QStringLiteral("Thick"), 7.0}};
    return table;
}

double width(const platform::Defaults& defaults)
{
    const QString key = widthSetting.get(defaults);
    for (const Width& w : widths())
        if (w.key == key)
            return w.points;
    return defaultWidth;
}

Palette::Tone color(const platform::Defaults& defaults)
{
    const QString key = colorSetting.get(defaults);
    for (const RingStyle::Color& c : RingStyle::colors())
        if (c.key == key)
            return c.tone;
    return Palette::pink();
}

QList<QPointF> sample(const QRectF& r)
{
    const double cx = r.center().x(), cy = r.center().y();
    const double rx = 0.42 * r.width(), ry = 0.36 * r.height();
    constexpr double twoPi = 2 * std::numbers::pi;
    QList<QPointF> points;
    for (int i = 0; i < samplePoints; ++i) {
        const double a = twoPi * i / 50 + 0.4;
        const double w = 1 + 0.05 * std::sin(3 * a);
        const double k = a > twoPi ? 0.92 : 1.0;
        points.append({cx + rx * std::cos(a) * w, cy + k * ry * std::sin(a) * w});
    }
    return points;
}

} // namespace PenStyle
