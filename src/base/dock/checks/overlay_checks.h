#pragma once
// The Dock overlay's two self-checks on the running overlay: where the dock and the icon
// appear and what is kept of their places (the float check), and how the dock stacks against
// this application's windows and the Claude app's (the order check). Each prints one line per
// result and a summary, waits by running the event loop, and answers the exit status: 1 when
// anything failed.
#include <QString>
#include <functional>

class Overlay;
class QWindow;

namespace OverlayChecks {

struct Io {
    std::function<void(const QString&)> print;
    // Runs the event loop for this long, so the panels really change between steps.
    std::function<void(qint64 ms)> wait;
};

// The windows the order check opens: the Enhance window and the settings window, each shown
// and answered by its owner; empty where that window is not in this build.
struct Windows {
    std::function<void()> openEnhance;
    std::function<void()> openSettings;
    // Closes what the check opened.
    std::function<void()> close;
};

// The float check changes the icon's and the dock's places and switches; every one of the six
// settings it touches is put back however it ends.
int floatCheck(Overlay& overlay, const Io& io);
int orderCheck(Overlay& overlay, const Io& io, const Windows& windows);

} // namespace OverlayChecks
