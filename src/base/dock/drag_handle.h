#pragma once
// Dragging the floating icon or the dock to a new place, and telling a click from a drag: a
// press that moves less than 3 points is a click and runs the handle's own action. A pinned
// dock dragged up and down changes only its height beside the Claude window; dragged more than
// 40 points sideways it comes loose.
#include "platform/geometry.h"

#include <functional>

class Overlay;

class DragHandle {
public:
    static constexpr double clickDistance = 3;
    static constexpr double unpinDistance = 40;

    DragHandle(Overlay& overlay, bool icon, std::function<void()> onTap);

    // The pointer moved with the button down (the first call starts the drag); `mouse` is in
    // screen points, y up.
    void changed(platform::NsPoint mouse);
    // The button came up.
    void ended(platform::NsPoint mouse);

    static bool isClick(platform::NsPoint from, platform::NsPoint to);
    static bool unpins(platform::NsPoint from, platform::NsPoint to);

private:
    Overlay& overlay_;
    bool icon_;
    std::function<void()> onTap_;
};
