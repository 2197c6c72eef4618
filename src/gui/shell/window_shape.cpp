#include "gui/shell/window_shape.h"

#include "platform/desktop.h"
#include "platform/windows.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

WindowShape::WindowShape(QWidget* window, Outline outline, std::function<bool()> composited)
    : QObject(window), window_(window), outline_(std::move(outline)), composited_(std::move(composited))
{
    if (!composited_)
        composited_ = [] { return platform::Desktop::current().ownWindows().composited(); };
    window->installEventFilter(this);
    cut();
}

void WindowShape::cutToOutline(QWidget* window, Outline outline, std::function<bool()> composited)
{
    if (!window)
        return;
    // One shape a window: a later call replaces the earlier one.
    for (WindowShape* old : window->findChildren<WindowShape*>(Qt::FindDirectChildrenOnly))
        delete old;
    new WindowShape(window, std::move(outline), std::move(composited));
}

void WindowShape::cutToRoundedRect(QWidget* window, double radius, std::function<bool()> composited)
{
    cutToOutline(
        window, [radius](const QWidget& w) { return roundedRect(QRectF(w.rect()), radius); }, std::move(composited));
}

void WindowShape::cutToCapsule(QWidget* window, std::function<bool()> composited)
{
    cutToOutline(
        window, [](const QWidget& w) { return roundedRect(QRectF(w.rect()), (w.height() - 1) / 2.0); },
        std::move(composited));
}

QPainterPath WindowShape::roundedRect(const QRectF& rect, double radius)
{
    QPainterPath card;
    card.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    return card;
}

QRegion WindowShape::region(const QPainterPath& outline) { return QRegion(outline.toFillPolygon().toPolygon()); }

bool WindowShape::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Move))
        cut();
    // Cut, the window shows its pixels as they are, with no see-through: the edge of its outline,
    // drawn softened, and a ground that is not quite opaque would show over black. Under what
    // the window paints there is its own ground colour, opaque, instead.
    if (watched == window_ && event->type() == QEvent::Paint && !window_->mask().isEmpty()) {
        QColor ground = window_->palette().color(window_->backgroundRole());
        ground.setAlpha(255);
        QPainter p(window_);
        p.fillRect(window_->rect(), ground);
    }
    return false;
}

void WindowShape::cut()
{
    if (composited_()) {
        if (!window_->mask().isEmpty())
            window_->clearMask();
        return;
    }
    const QRegion shape = region(outline_(*window_));
    if (window_->mask() != shape)
        window_->setMask(shape);
}
