#pragma once
// What the agent inspector says of one agent of the fleet (a mission's lead, a solo agent or
// one team agent): its title and role, what it reads, its tools, one line of history over its
// own runs, and the write-back of the model and effort picked in it.
#include "base/agents/agent.h"
#include "base/agents/run.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class AgentStore;

struct AgentInspectorModel {
    Agent agent;
    std::optional<QString> member; // the team agent shown; none for the lead or a solo agent

    // The header tile: a team agent, the lead of a team, or any other agent.
    enum class Tile { member, lead, agent };
    Tile tile() const;
    QString symbol() const;
    // The team agent's name, else the lead's role word.
    QString title() const;
    // The mission's title; for an agent without one the persona's name for "chat", else the
    // agent's name capitalised.
    QString displayName(const QString& persona) const;
    QString subtitle(const QString& persona) const { return QStringLiteral("in ") + displayName(persona); }
    QString role() const;
    QString reads() const;
    // agent.json's "tools", then its "mcp" servers marked with the app's name; "none" for none.
    static QString tools(const std::optional<QByteArray>& agentJson, const QString& appName);
    QString tools(const QString& appName) const;
    // The agent's own pulls among `pulls` (newest first): the lead's have no "satellite" file, a
    // team agent's name it exactly.
    QList<Run> runs(const QList<Run>& pulls) const;
    // "3 runs · last yesterday · fuel 1.2k tokens" (or "$0.42 at API prices").
    static QString history(const QList<Run>& runs, const QDateTime& now, bool inTokens);

    // The picks held until the inspector goes away; none: not touched, empty: the default.
    struct Picks {
        std::optional<QString> model;
        std::optional<QString> effort;
        bool operator==(const Picks&) const = default;
    };
    // Writes the picks that differ from what is stored, each onto the mission as it is on disk
    // now (a change made elsewhere while the inspector was open is kept). A mission.json that
    // does not decode is never written over. True when anything was written.
    bool save(AgentStore& store, const Picks& picks) const;

    static inline const QString modelAdvice = QStringLiteral(
        "Gathering (reading a feed, a search, a tracking lookup) runs fine on Sonnet or Haiku. The lead, who reads "
        "every pull and writes the report, is where Opus pays off.");
    static inline const QString effortAdvice
        = QStringLiteral("More effort thinks longer: better for the lead's judgment, slower and more tokens. "
                         "Gatherers and lookups do fine on Low or Medium.");
};
