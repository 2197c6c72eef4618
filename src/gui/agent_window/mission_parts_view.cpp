/*
 * Paints and drives a row that works as one button. A left press sets pressed_ and shades the row,
 * and the release clears it and emits clicked() if the pointer is still inside; the keyboard emits
 * the same signal without touching pressed_. The helpers at the end give labels their shared
 * looks.
 */
#include "gui/agent_window/mission_parts_view.h"

#include "gui/shell/look.h"

#include "gui/shell/page_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

MissionClickRow::MissionClickRow(QWidget* parent) : QWidget(parent)
{
    // Tab alone gives the row focus, so a mouse click never leaves the focus frame drawn around
    // it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void MissionClickRow::adopt(QWidget* child)
{
    // Mouse events pass through the child to the row; without this a label with selectable text or
    // a button would keep the press for itself.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    child->setFocusPolicy(Qt::NoFocus);
}

void MissionClickRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void MissionClickRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only after a press that began on this row.
    if (event->button() != Qt::LeftButton || !pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void MissionClickRow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Children paint after their parent, so the shade lies beneath their text and icons.
void MissionClickRow::paintEvent(QPaintEvent*)
{
    if (!pressed_ && !hasFocus())
        return;
    QPainter p(this);
    if (pressed_) {
        QColor shade = palette().color(QPalette::Text);
        shade.setAlphaF(0.06);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect o;
        o.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
    }
}

namespace MissionLook {

void tint(QWidget* widget, const Palette::Tone& tone) { Look::tint(widget, tone); }

QLabel* secondary(const QString& text, Look::Text style, QWidget* parent)
{
    QLabel* l = secondaryLabel(text, parent);
    l->setWordWrap(false);
    l->setFont(Look::font(l->font(), style));
    return l;
}

void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace MissionLook
