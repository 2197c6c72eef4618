#pragma once
// The operations behind the session actions and "Open Draxel", which another part of the app
// carries out. Each is empty until its owner fills it; a menu row or button over an empty one
// says "<what>: not available in this build" when chosen.
#include "base/history/history_session.h"

#include <functional>

struct SessionActionHooks {
    using Act = std::function<void(const HistorySession&)>;
    Act openInClaude; // "Open in Claude"
    Act newSession;   // "New Claude session in this folder"
    Act copyId;       // "Copy session ID"
    Act reveal;       // "Show transcript in Finder"
    Act terminal;     // "Resume in Terminal"
    std::function<void()> openDraxel;
    // True where Resume in Terminal is the only road to a session (no Claude app takes it):
    // the menus then offer it without the developer tools.
    std::function<bool()> terminalOnly;
};
