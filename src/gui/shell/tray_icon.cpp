#include "gui/shell/tray_icon.h"

#include "base/shell/edition_mark.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace gui {

namespace {

class MarkIconEngine : public QIconEngine {
public:
    MarkIconEngine(Flavor edition, QColor tint) : edition_(edition), tint_(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        // Draw the template, then turn its black into the tint where it covers.
        QImage mark = EditionMark::image(edition_, side, scale);
        {
            QPainter p(&mark);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(0, 0, side, side), colourFor(mode));
        }
        const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawImage(square, mark);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new MarkIconEngine(edition_, tint_); }
    QString key() const override { return QStringLiteral("zephle-mark"); }

private:
    QColor colourFor(QIcon::Mode mode) const
    {
        const QPalette pal = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled: return pal.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected: return pal.color(QPalette::HighlightedText);
        default: return tint_.isValid() ? tint_ : pal.color(QPalette::WindowText);
        }
    }

    Flavor edition_;
    QColor tint_;
};

} // namespace

QIcon markIcon(Flavor edition, const QColor& tint)
{
    QIcon icon(new MarkIconEngine(edition, tint));
    icon.setIsMask(true);
    return icon;
}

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
