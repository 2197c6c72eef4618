#pragma once
// The quick edit's model: a draft of the stored mission, the "Active" switch, and the mission as
// the draft rebuilds it unedited, so opening and closing saves nothing. What a close writes is
// decided here; the popover only applies it.
#include "base/agents/agent.h"
#include "base/agents/mission.h"
#include "base/mission_editor/mission_draft.h"

#include <QString>
#include <optional>

struct QuickEditModel {
    MissionDraft d;
    bool active = true;
    Mission baseline;

    // `active`: the agent's folder holds no "done" marker now.
    QuickEditModel(const Agent& agent, bool active);
    QuickEditModel(const Agent& agent, bool active, const MissionDraft::Context& context);

    // What closing writes, given whether the "done" marker exists at that moment.
    struct Commit {
        std::optional<Mission> save;   // with pull now off and the paused state kept
        std::optional<bool> setActive; // only where the switch disagrees with the folder
        bool operator==(const Commit&) const = default;
    };
    Commit commit(bool doneExists) const;

    // Whether the title would be empty once built: nothing of the texts is saved then, which the
    // popover says under the title rather than dropping the edits without a word.
    bool titleMissing() const;
    // The caption under "Active".
    static QString activeNote(bool active);
    // The draft the full form opens with after "More options…": the quick edit's own, so its
    // changes, saved as the popover closed, are what the form shows and saves again.
    MissionDraft formDraft() const { return d; }
};
