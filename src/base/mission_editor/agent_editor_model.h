#pragma once
// The agent editor's model over an agent and its source rows: the rows back into the agent's
// comma lists, what "Add source" offers, and the sheet's wording.
#include "base/mission_editor/mission_draft.h"
#include "base/mission_editor/source_row.h"

#include <QList>
#include <QString>
#include <QUuid>

struct AgentEditorModel {
    MissionDraft::Satellite sat;
    QList<SourceRow> rows;

    AgentEditorModel(const MissionDraft::Satellite& sat_, const QList<SourceRow>& rows_) : sat(sat_), rows(rows_) {}
    explicit AgentEditorModel(const MissionDraft::Satellite& sat_) : AgentEditorModel(sat_, SourceRow::rows(sat_)) {}

    // The edited agent: `sat` with its source fields made from the rows.
    MissionDraft::Satellite result() const;
    // The kinds "Add source" offers: all but a second Hacker News search or calendar flag.
    QList<SourceRow::Kind> offered() const;
    // A new empty row of that kind at the end.
    void add(SourceRow::Kind kind);
    void remove(const QUuid& row);
    void setKind(const QUuid& row, SourceRow::Kind kind);
    void setValue(const QUuid& row, const QString& value);

    // The sheet's wording and which of its controls show.
    static QString title(bool adding) { return adding ? QStringLiteral("New agent") : QStringLiteral("Edit agent"); }
    static bool showsName(bool isTeam, bool adding) { return isTeam || adding; }
    static bool showsRemove(bool isTeam, bool adding) { return isTeam && !adding; }
    static QString confirm(bool adding) { return adding ? QStringLiteral("Add") : QStringLiteral("Save"); }
    // "Add" waits for a name; "Save" is always possible.
    bool canConfirm(bool adding) const;
};
