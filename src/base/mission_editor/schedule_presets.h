#pragma once
// The indexes of MissionDraft::schedules(), for code that picks a preset by meaning rather
// than by position (templates, goal drafting). The table itself, building a Mission::Schedule
// from a draft and reading one back live with MissionDraft.
#include "base/mission_editor/mission_draft.h"

namespace SchedulePreset {
inline constexpr int never = 0;
inline constexpr int every15Minutes = 1;
inline constexpr int every30Minutes = 2;
inline constexpr int everyHour = 3;
inline constexpr int every4Hours = 4;
inline constexpr int everyDay = 5;
inline constexpr int everyWeekday = 6;
inline constexpr int everyWeek = 7;
inline constexpr int custom = MissionDraft::customPreset;
} // namespace SchedulePreset
