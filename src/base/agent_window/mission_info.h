#pragma once
// The "about this mission" card and the mission's tags as text: the kind and team chips, and
// the fact rows in their order, each shown only when it has something to say.
#include "base/agent_window/mission_header.h"
#include "base/agents/mission.h"
#include "base/agents/store_records.h"
#include "base/look/clock_style.h"
#include "base/look/palette.h"

#include <QList>
#include <QString>
#include <optional>

class AgentStore;
struct Agent;

namespace MissionInfoModel {

struct Tag {
    QString text;
    Palette::Tone color;
    bool operator==(const Tag&) const = default;
};
// The kind chip ("Routine" without a mission), then the team's name when it has one.
QList<Tag> tags(const Mission* mission);

struct Row {
    QString label;
    QString value;
    bool operator==(const Row&) const = default;
};

// What the rows need besides the mission itself.
struct Facts {
    std::optional<QDateTime> nextRun;
    QString teamObjective; // stored for the mission's team; empty when none
    agentstore::Worth worth;
    bool inTokens = true;
};
QList<Row> rows(const Agent& agent, const Facts& facts, const Clock::Context& clock,
                const Mission::Schedule::LabelContext& labels);
// The same, gathered from the store, the teams file and the "fuel.unit" setting now.
QList<Row> rows(const Agent& agent, const AgentStore& store, const MissionHeaderModel::NextRun& nextRun,
                const Clock::Context& clock, const Mission::Schedule::LabelContext& labels);

// The memory part shows only for a non-empty memory.
std::optional<QString> memory(const Agent& agent, const AgentStore& store);

} // namespace MissionInfoModel
