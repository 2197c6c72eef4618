/*
 * Shows a picture file as a rounded label and turns a left press followed by enough movement into
 * a copy drag of that file. The press arms the drag and notes where it began, and the move handler
 * starts it. The file is read by reload for the label and looked at again by dragData for each
 * drag.
 */
#include "gui/telegram/drag_avatar.h"

#include "gui/shell/look.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

DragAvatar::DragAvatar(QString file, QWidget* parent) : QLabel(parent), file_(std::move(file))
{
    setObjectName(QStringLiteral("avatar"));
    setFixedSize(side, side);
    setCursor(Qt::OpenHandCursor);
    reload();
}

void DragAvatar::reload()
{
    const QImage image(file_);
    if (image.isNull()) {
        setPixmap(QPixmap());
        return;
    }
    // Rendered in device pixels: at a ratio of 2 the side of 36 becomes 72 and the radius 16, and
    // the ratio set on the pixmap brings it back to 36 on screen.
    QPixmap shown = Look::roundedPicture(image, QSize(side, side) * devicePixelRatioF(), radius * devicePixelRatioF());
    shown.setDevicePixelRatio(devicePixelRatioF());
    setPixmap(shown);
}

// The caller owns the result; in a drag, QDrag takes it over through setMimeData.
QMimeData* DragAvatar::dragData() const
{
    auto* mime = new QMimeData;
    if (QFileInfo(file_).isReadable())
        mime->setUrls({QUrl::fromLocalFile(file_)});
    return mime;
}

void DragAvatar::mousePressEvent(QMouseEvent* e)
{
    armed_ = e->button() == Qt::LeftButton;
    pressed_ = e->position().toPoint();
    QLabel::mousePressEvent(e);
}

void DragAvatar::mouseMoveEvent(QMouseEvent* e)
{
    if (!armed_ || (e->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance())
        return QLabel::mouseMoveEvent(e);
    // Disarmed before exec, which runs until the drop, so one press starts at most one drag.
    armed_ = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData());
    if (!pixmap().isNull())
        drag->setPixmap(pixmap());
    drag->exec(Qt::CopyAction);
}
