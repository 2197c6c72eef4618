/*
 * Pure arithmetic on scale factors: a stored zoom is made usable, `base` swaps 0 for the fit
 * factor, and steps or pinches start from that. `anchoredScroll` then moves one axis to match the
 * new scale.
 */
#include "base/fleet/chart_zoom.h"

#include <algorithm>
#include <cmath>

namespace ChartZoom {

double fit(const QSizeF& space, const QSizeF& chart)
{
    double f = 1;
    // An axis without length is skipped, which avoids dividing by zero. A 408 by 308 space and an
    // 800 by 400 chart give min(0.5, 0.75) = 0.5.
    if (chart.width() > 0)
        f = std::min(f, (space.width() - margin) / chart.width());
    if (chart.height() > 0)
        f = std::min(f, (space.height() - margin) / chart.height());
    // A space smaller than the margin leaves nothing to draw in; keep the chart drawable.
    return std::max(f, 0.01);
}

double readableFit(const QSizeF& space, const QSizeF& chart, double smallestPoints)
{
    // Smallest text of 12 points gives a floor of 9 / 12 = 0.75, which replaces a fit of 0.5.
    const double floor = smallestPoints > 0 ? std::min(1.0, readablePoints / smallestPoints) : 1.0;
    return std::max(fit(space, chart), floor);
}

double stored(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return std::clamp(value, 0.01, most);
}

double base(double storedZoom, double fitFactor)
{
    const double s = stored(storedZoom);
    return s != 0 ? s : fitFactor;
}

double zoomIn(double b) { return std::min(b * step, most); }

double zoomOut(double b) { return std::max(b / step, least); }

double pinched(double b, double magnification) { return std::clamp(b * magnification, least, most); }

QString percent(double scale) { return QString::number(std::lround(scale * 100)) + u'%'; }

double lead(double extent, double scale, double visible, bool centred)
{
    return centred ? std::max(0.0, (visible - extent * scale) / 2) : 0.0;
}

double anchoredScroll(double scroll, double pointer, double from, double to, double extent, double visible,
                      bool centred)
{
    // The chart point under the pointer, in the chart's own points.
    const double point = (scroll + pointer - lead(extent, from, visible, centred)) / from;
    // Scroll 100 and pointer 200 at scale 1 mean point 300; at scale 2 that becomes 600 - 200 =
    // 400.
    const double next = point * to + lead(extent, to, visible, centred) - pointer;
    return std::clamp(next, 0.0, std::max(0.0, extent * to - visible));
}

} // namespace ChartZoom
