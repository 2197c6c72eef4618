/*
 * A single test on a control's label decides which rows name the owner, and both the frames to
 * paint over and the labels to replace rest on it, so picture and context hide the same rows.
 */
#include "base/guide/checks/owner_rows.h"

#include <QPainter>
#include <QPainterPath>

namespace Guide {

const QString OwnerRows::hiddenLabel = QStringLiteral("(the owner's account, hidden)");

bool OwnerRows::shows(const QString& label, const QString& fullName)
{
    // The empty name needs its own test, because contains finds an empty string in any label and
    // would hide them all.
    return (!fullName.isEmpty() && label.contains(fullName, Qt::CaseSensitive))
           || label.contains(QLatin1String("Apple Account"), Qt::CaseInsensitive);
}

QList<platform::AxRect> OwnerRows::of(const GuideControls& controls, const QString& fullName)
{
    QList<platform::AxRect> rows;
    for (const GuideControl& c : controls)
        if (shows(c.label, fullName))
            rows << c.frame;
    return rows;
}

GuideControls OwnerRows::hidden(GuideControls controls, const QString& fullName)
{
    for (GuideControl& c : controls)
        if (shows(c.label, fullName))
            c.label = hiddenLabel;
    return controls;
}

QRectF OwnerRows::cover(const platform::AxRect& row, const platform::AxRect& window, const platform::AxRect& shown,
                        double scale)
{
    const double left = scale * (window.minX() - shown.minX());
    // At scale 2, with the window at x 100 on a screen at 0, a row from x 120 to 300, y 50 and
    // height 20 gives x 216, y 84, width 424 and height 72.
    return {left + 8 * scale, scale * (row.minY() - shown.minY() - 8), scale * (row.maxX() - window.minX() + 12),
            scale * (row.height + 16)};
}

void OwnerRows::coverAll(QImage& picture, const QList<platform::AxRect>& rows, const platform::AxRect& window,
                         const platform::AxRect& shown, double scale, const QColor& fallback)
{
    if (rows.isEmpty() || picture.isNull())
        return;
    const QImage capture = picture.copy();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const platform::AxRect& row : rows) {
        const QRectF r = cover(row, window, shown, scale);
        // The cover starts 8 points in, so a sample at 4 takes the window's ground beside the row.
        const int x = int(scale * (window.minX() - shown.minX()) + 4 * scale);
        const int y = int(r.center().y());
        const QColor ground = capture.valid(x, y) ? capture.pixelColor(x, y) : fallback;
        QPainterPath path;
        path.addRoundedRect(r, 8 * scale, 8 * scale);
        p.fillPath(path, ground);
    }
}

} // namespace Guide
