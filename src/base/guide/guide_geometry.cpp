/*
 * Works out the guide's rectangles and points as plain arithmetic on its arguments, with no state
 * kept between calls. Point tests go through one half-open containment check, which the probe,
 * covering and screen choices all build on. Window matches instead add up differences of position
 * and size and compare the sum with one shared tolerance. The picture helpers pick a display by
 * overlap and then scale its proportions to a pixel size.
 */
#include "base/guide/guide_geometry.h"

#include <cmath>
#include <limits>

namespace GuideGeometry {

bool contains(const AxRect& r, AxPoint p)
{
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

double area(const AxRect& r) { return r.width * r.height; }

AxPoint centre(const AxRect& r) { return {r.midX(), r.midY()}; }

AxRect grown(const AxRect& r, double by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

bool inside(const AxRect& inner, const AxRect& outer)
{
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX()
           && inner.maxY() <= outer.maxY();
}

QList<AxPoint> probePoints(const AxRect& r)
{
    // Fractions of width and height. The centre comes first, then points towards the four sides,
    // then points near the corners, so a caller that stops at the first hit prefers the middle.
    static constexpr double fractions[9][2]
        = {{0.5, 0.5}, {0.2, 0.5}, {0.8, 0.5}, {0.5, 0.2}, {0.5, 0.8}, {0.1, 0.1}, {0.9, 0.9}, {0.9, 0.1}, {0.1, 0.9}};
    QList<AxPoint> out;
    out.reserve(9);
    for (const auto& f : fractions)
        out.append({r.x + r.width * f[0], r.y + r.height * f[1]});
    return out;
}

std::optional<AxPoint> firstFreeProbe(const AxRect& r, const QList<AxRect>& under)
{
    for (const AxPoint& p : probePoints(r)) {
        bool covered = false;
        for (const AxRect& u : under)
            covered = covered || contains(u, p);
        if (!covered)
            return p;
    }
    return std::nullopt;
}

double frameDistance(const AxRect& a, const AxRect& b)
{
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.width - b.width) + std::abs(a.height - b.height);
}

bool sameFrontWindow(const AxRect& entry, const AxRect& front)
{
    // Height is left out of the sum, and the comparison is strict: differences of 3, 2 and 2 add
    // up to 7 and match, while 3, 3 and 2 reach 8 and don't.
    return std::abs(entry.x - front.x) + std::abs(entry.y - front.y) + std::abs(entry.width - front.width)
           < windowMatch;
}

bool samePosition(AxPoint position, const AxRect& frame)
{
    return std::abs(position.x - frame.x) + std::abs(position.y - frame.y) < windowMatch;
}

bool centreCovered(const AxRect& r, const QList<AxRect>& covering)
{
    const AxPoint c = centre(r);
    for (const AxRect& cover : covering)
        if (contains(cover, c))
            return true;
    return false;
}

AxRect shownArea(const QList<AxRect>& screens)
{
    AxRect all;
    for (const AxRect& s : screens)
        all = all.united(s);
    return all;
}

AxRect screenAround(const AxRect& r, const QList<AxRect>& screens, const std::optional<AxRect>& main)
{
    if (screens.isEmpty())
        return main.value_or(r);
    const AxPoint c = centre(r);
    for (const AxRect& s : screens)
        if (contains(s, c))
            return s;
    // Reached when the centre lies on no screen, as with a window dragged mostly off the edge.
    return main.value_or(screens.first());
}

platform::NsRect cocoa(const AxRect& r, double primaryHeight) { return platform::toNs(r, primaryHeight); }

namespace {
double overlap(const AxRect& a, const AxRect& b)
{
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    // Both sides are tested before multiplying, since rectangles apart in both directions give two
    // negative lengths, whose product would look like a real overlap.
    return w > 0 && h > 0 ? w * h : 0;
}
} // namespace

int pictureDisplay(const QList<AxRect>& displays, const AxRect& area)
{
    int chosen = 0;
    // Starts at 1 because display 0 is the first choice. The strict comparison keeps the earlier
    // display on a tie, and display 0 when none overlaps the area.
    for (int i = 1; i < displays.size(); ++i)
        if (overlap(displays[i], area) > overlap(displays[chosen], area))
            chosen = i;
    return displays.isEmpty() ? -1 : chosen;
}

QSize pictureSize(const AxRect& display, int width)
{
    // Written as negations so that a NaN size is turned away along with zero and negative ones,
    // before the division below.
    if (!(display.width > 0) || !(display.height > 0))
        return {};
    // For a display of 1440 by 900 points and a width of 1280, w is min(2880, 1280) = 1280 and h
    // is 1280 * 900 / 1440 = 800.
    const int w = int(std::min(display.width * 2, double(width)));
    const int h = int(double(w) * display.height / display.width);
    return {w, h};
}

QString rectText(const AxRect& r)
{
    const auto whole = [](double v) { return QString::number(qint64(std::trunc(v))); };
    return whole(r.x) + u',' + whole(r.y) + u',' + whole(r.width) + u',' + whole(r.height);
}

} // namespace GuideGeometry
