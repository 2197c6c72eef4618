#pragma once
// One row of the schedule picker: its label and the schedule it stands for ("Never" has none).
#include "base/agents/mission.h"

#include <QString>
#include <optional>

struct SchedulePreset {
    QString label;
    std::optional<Mission::Schedule> schedule;
};
