#pragma once
// Reads the engine's answer to "draft-mission" into a fresh mission draft. The answer is one
// JSON object with "title", "brief", "kind", "until", "schedule" and "agents"; a member of the
// wrong type counts as missing and falls back, so one odd field never fails the draft. Runs of
// four or more underscores mark a detail only the user knows; they become the one blank
// "{detail}" for the user to fill in.
#include "base/mission_editor/mission_draft.h"

#include <QJsonObject>
#include <QString>
#include <optional>

struct DraftReader {
    // Shown under the goal row when no draft came back.
    static inline const QString failure
        = QStringLiteral("Couldn't draft that. Try saying it another way, or start from a shape below.");
    // Marks a draft that came from a goal; no built-in template has this id.
    static inline const QString templateId = QStringLiteral("goal");

    // The one blank drafting adds.
    static MissionDraft::Blank goalBlank();

    // The goal as it is sent: spaces and tabs trimmed; none when nothing is left or a draft
    // is already under way.
    static std::optional<QString> goalToSend(const QString& goal, bool drafting);

    // The preset a schedule word gives ("off", "15m", "30m", "1h", "4h", "daily08", "daily18");
    // every other word, and none, give "Every day".
    static int preset(const QString& word);

    // The draft an answer describes; `goal` is the trimmed goal that was sent, the brief when
    // the answer has none.
    static MissionDraft read(const QJsonObject& answer, const QString& goal, const MissionDraft::Context& context);
    static MissionDraft read(const QJsonObject& answer, const QString& goal);
    // None when the engine gave no object (the form then shows `failure` and keeps its draft).
    static std::optional<MissionDraft> read(const std::optional<QJsonObject>& answer, const QString& goal,
                                            const MissionDraft::Context& context);

    // The keys of the blanks still to be filled in, in order.
    static QStringList blanksLeft(const MissionDraft& draft);
};
