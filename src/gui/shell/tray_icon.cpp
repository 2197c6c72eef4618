#include "gui/shell/tray_icon.h"

#include <QPainter>
#include <QPixmap>

namespace gui {

QIcon plainTrayIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x5b, 0x6c, 0xff));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    return QIcon(pm);
}

} // namespace gui
