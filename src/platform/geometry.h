#pragma once
// The two screen spaces the app reasons in, as distinct types so that mixing them does not
// compile, and the one place that converts between them and Qt's own space.
//
//   Ns: global points, origin at the bottom-left corner of the primary screen, y up.
//   Ax: global points, origin at the top-left corner of the primary screen, y down
//       (accessibility, window lists, captures).
//   Qt: the window system's root space, y down, whose origin need not be the primary's corner.
//
// Each rule keeps its arithmetic in the space it was written for; code converts once, where a
// rectangle meets a real window or screen.
#include <QPointF>
#include <QRectF>
#include <algorithm>

class QScreen;
class QWindow;

namespace platform {

namespace geometry_detail {
// A rectangle of one space: origin, width and height in points. Empty when either extent is
// not positive; edges are exclusive, so rectangles that only touch do not intersect.
template <typename Tag> struct Rect {
    double x = 0, y = 0, width = 0, height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }

    bool intersects(const Rect& o) const
    {
        return !isEmpty() && !o.isEmpty() && x < o.maxX() && o.x < maxX() && y < o.maxY() && o.y < maxY();
    }
    // The smallest rectangle holding both; an empty side leaves the other as it is.
    Rect united(const Rect& o) const
    {
        if (isEmpty())
            return o;
        if (o.isEmpty())
            return *this;
        const double l = std::min(x, o.x), t = std::min(y, o.y);
        return {l, t, std::max(maxX(), o.maxX()) - l, std::max(maxY(), o.maxY()) - t};
    }
    QRectF toQRectF() const { return {x, y, width, height}; }
    static Rect from(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
    bool operator==(const Rect&) const = default;
};

template <typename Tag> struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
} // namespace geometry_detail

struct NsTag;
struct AxTag;
using NsRect = geometry_detail::Rect<NsTag>;
using AxRect = geometry_detail::Rect<AxTag>;
using NsPoint = geometry_detail::Point<NsTag>;
using AxPoint = geometry_detail::Point<AxTag>;

// Between the two spaces, H being the primary screen's height: (x, y, w, h) -> (x, H - (y + h),
// w, h) and (x, y) -> (x, H - y), the same formula either way.
AxRect toAx(const NsRect& r, double primaryHeight);
NsRect toNs(const AxRect& r, double primaryHeight);
AxPoint toAx(const NsPoint& p, double primaryHeight);
NsPoint toNs(const AxPoint& p, double primaryHeight);

// Qt's root space and ours, given the primary screen's Qt geometry P.
AxRect axFromQt(const QRectF& r, const QRectF& primary);
NsRect nsFromQt(const QRectF& r, const QRectF& primary);
QRectF qtFromAx(const AxRect& r, const QRectF& primary);
QRectF qtFromNs(const NsRect& r, const QRectF& primary);
NsPoint nsFromQt(const QPointF& p, const QRectF& primary);
QPointF qtFromNs(const NsPoint& p, const QRectF& primary);

// The primary screen's Qt geometry (an empty rectangle without screens).
QRectF primaryGeometry();

// A screen's whole frame and its usable part (without panels and docks), in Ns.
NsRect frame(const QScreen* screen);
NsRect visibleFrame(const QScreen* screen);

// A window's outer frame (decorations included) in Ns, and placing a window so that its
// outer frame becomes `r`.
NsRect frame(const QWindow* window);
void place(QWindow* window, const NsRect& r);

} // namespace platform
