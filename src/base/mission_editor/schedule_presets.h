#pragma once
// The schedule picker's table and the indexes of its rows, for code that picks a preset by
// meaning rather than by position (templates, goal drafting). Building a Mission::Schedule from
// a draft and reading one back live with MissionDraft.
#include "base/mission_editor/schedule_preset.h"

#include <QList>

namespace SchedulePresets {

// The nine presets, "Never" first and "Custom…" last.
const QList<SchedulePreset>& all();

inline constexpr int never = 0;
inline constexpr int every15Minutes = 1;
inline constexpr int every30Minutes = 2;
inline constexpr int everyHour = 3;
inline constexpr int every4Hours = 4;
inline constexpr int everyDay = 5;
inline constexpr int everyWeekday = 6;
inline constexpr int everyWeek = 7;
inline constexpr int custom = 8;

} // namespace SchedulePresets
