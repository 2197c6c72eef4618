// The worth line in both fuel units (counts, totals, fuel per useful report with integer
// division of tokens) and the fuel bar's parts summed from run folders: lead first, members
// in mission order, zero parts, runs of unknown members left out.
#include "base/agent_window/mission_costs.h"
#include "base/agent_window/mission_palette.h"
#include "base/agents/agent_test_support.h"

#include <gtest/gtest.h>

using agenttest::Files;

namespace {

TEST(MissionWorthLine, CountsTotalsAndFuelPerUsefulReport)
{
    using W = AgentStore::Worth;
    // Worth is filled by position: reports, read, useful, not useful, dollars, tokens. The tokens
    // flag picks which of the last two is printed, so W{4, 0, 3, 0, 1.0, 9} with false shows $1.00
    // and ignores the 9.
    struct Case {
        const char* name;
        W worth;
        bool tokens;
        QString want;
    };
    const QString d = QStringLiteral(" \u00B7 ");
    // With no useful report the last part is a phrase, which avoids dividing by zero. Otherwise
    // the quotient is taken before it is formatted: 1001 tokens over 2 reports is 500 with the
    // remainder dropped, and $1.00 over 3 is $0.33.
    const Case cases[] = {
        {"nothing yet, tokens", W{}, true,
         "0 reports" + d + "0 read" + d + "0 useful, 0 not" + d + "fuel 0 tokens" + d + "no useful report yet"},
        {"nothing yet, dollars", W{}, false,
         "0 reports" + d + "0 read" + d + "0 useful, 0 not" + d + "fuel $0.00 at API prices" + d
             + "no useful report yet"},
        {"one useful: per report equals the total", W{3, 2, 1, 1, 0.5, 12345}, true,
         "3 reports" + d + "2 read" + d + "1 useful, 1 not" + d + "fuel 12k tokens" + d
             + "12k tokens per useful report"},
        {"tokens divide as integers", W{2, 2, 2, 0, 0, 1001}, true,
         "2 reports" + d + "2 read" + d + "2 useful, 0 not" + d + "fuel 1.0k tokens" + d
             + "500 tokens per useful report"},
        {"dollars divide as floating point", W{4, 0, 3, 0, 1.0, 9}, false,
         "4 reports" + d + "0 read" + d + "3 useful, 0 not" + d + "fuel $1.00 at API prices" + d
             + "$0.33 at API prices per useful report"},
        {"millions", W{1, 1, 1, 0, 2.345, 2'500'000}, true,
         "1 report" + d + "1 read" + d + "1 useful, 0 not" + d + "fuel 2.5M tokens" + d
             + "2.5M tokens per useful report"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissionCosts::worthLine(c.worth, c.tokens), c.want) << c.name;
}

QByteArray meta(double cost, qint64 input, qint64 output)
{
    // The numbers are spliced between raw literals, and the final "}}" closes usage first and then
    // the whole object.
    return R"({"total_cost_usd": )" + QByteArray::number(cost) + R"(, "usage": {"input_tokens": )"
           + QByteArray::number(input) + R"(, "output_tokens": )" + QByteArray::number(output) + "}}";
}

// Run folders are written first and the store is made last, in open(). The store is declared after
// the rig, so it is destroyed before the rig it was made from.
struct CostRig {
    agenttest::Rig rig;
    std::unique_ptr<AgentStore> store;
    // An empty satellite writes no such file, which makes the run the lead's. An empty metaJson
    // leaves the run without a meta.json.
    void run(const QString& id, const QByteArray& status, const std::optional<QByteArray>& satellite,
             const std::optional<QByteArray>& metaJson, const Files& more = {})
    {
        Files files{{"input.md", "go\n"}, {"status", status + '\n'}, {"kind", "pull\n"}};
        if (satellite)
            files.insert("satellite", *satellite);
        if (metaJson)
            files.insert("meta.json", *metaJson);
        // Inserted last, so an entry here replaces a default file of the same name.
        files.insert(more);
        rig.run("mission-t", id, files);
    }
    // Call this after the last run(). An agent the store does not know comes back as an empty
    // Agent, so the caller has to check before using its mission.
    Agent open(const QByteArray& json)
    {
        rig.agent("mission-t", "# t\n", {{"mission.json", json}});
        store = rig.make();
        return store->agentNamed("mission-t").value_or(Agent{});
    }
};

TEST(MissionFuelParts, SplitsTheRunsBetweenLeadAndMembers)
{
    // Lead: 0.25 + 0.5 dollars and 150 + 1000 tokens, the failed run included. Scout: twice 0.125
    // dollars and 15 tokens. These fractions are exact in binary, so the sums can be compared with
    // ==.
    CostRig c;
    c.run("20261201-080000", "done", {}, meta(0.25, 100, 50), {{"rating", "useful\n"}, {"seen", ""}});
    c.run("20261202-080000", "died", {}, meta(0.5, 1000, 0));
    c.run("20261203-080000", "done", "scout\n", meta(0.125, 10, 5));
    // Padded and without a newline, yet it must land in the same part as the run above.
    c.run("20261204-080000", "done", "  scout  ", meta(0.125, 10, 5));
    c.run("20261205-080000", "done", "ghost", meta(9, 9999, 0)); // names no team agent
    c.run("20261206-080000", "done", "cook", {});                // no meta.json
    c.run("20261207-080000", "done", "cook", QByteArray("not json"));
    const Agent a = c.open(R"({"title": "T", "satellites": [{"name": "scout"}, {"name": "cook"}, {"name": "idle"}]})");
    // The mission is dereferenced below for the colours, so the test has to stop here without one.
    ASSERT_TRUE(a.mission.has_value());

    const QList<MissionCosts::Part> parts = MissionCosts::fuelParts(a, *c.store);
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], (MissionCosts::Part{"lead", Fuel{0.75, 1150}, Palette::lead()}));
    EXPECT_EQ(parts[1], (MissionCosts::Part{"scout", Fuel{0.25, 30},
                                            MissionPalette::color(QStringLiteral("scout"), &*a.mission)}));
    // A missing and an unreadable meta.json both count as zero fuel, and the member keeps its
    // part.
    EXPECT_EQ(parts[2],
              (MissionCosts::Part{"cook", Fuel{}, MissionPalette::color(QStringLiteral("cook"), &*a.mission)}));
    EXPECT_EQ(parts[3].id, "idle");
    EXPECT_EQ(parts[3].fuel, Fuel{});
    EXPECT_TRUE(MissionCosts::showsTeamFuel(a));

    // Member, failed and foreign runs add fuel to the worth but never a report.
    const AgentStore::Worth w = c.store->worth(a);
    EXPECT_EQ(w.reports, 1);
    EXPECT_EQ(w.useful, 1);
    // The worth does include the ghost run: 1150 + 30 + 9999 = 11179 tokens over one useful
    // report, shown as 11k.
    EXPECT_EQ(MissionCosts::perUseful(w, true), QStringLiteral("11k tokens per useful report"));
}

TEST(MissionFuelParts, WithoutTeamOnlyTheLeadAndNoBar)
{
    CostRig c;
    c.run("20261201-080000", "working", {}, meta(0.1, 7, 0));
    const Agent a = c.open(R"({"title": "T", "satellites": []})");
    EXPECT_FALSE(MissionCosts::showsTeamFuel(a));
    const auto parts = MissionCosts::fuelParts(a, *c.store);
    ASSERT_EQ(parts.size(), 1);
    // A run that is still working already counts with the fuel in its meta.json.
    EXPECT_EQ(parts[0].fuel, (Fuel{0.1, 7}));
    // An agent with no mission at all must be handled like one with an empty team.
    Agent none;
    EXPECT_FALSE(MissionCosts::showsTeamFuel(none));
}

} // namespace
