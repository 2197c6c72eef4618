#pragma once
// Where the guide's rectangles meet real windows. The guide reasons in guide coordinates
// (global points, origin at the top-left of the primary screen, y down); our own windows are
// turned into them here, and a window is placed over a guide rectangle here, nowhere else.
#include "platform/geometry.h"

#include <QList>

class QWindow;
namespace platform {
class Screens;
}

namespace GuideWindows {

// Our visible top-level windows' frames, in the application's window order: what a reading
// never probes through and what the picture leaves out.
QList<platform::AxRect> ourFrames();
// Puts the window's frame on the guide rectangle.
void placeOver(QWindow* window, const platform::AxRect& r);
// The top edge of the primary screen in the bottom-left space (0 without screens).
double primaryTop();
// The same of the desktop's own screens, which the guide's rectangles were read against.
double primaryTop(const platform::Screens& screens);

} // namespace GuideWindows
