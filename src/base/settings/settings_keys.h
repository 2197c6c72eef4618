#pragma once
// The settings the panes write whose owners read them under a bare key: each as a typed
// setting, so a pane reads and writes the type its reader expects. The owners' own typed
// settings (the highlighter's, the voice agent's, the pen's) are used where they exist.
#include "base/foundation/setting.h"
#include "base/look/clock_style.h"
#include "base/look/fuel.h"
#include "base/mission_editor/mission_form_rules.h"

namespace SettingsKeys {

// The Features pane's second labs switch; the sidebar lists Chief of Staff while it is on.
inline const Setting<bool> chief{QStringLiteral("labs.chief"), false};
// General.
inline const Setting<QString> fuelUnit{Fuel::unitKey, QStringLiteral("tokens")};
inline const Setting<QString> clockStyle{Clock::styleKey, QStringLiteral("system")};
inline const Setting<bool> rosterNotes{DraftRosterModel::notesKey, false};
inline const Setting<bool> sessionsOpen{QStringLiteral("history.sessionsOpen"), true};
inline const Setting<bool> devTools{QStringLiteral("dev.tools"), false};
// Highlight: what the paste route reads at each delivery.
inline const Setting<QString> pasteTarget{QStringLiteral("pasteTarget"), QStringLiteral("claude")};
inline const Setting<qint64> pictureLines{QStringLiteral("screenshots.lines"), 1};
inline const Setting<bool> numberPictures{QStringLiteral("screenshots.number"), true};
// Dock: what the dock's views read.
inline const Setting<QString> dockLight{QStringLiteral("dock.bg.light"), QStringLiteral("glass")};
inline const Setting<QString> dockDark{QStringLiteral("dock.bg.dark"), QStringLiteral("glass")};
inline const Setting<QString> dockTiles{QStringLiteral("dock.tiles"), QStringLiteral("raised")};

} // namespace SettingsKeys
