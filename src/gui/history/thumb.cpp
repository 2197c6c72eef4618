/*
 * Shows a picture scaled to fill a rounded frame, with the image taken from the shared
 * `ThumbCache`. `load` uses a cached image at once or asks for one and repaints when it arrives;
 * until then `image_` is empty and a tinted ground is drawn. The static `paint` does all the
 * drawing and needs no `Thumb`, so other views can call it with their own image.
 */
#include "gui/history/thumb.h"

#include "base/history/thumb_cache.h"
#include "base/look/palette.h"
#include "gui/shell/look.h"
#include "platform/desktop.h"
#include "platform/opener.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

Thumb::Thumb(QString path, double size, QWidget* parent) : QWidget(parent), path_(std::move(path)), size_(size)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_Hover);
    load();
}

// Fractions are cut, not rounded: a width of 161 gives a height of 112, from 112.7.
QSize Thumb::sizeHint() const { return {int(size_), int(size_ * 0.7)}; }

void Thumb::setPath(const QString& path)
{
    if (path == path_)
        return;
    path_ = path;
    image_.reset();
    load();
    update();
}

void Thumb::load()
{
    const int px = pixels(size_);
    if ((image_ = ThumbCache::shared().cached(path_, px)))
        return;
    // Kept to recognise a late answer: if `setPath` has moved on to another file meanwhile, the
    // old file's image is dropped.
    const QString asked = path_;
    ThumbCache::shared().request(path_, px, this, [this, asked](const std::optional<QImage>& image) {
        if (asked != path_ || !image)
            return;
        image_ = image;
        update();
    });
}

void Thumb::paint(QPainter& painter, const QRectF& frame, const std::optional<QImage>& image, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(frame, 8, 8);
    painter.setClipPath(clip);
    if (image && !image->isNull()) {
        // Scaled to fill: the shorter side meets the frame, the longer one is cut evenly.
        const QSizeF fill = QSizeF(image->size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        // Centred on the frame. A 400 by 100 picture in a 160 by 112 frame becomes 448 by 112, and
        // 144 is cut off at each side.
        const QRectF target(frame.center().x() - fill.width() / 2, frame.center().y() - fill.height() / 2, fill.width(),
                            fill.height());
        painter.drawImage(target, *image);
    } else {
        QColor ground = Look::secondary(palette);
        ground.setAlphaF(0.15);
        painter.fillRect(frame, ground);
    }
    // The edge runs along the clip path, so with clipping on its outer half would be lost.
    painter.setClipping(false);
    QPen edge(Palette::edge().in(palette));
    edge.setWidthF(0.5);
    painter.setPen(edge);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(clip);
    painter.restore();
}

void Thumb::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Inset by half the 0.5 pen, which keeps the whole edge inside the widget.
    paint(p, QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), image_, palette());
}

void Thumb::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit tapped();
    // The first press of a double click also arrives here, so `tapped` is emitted before the file
    // opens.
    QWidget::mousePressEvent(e);
}

void Thumb::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        openFile();
}

bool Thumb::openFile()
{
    // Tested before either way of opening, so a function given to `setOpen` also receives pictures
    // only.
    if (!ThumbCache::isPicture(path_))
        return false;
    if (open_)
        return open_(path_);
    return platform::Desktop::current().opener().openFile(path_);
}
