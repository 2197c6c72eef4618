#pragma once
// What decides which rows the open dock shows: the edition, the feature gate (the user's
// switches, the organisation policy and lite mode behind it), what the agent store holds, the
// place of the sessions row and which of the later features have installed themselves.
#include "base/shell/feature.h"
#include "base/shell/flavor.h"

#include <functional>

struct DockInputs {
    Flavor edition;
    std::function<bool(Feature)> on;
    bool hasAgents = false;
    bool hasUnread = false;
    bool rowAbove = true;
    // The owners in DockOwners that are filled.
    bool settings = false;
    bool guide = false;
    bool enhance = false;
    bool takeToChat = false;
    bool voice = false;
    bool board = false;
};
