#pragma once
// The mission form's decisions that need no widgets: its labels and the create button's title
// and enabling, what blocks creating (an empty title, an empty blank, a start time that has
// passed, an end before the start, a title another mission has, team agents that share a name
// or carry "," or "/"), what a save writes and where the window goes next; the draft roster's
// chips; the blanks section's footer.
#include "base/agents/agent.h"
#include "base/agents/store_records.h"
#include "base/look/palette.h"
#include "base/mission_editor/agent_edit_target.h"
#include "base/mission_editor/mission_draft.h"
#include "base/mission_editor/mission_editor_settings.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace MissionFormRules {

struct KindRow {
    QString tag;  // the draft's kind
    QString text; // the picker's row
};
// Routine, watch, task, heartbeat.
const QList<KindRow>& kinds();

// "New mission" or "Edit mission".
QString sectionTitle(const MissionDraft& draft);
// The brief's label and placeholder: a watch says what to watch, the rest what matters.
QString briefLabel(const QString& kind);
QString briefPlaceholder(const QString& kind);
// The team and role group is open for an officer, or once a role or team is typed.
bool optionalOpen(const MissionDraft& draft);

// "Save" for an edit; for a new mission "Create and check now" (a watch starting now),
// "Create and run now" (anything else starting now) or "Create".
QString createTitle(const MissionDraft& draft);
inline const QString blanksHelp = QStringLiteral("Fill in the fields under Fill in first");
// The create button's tooltip: the blanks hint while one is empty, else nothing.
QString createHelp(const MissionDraft& draft);

inline const QString noPlugins = QStringLiteral("No Claude plugins found on this Mac.");
// The skills menu's title: "None", or the chosen names sorted and joined with ", ".
QString skillsTitle(const QSet<QString>& plugins);
// One plug-in's toggle: "Sales · 3 skills".
QString pluginText(const agentstore::Plugin& plugin);

// ---- what blocks creating ----
struct Problem {
    enum class Field : quint8 { title, blanks, start, end, agents };
    Field field;
    QString message;
    // False for what is merely not done yet (no title, an empty blank); true for input that
    // cannot be saved as it stands.
    bool error = false;
    bool operator==(const Problem&) const = default;
};

struct Check {
    QDateTime now;
    QTimeZone zone = QTimeZone::systemTimeZone();
    // The other missions whose titles a new title must not repeat (active and archived).
    QList<Agent> missions;
};

// Every reason the draft cannot be saved now, in the form's order; empty when it can.
QList<Problem> problems(const MissionDraft& draft, const Check& check);
// The team's part of it, for any writer of a mission's team (the form, the mission page's
// roster): agents that share a name or carry "," or "/".
QList<Problem> teamProblems(const Mission& built);

// ---- saving ----
struct Plan {
    // The team and its objective for teams.json, both trimmed; none without a team.
    std::optional<std::pair<QString, QString>> team;
    Mission mission;
    // Where it is written: the edited mission's folder, else a folder no other agent has.
    QString folder;
    bool pullNow = false;
    // Saving from the form resumes a paused mission.
    bool keepState = false;
};
// `agentsHome` is the store's agents folder, where a new mission's folder is chosen.
Plan plan(const MissionDraft& draft, const QString& agentsHome);

// ---- blanks section ----
// "Used wherever {key} appears below. The rest is yours to change." for the first blank; empty
// without blanks.
QString blanksFooter(const MissionDraft& draft);

} // namespace MissionFormRules

namespace DraftRosterModel {

inline const QString& notesKey = mission_editor_settings::rosterNotes.key;
inline const QString leadNote = QStringLiteral("writes the report");
inline const QString nothingRead = QStringLiteral("tap to set what it reads");

struct Chip {
    QString name;
    QString note;
    Palette::Tone color;
    std::optional<QString> symbol;  // else the name's initial
    std::optional<qsizetype> index; // the agent's position; none for the lead
    QString initial() const;
};

// What one agent reads as typed: "r/…", "HN “…”", the web text, joined with " · ".
QString summary(const MissionDraft::Satellite& sat);
// The lead (for a team), then one chip per agent in order.
QList<Chip> chips(const MissionDraft& draft);
// 96 points wide with notes, 60 without.
double chipWidth(bool notes);
// The editor targets of a chip's click and of the add chip.
AgentEditTarget editTarget(const MissionDraft& draft, qsizetype index);
AgentEditTarget addTarget();

} // namespace DraftRosterModel
