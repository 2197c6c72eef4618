/*
 * Reads the displays and the pointer through Qt and converts them into the project's two
 * coordinate spaces, so callers never handle Qt geometry. The conversions are measured against the
 * primary screen's rectangle, which is why the methods fetch it first and pass it along. Without a
 * GUI application object, or without a primary screen, the screen lists come back empty, and
 * without the former no change signals are connected either.
 */
#include "platform/screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace platform {

namespace {
ScreenInfo info(const QScreen* s, const QRectF& primary)
{
    ScreenInfo i;
    i.name = s->name();
    i.frame = nsFromQt(QRectF(s->geometry()), primary);
    i.visibleFrame = nsFromQt(QRectF(s->availableGeometry()), primary);
    i.axFrame = axFromQt(QRectF(s->geometry()), primary);
    i.axVisibleFrame = axFromQt(QRectF(s->availableGeometry()), primary);
    i.scale = s->devicePixelRatio();
    return i;
}

bool haveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
} // namespace

QtScreens::QtScreens()
{
    if (!haveGui())
        return;
    auto* app = qGuiApp;
    connect(app, &QGuiApplication::screenAdded, this, &Screens::screensChanged);
    connect(app, &QGuiApplication::screenRemoved, this, &Screens::screensChanged);
    // A new primary screen moves the origin that the converted frames are measured from, even when
    // no display came or went.
    connect(app, &QGuiApplication::primaryScreenChanged, this, &Screens::screensChanged);
}

QList<ScreenInfo> QtScreens::screens() const
{
    QList<ScreenInfo> out;
    if (!haveGui())
        return out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return out;
    const QRectF p(primary->geometry());
    // The primary goes first whatever order Qt lists the screens in; the loop then skips it so it
    // is not listed twice.
    out << info(primary, p);
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary)
            out << info(s, p);
    return out;
}

std::optional<ScreenInfo> QtScreens::mainScreen() const
{
    if (!haveGui() || !QGuiApplication::primaryScreen())
        return std::nullopt;
    const QScreen* s = QGuiApplication::primaryScreen();
    if (const QWindow* key = QGuiApplication::focusWindow(); key && key->screen())
        s = key->screen();
    return info(s, QRectF(QGuiApplication::primaryScreen()->geometry()));
}

NsPoint QtScreens::mouseLocation() const
{
    if (!haveGui())
        return {};
    return nsFromQt(QPointF(QCursor::pos()), primaryGeometry());
}

} // namespace platform
