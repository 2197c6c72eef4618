#pragma once
// The mission page's two fuel lines: the worth line (reports, read, rated, fuel and fuel per
// useful report) and the parts of the team's fuel bar, lead first. Everything is summed afresh
// from the run folders on each call.
#include "base/agents/agent.h"
#include "base/agents/store_records.h"
#include "base/look/fuel.h"
#include "base/look/palette.h"

#include <QList>
#include <QString>

class AgentStore;
struct Agent;

namespace MissionCosts {

inline const QString worthHelp = Fuel::help
                                 + QStringLiteral(" Fuel per useful report is the "
                                                  "yardstick for whether a mission earns its keep. Rate reports with "
                                                  "\U0001F44D / \U0001F44E here or on the phone.");

// "1.2k tokens" in token mode; "$0.42 at API prices" otherwise.
QString amount(const Fuel& fuel, bool inTokens);
// The per-useful part: "no useful report yet", or the fuel per useful report (tokens divided
// as integers, dollars as floating point) and " per useful report".
QString perUseful(const agentstore::Worth& worth, bool inTokens);
// "1 report", "3 reports": the count of reports with its noun.
QString reports(int count);
// "3 reports · 2 read · 1 useful, 0 not · fuel 12k tokens · 12k tokens per useful report".
QString worthLine(const agentstore::Worth& worth, bool inTokens);

struct Part {
    QString id;
    Fuel fuel;
    Palette::Tone color;
    bool operator==(const Part&) const = default;
};
// "lead" over the lead's runs, then one part per team agent in mission order (zero without
// runs); runs naming no team agent count nowhere.
QList<Part> fuelParts(const Agent& agent, const AgentStore& store);
// The bar shows only for a mission with at least one team agent.
bool showsTeamFuel(const Agent& agent);

} // namespace MissionCosts
