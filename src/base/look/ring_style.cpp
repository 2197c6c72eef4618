/*
 * Builds the colour rows on the first call and hands each caller a reference to that same table,
 * so the order written here is the order callers see.
 */
#include "base/look/ring_style.h"

namespace RingStyle {

const QList<Color>& colors()
{
    static const QList<Color> table = [] {
        const QList<std::pair<QString, Palette::Tone>> rows{
            {QStringLiteral("red"), Palette::red()},       {QStringLiteral("orange"), Palette::orange()},
            {QStringLiteral("yellow"), Palette::yellow()}, {QStringLiteral("green"), Palette::green()},
            {QStringLiteral("blue"), Palette::blue()},     {QStringLiteral("purple"), Palette::purple()},
            {QStringLiteral("pink"), Palette::pink()}};
        QList<Color> out;
        for (const auto& [key, tone] : rows)
            out.append({key, key.left(1).toUpper() + key.mid(1), tone});
        return out;
    }();
    return table;
}

} // namespace RingStyle
