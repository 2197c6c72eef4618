/*
 * Shows a frameless popup card below an anchor widget and paints card and arrow as one shape.
 * place() sizes the window to its content and positions it by the anchor; outline() then works out
 * the shape, used both for painting and for cutting the window. Hiding ends in hideEvent(), where
 * quiet_ decides whether closed() goes out.
 */
#include "gui/shell/popover.h"

#include "base/look/palette.h"
#include "gui/shell/window_shape.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

Popover::Popover(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    layout_ = new QVBoxLayout(this);
    // The top margin leaves 8 pixels for the arrow and one for the border line; the other sides
    // need just the line.
    layout_->setContentsMargins(1, arrow + 1, 1, 1);
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    WindowShape::cutToOutline(this, [](const QWidget& w) { return static_cast<const Popover&>(w).outline(); });
}

void Popover::setContent(QWidget* content)
{
    if (content_ == content)
        return;
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (content) {
        content->setParent(this);
        layout_->addWidget(content);
    }
    if (isVisible())
        place();
}

void Popover::showUnder(QWidget* anchor)
{
    anchor_ = anchor;
    place();
    show();
    if (content_)
        content_->setFocus(Qt::PopupFocusReason);
}

void Popover::dismiss()
{
    if (!isVisible())
        return;
    // hide() runs hideEvent() before it returns, so the flag has to be up for this one call.
    quiet_ = true;
    hide();
    quiet_ = false;
}

void Popover::place()
{
    adjustSize();
    if (!anchor_)
        return;
    const QPoint bottom = anchor_->mapToGlobal(QPoint(anchor_->width() / 2, anchor_->height()));
    QPoint at(bottom.x() - width() / 2, bottom.y());
    // Stay on the anchor's screen; the arrow then no longer points at the centre, which is fine.
    if (const QScreen* screen = anchor_->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from dropping below the lower one when the card is
        // wider than the screen. With a left edge of 0, an anchor centred at 30 and a card 200
        // wide, x starts as 30 - 100 = -70 and becomes 0.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        if (at.y() + height() > area.bottom())
            at.setY(std::max(area.top(), area.bottom() - height()));
    }
    move(at);
}

QPainterPath Popover::outline() const
{
    const QRectF card = QRectF(rect()).adjusted(0.5, arrow + 0.5, -0.5, -0.5);
    double tip = width() / 2.0;
    // On a card that was shifted the tip still follows the anchor: with the card at 0 and the
    // anchor centred at 30, it is 30, not 100.
    if (anchor_)
        tip = std::clamp(double(mapFromGlobal(anchor_->mapToGlobal(QPoint(anchor_->width() / 2, 0))).x()), 16.0,
                         width() - 16.0);
    QPainterPath path;
    path.addRoundedRect(card, 10, 10);
    QPainterPath point;
    // The base lies one pixel inside the card, so the two overlap and the union has no line
    // between them.
    point.moveTo(tip - arrow, card.top() + 1);
    point.lineTo(tip, 0.5);
    point.lineTo(tip + arrow, card.top() + 1);
    point.closeSubpath();
    return path.united(point);
}

void Popover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline();
    p.fillPath(path, palette().color(QPalette::Window));
    p.setPen(QPen(Palette::separator().in(palette()), 1));
    p.drawPath(path);
}

void Popover::mousePressEvent(QMouseEvent* event)
{
    // A click on the anchor closes the card and stops there: replayed, it would reopen it.
    if (!rect().contains(event->position().toPoint()) && anchor_
        && QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()).contains(event->globalPosition().toPoint()))
        setAttribute(Qt::WA_NoMouseReplay);
    // The base handler closes the popup on a press outside it, so the attribute must be set before
    // this call.
    QFrame::mousePressEvent(event);
}

void Popover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    setAttribute(Qt::WA_NoMouseReplay, false);
    if (!quiet_)
        emit closed();
}
