#pragma once
// The shell's user settings: the features' switches, the persona's name and look, location
// sharing, the edition migration's marker, and the floating icon's place on the screen.
#include "base/foundation/setting.h"

namespace shell_settings {

// One switch per feature: this prefix and the feature's id, a Bool.
inline const QString featurePrefix = QStringLiteral("feature.");
// The missions switch kept the key of its earlier name. Unset, each feature's own default holds.
inline const Setting<bool> missionsSwitch{QStringLiteral("labs.topics")};
// The Features pane's second labs switch; the sidebar lists Chief of Staff while it is on.
inline const Setting<bool> chief{QStringLiteral("labs.chief"), false};
// Only the features of the Wendle preview are allowed.
inline const Setting<bool> wendlePreview{QStringLiteral("wendlePreview"), false};

// The persona: its name as typed, its look (0 to 3) and when either last changed (seconds
// since 1970).
inline const Setting<QString> personaName{QStringLiteral("marlo.name")};
inline const Setting<qint64> personaLook{QStringLiteral("marlo.look"), 0};
inline const Setting<double> personaUpdated{QStringLiteral("marlo.updated"), 0};

// Agents are told where the user is.
inline const Setting<bool> shareLocation{QStringLiteral("shareLocation"), false};

// Where the first launch of an edition copied earlier builds' settings from; once set, never
// again.
inline const Setting<QString> migratedFrom{QStringLiteral("migratedFrom")};
// The floating icon's place: its anchor, whether it rides Claude's window and its offset there
// (points as "{x, y}"). The dock reads them; an edition's first launch does not copy them from
// another edition's, whose screens they were.
inline const Setting<QString> iconAnchor{QStringLiteral("overlayAnchor")};
// The screen scale the icon's place was stored at, as the dock's ("dock.anchorScale").
inline const Setting<double> iconAnchorScale{QStringLiteral("overlayAnchorScale")};
// Read the plain way (a number or "YES" counts), written as a Bool.
inline const Setting<bool> iconPinned{QStringLiteral("overlay.pin"), false};
inline const Setting<QString> iconPinOffset{QStringLiteral("overlay.pinOffset")};

} // namespace shell_settings
