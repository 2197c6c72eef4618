/*
 * Shows the folded Enhance as a small floating capsule with the application's icon, the name and
 * the number of pictures in the model. It does not move or open anything itself: the mouse
 * handlers pass global positions to EnhanceWindow, and moveEvent() reports the resulting place
 * through moved(). sizeHint() and paintEvent() add up the same widths and gaps separately, so a
 * change to one needs the same change in the other.
 */
#include "gui/enhance/enhance_pill.h"

#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_page.h"
#include "gui/enhance/enhance_window.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"
#include "gui/shell/window_shape.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int pillIcon = 34;
}

EnhancePill::EnhancePill(EnhanceModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    // With these flags, showing or clicking the pill leaves the keyboard focus with the window
    // being used.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Enhance pill"));
    setToolTip(QStringLiteral("Open Enhance. Drag to move"));
    setCursor(Qt::OpenHandCursor);
    // A new count can change the text's width, so the size follows; the repaint comes regardless,
    // as a count may change at the same width.
    connect(&model_, &EnhanceModel::changed, this, [this] {
        if (size() != sizeHint())
            resize(sizeHint());
        update();
    });
    resize(sizeHint());
    WindowShape::cutToCapsule(this);
}

QSize EnhancePill::sizeHint() const
{
    const QFontMetrics head(Look::font(font(), Look::Text::headline));
    const QFontMetrics cap(Look::font(font(), Look::Text::caption));
    const int text = std::max(head.horizontalAdvance(QStringLiteral("Enhance")),
                              cap.horizontalAdvance(EnhancePage::pillCount(model_.shots().size())));
    const bool icon = !QApplication::windowIcon().isNull();
    // With an icon this is 92 plus the text, without one 48: a 60 point text gives 152 or 108.
    const int w = 8 + (icon ? pillIcon + 10 : 0) + text + 10 + 4 + 12 + 14;
    const int h = std::max(pillIcon, head.height() + 1 + cap.height()) + 16;
    return {w, h};
}

void EnhancePill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath capsule = WindowShape::roundedRect(QRectF(rect()), (height() - 1) / 2.0);
    QColor ground = palette().color(QPalette::Window);
    ground.setAlpha(245);
    p.fillPath(capsule, ground);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlpha(40);
    p.setPen(QPen(edge, 1));
    p.drawPath(capsule);

    int x = 8;
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        icon.paint(&p, QRect(x, (height() - pillIcon) / 2, pillIcon, pillIcon));
        x += pillIcon + 10;
    }
    const QFont head = Look::font(font(), Look::Text::headline);
    const QFont cap = Look::font(font(), Look::Text::caption);
    const QFontMetrics hm(head), cm(cap);
    const int top = (height() - (hm.height() + 1 + cm.height())) / 2;
    p.setFont(head);
    p.setPen(palette().color(QPalette::WindowText));
    // drawText() takes the baseline, so the ascent is added to the line's top.
    p.drawText(QPoint(x, top + hm.ascent()), QStringLiteral("Enhance"));
    p.setFont(cap);
    p.setPen(Look::secondary(palette()));
    const QString count = EnhancePage::pillCount(model_.shots().size());
    p.drawText(QPoint(x, top + hm.height() + 1 + cm.ascent()), count);
    const int textWidth = std::max(hm.horizontalAdvance(QStringLiteral("Enhance")), cm.horizontalAdvance(count));
    Symbols::paint(p, QRectF(x + textWidth + 10 + 4, (height() - 12) / 2.0, 12, 12),
                   QStringLiteral("arrow.up.left.and.arrow.down.right"), Look::secondary(palette()));
}

void EnhancePill::mousePressEvent(QMouseEvent* e)
{
    // Global positions, because local ones would shift as the pill moves under the pointer.
    if (e->button() == Qt::LeftButton)
        EnhanceWindow::dragPill(e->globalPosition());
}

void EnhancePill::mouseMoveEvent(QMouseEvent* e)
{
    // In a move event button() is NoButton; the held buttons are in buttons().
    if (e->buttons() & Qt::LeftButton)
        EnhanceWindow::dragPill(e->globalPosition());
}

void EnhancePill::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        EnhanceWindow::endPillDrag(e->globalPosition());
}

void EnhancePill::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    // As a child, pos() is relative to the parent and is no place on the screen.
    if (isWindow())
        emit moved(pos());
}
