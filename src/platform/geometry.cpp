#include "platform/geometry.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWindow>

namespace platform {

AxRect toAx(const NsRect& r, double h) { return {r.x, h - (r.y + r.height), r.width, r.height}; }
NsRect toNs(const AxRect& r, double h) { return {r.x, h - (r.y + r.height), r.width, r.height}; }
AxPoint toAx(const NsPoint& p, double h) { return {p.x, h - p.y}; }
NsPoint toNs(const AxPoint& p, double h) { return {p.x, h - p.y}; }

AxRect axFromQt(const QRectF& r, const QRectF& primary)
{
    return {r.x() - primary.x(), r.y() - primary.y(), r.width(), r.height()};
}

NsRect nsFromQt(const QRectF& r, const QRectF& primary)
{
    return {r.x() - primary.x(), (primary.y() + primary.height()) - (r.y() + r.height()), r.width(), r.height()};
}

QRectF qtFromAx(const AxRect& r, const QRectF& primary)
{
    return {r.x + primary.x(), r.y + primary.y(), r.width, r.height};
}

QRectF qtFromNs(const NsRect& r, const QRectF& primary)
{
    return {r.x + primary.x(), (primary.y() + primary.height()) - (r.y + r.height), r.width, r.height};
}

NsPoint nsFromQt(const QPointF& p, const QRectF& primary)
{
    return {p.x() - primary.x(), (primary.y() + primary.height()) - p.y()};
}

QPointF qtFromNs(const NsPoint& p, const QRectF& primary)
{
    return {p.x + primary.x(), (primary.y() + primary.height()) - p.y};
}

QRectF primaryGeometry()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? QRectF(s->geometry()) : QRectF();
}

NsRect frame(const QScreen* screen)
{
    return screen ? nsFromQt(QRectF(screen->geometry()), primaryGeometry()) : NsRect{};
}

NsRect visibleFrame(const QScreen* screen)
{
    return screen ? nsFromQt(QRectF(screen->availableGeometry()), primaryGeometry()) : NsRect{};
}

NsRect frame(const QWindow* window)
{
    return window ? nsFromQt(QRectF(window->frameGeometry()), primaryGeometry()) : NsRect{};
}

void place(QWindow* window, const NsRect& r)
{
    if (!window)
        return;
    // The client gets what the decorations leave of the frame, and is placed itself: Qt on
    // X11 puts a frame position asked for after the window manager has framed the window where
    // the client should go, so the frame stood off the screen by its title bar.
    const QRectF q = qtFromNs(r, primaryGeometry());
    const QMargins m = window->frameMargins();
    window->setGeometry(qRound(q.x()) + m.left(), qRound(q.y()) + m.top(),
                        std::max(1, qRound(q.width()) - m.left() - m.right()),
                        std::max(1, qRound(q.height()) - m.top() - m.bottom()));
}

} // namespace platform
