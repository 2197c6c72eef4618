#pragma once
// Root coordinates are device pixels; the rules work in points from the primary's corner.
#include "platform/ax.h"

#include <QList>
#include <QPoint>
#include <QRectF>

namespace platform::lnx {

struct AtspiScreenSpace {
    double scale = 1;
    QRectF primary;

    // The screens as they are now (a process without a GUI has one of scale 1 at the origin).
    static AtspiScreenSpace now();
    AxRect toAx(const QList<int>& e) const;
    QPoint toRoot(AxPoint p) const;
};

} // namespace platform::lnx
