#pragma once
// The agent editor's sources as typed rows, one per web page or search, subreddit, Hacker News
// search, tracking number and the calendar-and-inbox flag, and the editor's model over them:
// rows from an agent's comma lists and back, and what "Add source" offers.
#include "base/mission_editor/mission_draft.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

struct SourceRow {
    enum class Kind { web, reddit, hn, track, mine };

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::web;
    QString value;   // empty for mine

    bool operator==(const SourceRow&) const = default;

    // Every kind, in the order of both kind menus.
    static const QList<Kind>& allKinds();
    static QString rawValue(Kind kind);
    static std::optional<Kind> fromRaw(const QString& rawValue);
    static QString label(Kind kind);
    static QString symbol(Kind kind);
    // The example shown in an empty field; empty for mine, which has no field.
    static QString example(Kind kind);
    // The kind button's tooltip.
    static QString kindHelp(Kind kind);

    // The rows of an agent's sources, each with a fresh id; none for an agent that reads nothing.
    static QList<SourceRow> rows(const MissionDraft::Satellite& sat);
    // A comma list split into its items: empty ones dropped, spaces and tabs trimmed, order and repeats kept.
    static QStringList items(const QString& text);
};

struct AgentEditorModel {
    MissionDraft::Satellite sat;
    QList<SourceRow> rows;

    AgentEditorModel(const MissionDraft::Satellite& sat, const QList<SourceRow>& rows) : sat(sat), rows(rows) {}
    explicit AgentEditorModel(const MissionDraft::Satellite& sat) : AgentEditorModel(sat, SourceRow::rows(sat)) {}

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
