#pragma once
// The block of session actions at the end of a session's or a turn's context menu: "Open in
// Claude" and, while "dev.tools" is on, the four developer rows; without them "Resume in
// Terminal" still follows where it is the only road (no Claude app). Rows whose hook is empty
// say they are not available in this build.
#include "base/history/session_action_hooks.h"

class QMenu;

namespace SessionActionsMenu {

void add(QMenu* menu, const HistorySession& session, const SessionActionHooks& hooks, bool devTools);
// The "dev.tools" setting.
bool devTools();

} // namespace SessionActionsMenu
