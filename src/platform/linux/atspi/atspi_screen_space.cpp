/*
 * Converts between root device pixels and points by one scale, the primary screen's, taken as a
 * snapshot that later screen changes do not touch.
 */
#include "platform/linux/atspi/atspi_screen_space.h"

#include "platform/geometry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace platform::lnx {

AtspiScreenSpace AtspiScreenSpace::now()
{
    AtspiScreenSpace s;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* p = QGuiApplication::primaryScreen())
            s.scale = p->devicePixelRatio();
        s.primary = primaryGeometry();
    }
    return s;
}

AxRect AtspiScreenSpace::toAx(const QList<int>& e) const
{
    return axFromQt(QRectF(e[0] / scale, e[1] / scale, e[2] / scale, e[3] / scale), primary);
}

QPoint AtspiScreenSpace::toRoot(AxPoint p) const
{
    // At scale 2 with the primary's corner at (100, 0), point (10, 20) becomes (220, 40).
    return QPoint(int(std::lround((p.x + primary.x()) * scale)), int(std::lround((p.y + primary.y()) * scale)));
}

} // namespace platform::lnx
