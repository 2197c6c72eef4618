#pragma once
// The controls around the screen: the Dock's icons and the menu extras at the right of the menu
// bar, numbered on after the window controls so a step can point at them too.
#include "base/guide/guide_control.h"
#include "base/guide/read_budget.h"

namespace platform {
class Workspace;
}

namespace Guide {

struct AroundLimits {
    static constexpr int most = 80;
    static constexpr double extrasTimeout = 0.25;
};

// The Dock's icons in its order, then each running app's menu extras in the running-apps order;
// at most 80, each more than 2 points both ways with its centre inside `shown`. Numbered from
// `after` + 1. Our own process's extras are never listed.
GuideControls aroundScreen(BoundedAx& ax, const platform::Workspace& workspace, qint64 selfPid, int after,
                           const platform::AxRect& shown);

} // namespace Guide
