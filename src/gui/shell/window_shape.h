#pragma once
// A window that paints a rounded card (or a capsule, or a card with an arrow) on a see-through
// ground relies on a compositing manager to show what lies under its clear corners; without one
// the X server fills them black. Such a window is cut to the outline it paints instead, again at
// every size it takes, and painted over its own opaque ground, so no half-drawn pixel of its edge
// shows dark; where a compositor runs nothing is cut, so its soft edge stays.
#include <QObject>
#include <QPainterPath>
#include <QRegion>

#include <functional>

class QWidget;

class WindowShape final : public QObject {
    Q_OBJECT
public:
    // The outline in the window's own coordinates, asked again at each cut.
    using Outline = std::function<QPainterPath(const QWidget& window)>;

    // Keeps `window` cut to `outline` from now on, checked whenever it is shown, resized or moved
    // (an arrow may point elsewhere after a move).
    // `composited` tells whether a compositing manager runs (the desktop's own windows when
    // empty); it is asked at each cut, as one may start or stop while the app runs.
    static void cutToOutline(QWidget* window, Outline outline, std::function<bool()> composited = {});
    // The common outlines: a rounded rectangle of `radius` over the whole window, and a capsule
    // whose ends are half its height.
    static void cutToRoundedRect(QWidget* window, double radius, std::function<bool()> composited = {});
    static void cutToCapsule(QWidget* window, std::function<bool()> composited = {});

    // The card these windows paint: the rectangle half a pixel in, so its one-pixel edge lies on
    // whole pixels; the region a path covers, as a window mask.
    static QPainterPath roundedRect(const QRectF& rect, double radius);
    static QRegion region(const QPainterPath& outline);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowShape(QWidget* window, Outline outline, std::function<bool()> composited);
    void cut();

    QWidget* window_;
    Outline outline_;
    std::function<bool()> composited_;
};
