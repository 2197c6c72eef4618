#pragma once
// The ready-made missions the form offers to start from: a gallery card each, and the step that
// fills a fresh draft with its kind, texts, agents, sources, schedule and fill-in blanks.
#include "base/mission_editor/mission_draft.h"

#include <functional>

struct MissionDraft::Template {
    QString id;      // copied into the draft's templateId when chosen
    QString title;   // the card's title, not the mission's
    QString icon;
    QString blurb;
    std::function<void(MissionDraft&)> apply;

    // A fresh draft filled by this template and marked as started from it.
    MissionDraft draft(const MissionDraft::Context& context) const;
    MissionDraft draft() const;
};

namespace MissionTemplates {
// Where the templates point; settings of the templates, not of the user.
inline const QString changelogUrl =
    QStringLiteral("https://raw.githubusercontent.com/anthropics/claude-code/main/CHANGELOG.md");
inline const QString postalDomain = QStringLiteral("usps.com");
inline const QString amazonDomain = QStringLiteral("amazon.com");
inline const QString walmartDomain = QStringLiteral("walmart.com");

// The template with that id, or none.
const MissionDraft::Template* find(const QString& id);
} // namespace MissionTemplates
