#pragma once
// What the call-a-meeting sheet lists and sends: every mission grouped by team, a row per lead
// and per team agent keyed as the engine's "--with" list names them, the default pick for an
// invite, and the board call that "Start meeting" makes.
#include "base/agents/agent.h"
#include "base/agents/mission.h"
#include "base/fleet/fleet_model.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

struct MeetingSetupModel {
    QSet<QString> picked;
    QString agenda;

    struct Row {
        enum class Kind { team, lead, member };
        Kind kind = Kind::lead;
        QString key;  // empty for a team header
        QString name; // the header's text for a team
        QString detail;
        // A key the "--with" list cannot carry (a comma in it, or a slash in a team agent's
        // name) would name someone else; such a row is shown but cannot be picked.
        bool invitable = true;
        bool operator==(const Row&) const = default;
    };

    // The teams of the missions, sorted by code point, the missions without one ("") last.
    static QStringList teams(const QList<Agent>& missions);
    // Per team: its header, then each lead followed by its team agents.
    static QList<Row> rows(const QList<Agent>& missions);
    // Every lead of the invite's team; every lead of all teams for no particular team.
    static QSet<QString> defaultPick(const QList<Agent>& missions, const QString& team);
    static QSet<QString> allLeads(const QList<Agent>& missions);

    // What "Start meeting" hands to the store's board call.
    struct Call {
        std::optional<QString> circle;
        QStringList invite;
        QString agenda;
        bool operator==(const Call&) const = default;
    };
    Call call(const QString& team) const;
    bool canStart() const { return !picked.isEmpty(); }

    // Shown in the sheet when the store turned the meeting down or the engine could not start.
    static QString refusedText();
    static QString failedText();
};
