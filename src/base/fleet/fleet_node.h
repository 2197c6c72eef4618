#pragma once
// One node of the fleet chart: a mission's lead, with one child per agent of its team. Every
// layout draws the same nodes; they are plain values, built afresh from the agent store.
#include "base/agents/agent.h"
#include "base/look/palette.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct FleetNode {
    QString id; // the agent's name; "<agent>/<team agent>" for a team agent
    Agent agent;
    std::optional<QString> satellite; // the team agent's name; none for a lead
    QString title;
    QString kind;     // "Routine", "Watch", "Heartbeat", "Task"; "Agent" for a team agent
    QString sources;  // what it reads, or "lead + N agents"
    QString schedule; // the schedule's one line, "manual"; empty for a team agent
    std::optional<QDateTime> last;
    std::optional<QDateTime> next;
    QString status; // complete, idle, working, error, waiting or done
    std::optional<QList<FleetNode>> children;

    bool isLead() const { return !satellite.has_value(); }

    // The six status words and their colours.
    static inline const QString complete = QStringLiteral("complete");
    static inline const QString idle = QStringLiteral("idle");
    static inline const QString working = QStringLiteral("working");
    static inline const QString error = QStringLiteral("error");
    static inline const QString waiting = QStringLiteral("waiting");
    static inline const QString done = QStringLiteral("done");
    static Palette::Tone color(const QString& status);

    // The last and next run told against `now`: "never", "yesterday", "in 3 hours"; the next
    // one "complete" for a finished mission, "manual" when nothing is scheduled and "due" once
    // its time has passed.
    QString lastLabel(const QDateTime& now) const;
    QString nextLabel(const QDateTime& now) const;
};

bool operator==(const FleetNode& a, const FleetNode& b);
size_t qHash(const FleetNode& node, size_t seed = 0);
