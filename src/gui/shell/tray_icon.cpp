/*
 * Builds icons that are drawn on request: an icon engine paints a rounded tile in the edition's
 * colour with the edition's mark in white over it. Direct painting and pixmap requests both end in
 * the same paint method, which works from the rectangle and the device's pixel ratio, so the
 * engine stores no picture. The plain disc is the exception, a single 32 × 32 pixmap.
 */
#include "gui/shell/tray_icon.h"

#include "base/shell/edition_mark.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace gui {

namespace {

// The tile's corner and the mark's share of it, as parts of the side.
constexpr qreal kCorner = 0.22;
constexpr qreal kMarkShare = 0.72;

class MarkIconEngine : public QIconEngine {
public:
    explicit MarkIconEngine(Flavor edition) : edition_(edition) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        // The largest square that fits, centred: a 40 × 32 rectangle gives side 32 moved in by 4
        // on the left, with a corner radius of 7.04 and a mark 23.04 across.
        const QRectF square(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side,
                            side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(mode == QIcon::Disabled ? QColor(0x80, 0x80, 0x80) : markTile(edition_));
        painter->drawRoundedRect(square, side * kCorner, side * kCorner);

        // The template's black becomes white where it covers.
        const qreal inner = side * kMarkShare;
        QImage mark = EditionMark::image(edition_, inner, scale);
        {
            QPainter p(&mark);
            // SourceIn keeps the mark's alpha and replaces its colour, so soft edges stay soft.
            // The inner scope ends this painter before the image is drawn.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(0, 0, inner, inner), Qt::white);
        }
        painter->drawImage(QRectF(square.center().x() - inner / 2, square.center().y() - inner / 2, inner, inner),
                           mark);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap starts with undefined contents; without this they would show outside the
        // rounded corners.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new MarkIconEngine(edition_); }
    QString key() const override { return QStringLiteral("zephle-mark"); }

private:
    Flavor edition_;
};

} // namespace

QColor markTile(Flavor edition)
{
    // Relative luminance 0.20 and 0.23: at least 3.1:1 against black, a dark grey (#303030),
    // a light grey (#eeeeee) and white, and 3.7:1 under the white mark.
    return edition == Flavor::mossby ? QColor(0x28, 0x90, 0xa3) : QColor(0x62, 0x72, 0xe6);
}

// QIcon takes ownership of the engine.
QIcon markIcon(Flavor edition) { return QIcon(new MarkIconEngine(edition)); }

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
