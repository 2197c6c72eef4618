#pragma once
// Every app's windows on KDE's Wayland desktop, front to back, as KWin stacks them: the X
// server under XWayland sees only X clients, KWin sees them all. An X client's entry is the X
// server's own (its number and client area), a Wayland client's is KWin's surface; X windows
// KWin does not manage (override-redirect) come first. Without KWin's frames, the X server's
// list as it is.
#include "platform/windows.h"

#include <memory>

namespace platform::lnx {

class KwinFrames;

class KwinWindowList final : public WindowList {
public:
    KwinWindowList(std::shared_ptr<KwinFrames> frames, std::shared_ptr<WindowList> x11);
    QList<WindowInfo> onScreenWindows(bool excludeDesktop) const override;

    // KWin's layer as our window levels.
    static int levelOf(int kwinLayer);

private:
    std::shared_ptr<KwinFrames> frames_;
    std::shared_ptr<WindowList> x11_;
};

} // namespace platform::lnx
