#pragma once
// A ready-made mission the form offers to start from: its gallery card, and the step that fills
// a fresh draft with its kind, texts, agents, sources, schedule and fill-in blanks.
#include "base/mission_editor/mission_draft.h"

#include <QString>
#include <functional>

struct MissionTemplate {
    QString id;    // copied into the draft's templateId when chosen
    QString title; // the card's title, not the mission's
    QString icon;
    QString blurb;
    std::function<void(MissionDraft&)> apply;

    // A fresh draft filled by this template and marked as started from it.
    MissionDraft draft(const MissionDraft::Context& context) const;
    MissionDraft draft() const;
};
