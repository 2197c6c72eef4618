#pragma once
// The mission editor's user settings.
#include "base/foundation/setting.h"

namespace mission_editor_settings {
// The draft roster shows each member's notes.
inline const Setting<bool> rosterNotes{QStringLiteral("roster.notes"), false};
} // namespace mission_editor_settings
