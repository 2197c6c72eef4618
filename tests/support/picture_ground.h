#pragma once
// What a window test reads from a picture: the most common colour of an area (the ground the
// drawing stands on), and whether a pixel stands out from it.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <cstdlib>

namespace testpictures {

inline QRgb ground(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int seen = -1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > seen) {
            seen = it.value();
            most = it.key();
        }
    return most;
}

// The channels' differences summed exceed `by`.
inline bool standsOut(QRgb pixel, QRgb ground, int by)
{
    const QColor c(pixel), g(ground);
    return std::abs(c.red() - g.red()) + std::abs(c.green() - g.green()) + std::abs(c.blue() - g.blue()) > by;
}

} // namespace testpictures
