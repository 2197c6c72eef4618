#pragma once
// Which agent the agent editor sheet edits. Setting one on the window state opens the sheet.
#include "base/mission_editor/mission_draft.h"

#include <QString>
#include <QUuid>
#include <optional>

struct AgentEditTarget {
    QUuid id = QUuid::createUuid();  // the sheet's identity
    std::optional<QString> mission;  // the saved mission's name; none for the unsaved draft
    std::optional<qsizetype> index;  // position in the draft's agents; none for a new agent
    MissionDraft::Satellite initial; // what the editor starts from

    bool operator==(const AgentEditTarget&) const = default;
};
