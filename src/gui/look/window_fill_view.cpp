/*
 * Connects real windows to the shared fill table, which is keyed by id and decides where a frame
 * goes. toggle() reads the window's current frame and its screen's visible frame, asks the table
 * for a target, then moves the window there at once or in steps. The id lives in a dynamic
 * property on the window itself.
 */
#include "gui/look/window_fill_view.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

namespace WindowFillView {

namespace {
const char* const idProperty = "zephle.fillId";

QRectF toQRectF(const platform::NsRect& r) { return r.toQRectF(); }
} // namespace

WindowFill::WindowId idOf(QWindow* window)
{
    static WindowFill::WindowId next = 1;
    const QVariant v = window->property(idProperty);
    if (v.isValid())
        return v.value<WindowFill::WindowId>();
    const WindowFill::WindowId id = next++;
    window->setProperty(idProperty, QVariant::fromValue(id));
    // Captures the id alone, since the window is already being torn down when destroyed is
    // emitted.
    QObject::connect(window, &QObject::destroyed, [id] { WindowFill::shared().forget(id); });
    return id;
}

bool isFilled(QWindow* window)
{
    // Tests the property first, so merely asking does not hand out an id.
    if (!window || !window->property(idProperty).isValid())
        return false;
    return WindowFill::shared().isFilled(idOf(window));
}

void toggle(QWindow* window, bool animate)
{
    if (!window)
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    std::optional<platform::NsRect> visible;
    if (screen)
        visible = platform::visibleFrame(screen);
    const platform::NsRect current = platform::frame(window);
    const auto target = WindowFill::shared().toggle(idOf(window), current, visible, WindowFill::overlayFrame());
    // No target means there is nothing to move.
    if (!target)
        return;
    if (!animate) {
        platform::place(window, *target);
        return;
    }
    // Parented to the window, so it ends with the window.
    auto* anim = new QVariantAnimation(window);
    anim->setDuration(180);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(toQRectF(current));
    anim->setEndValue(toQRectF(*target));
    QObject::connect(anim, &QVariantAnimation::valueChanged, window,
                     [window](const QVariant& v) { platform::place(window, platform::NsRect::from(v.toRectF())); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QWindow* keyWindow()
{
    if (QWidget* w = QApplication::activeWindow())
        return w->windowHandle();
    // Covers the case where no widget window is active.
    return QGuiApplication::focusWindow();
}

} // namespace WindowFillView
