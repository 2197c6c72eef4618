/*
 * Converts between the bottom-left space of window frames and the guide's top-left one, flipping
 * about the top edge of the primary screen.
 */
#include "gui/guide/guide_windows.h"

#include "base/guide/guide_geometry.h"
#include "platform/screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace GuideWindows {

double primaryTop()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? platform::frame(primary).maxY() : 0;
}

double primaryTop(const platform::Screens& screens)
{
    const QList<platform::ScreenInfo> all = screens.screens();
    // The first listed screen is taken as the primary one, so the list's order matters here.
    return all.isEmpty() ? 0 : all.first().frame.maxY();
}

QList<platform::AxRect> ourFrames()
{
    QList<platform::AxRect> out;
    const double top = primaryTop();
    for (const QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible())
            out << platform::toAx(platform::frame(w), top);
    return out;
}

void placeOver(QWindow* window, const platform::AxRect& r)
{
    platform::place(window, GuideGeometry::cocoa(r, primaryTop()));
}

} // namespace GuideWindows
