// The mission's tags and the information card's rows: which rows show for which mission, their
// order and texts (schedule fallback, team, objective fallback, skills, history in both fuel
// units), and the memory part.
#include "base/agent_window/mission_info.h"
#include "base/agents/agent_test_support.h"
#include "base/look/fuel.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <gtest/gtest.h>

namespace I = MissionInfoModel;
using Row = I::Row;

namespace {

const QTimeZone infoUtc = QTimeZone::utc();
const QLocale us(QLocale::English, QLocale::UnitedStates);

// Today is fixed at 15 December 2026, a Tuesday, so a run on the 16th is written with "Wed".
Clock::Context clock24() { return Clock::Context{QStringLiteral("24"), us, infoUtc, QDate(2026, 12, 15)}; }
Mission::Schedule::LabelContext infoLabels()
{
    return {QDateTime(QDate(2026, 12, 15), QTime(9, 0), infoUtc), us, true};
}

// The folder does not exist; the rows in the table test come entirely from the mission and the
// facts passed in.
Agent agentWith(std::optional<Mission> m)
{
    Agent a;
    a.name = "mission-i";
    a.dir = "/nowhere/mission-i";
    a.mission = std::move(m);
    return a;
}

TEST(MissionTags, KindChipThenTeamChip)
{
    // No mission at all is shown as a routine, so the page always has a kind chip.
    EXPECT_EQ(I::tags(nullptr), QList<I::Tag>({{"Routine", Palette::orbit()}}));
    Mission m;
    m.kind = "watch";
    EXPECT_EQ(I::tags(&m), QList<I::Tag>({{"Watch", Palette::watch()}}));
    m.kind = "heartbeat";
    // Set but empty counts as no team, so there is no second chip.
    m.circle = "";
    EXPECT_EQ(I::tags(&m), QList<I::Tag>({{"Heartbeat", Palette::red()}}));
    m.kind = "task";
    m.circle = "Finance";
    EXPECT_EQ(I::tags(&m), QList<I::Tag>({{"Task", Palette::task()}, {"Finance", Palette::secondary()}}));
}

// Fills every field that can produce a row, so the expected list for it also fixes the order of
// the rows.
Mission full()
{
    Mission m;
    m.title = "Shipping";
    m.brief = "Where the parcel is";
    m.kind = "watch";
    m.watch = Mission::Watch{"it arrives"};
    Mission::Schedule s;
    s.everyHours = 4;
    m.schedule = s;
    Mission::Satellite a, b;
    a.name = "scout";
    b.name = "cook";
    m.satellites = QList<Mission::Satellite>{a, b};
    m.circle = "Home";
    m.objective = "own objective";
    m.role = "CFO";
    m.plugins = QStringList{"mail", "maps"};
    return m;
}

TEST(MissionInfoRows, ShowsEachRowOnlyWithSomethingToSay)
{
    const QString d = QStringLiteral(" \u00B7 ");
    // Reports, read, useful, not useful, dollars, tokens. The history row leaves out the useful
    // counts and shows 12500 tokens as 12k.
    const AgentStore::Worth worth{7, 5, 2, 1, 1.5, 12500};
    const QDateTime next(QDate(2026, 12, 16), QTime(8, 0), infoUtc);
    Mission routine = full();
    // Only the kind is cleared and the condition stays, so the missing "Until" row is due to the
    // kind alone.
    routine.kind = std::nullopt;
    Mission bare;
    bare.objective = "kept to itself"; // no circle: no objective row

    // Facts is filled by position: next run, the team's stored objective, worth, and whether fuel
    // is shown in tokens.
    struct Case {
        const char* name;
        std::optional<Mission> mission;
        I::Facts facts;
        QList<Row> want;
    };
    // Two rows may carry the label "Team", first the members and then the circle, so a row cannot
    // be looked up by label alone. "Runs" describes the schedule and keeps its by-hand text even
    // when a predicted run adds a "Next" row. The stored objective wins over the mission's own,
    // which is used only when none is stored. The word "plugin" stays singular after two names.
    const Case cases[] = {
        {"no mission",
         std::nullopt,
         I::Facts{{}, {}, {}, true},
         {{"Runs", QStringLiteral("when you press \u25B6")},
          {"Team", "one agent"},
          {"History", "0 reports" + d + "0 read" + d + "fuel 0 tokens"}}},
        {"no mission with a predicted run",
         std::nullopt,
         I::Facts{next, {}, {}, false},
         {{"Runs", QStringLiteral("when you press \u25B6")},
          {"Next", "Wed 08:00"},
          {"Team", "one agent"},
          {"History", "0 reports" + d + "0 read" + d + "fuel $0.00 at API prices"}}},
        {"full watch, stored team objective wins",
         full(),
         I::Facts{next, "team objective", worth, true},
         {{"For", "Where the parcel is"},
          {"Until", "it arrives"},
          {"Runs", "Every 4 hours"},
          {"Next", "Wed 08:00"},
          {"Team", "lead + scout, cook"},
          {"Team", "Home"},
          {"Objective", "team objective"},
          {"Lead's role", "CFO"},
          {"Skills", "mail, maps plugin"},
          {"History", "7 reports" + d + "5 read" + d + "fuel 12k tokens"}}},
        {"routine hides until, own objective without a stored one",
         routine,
         I::Facts{{}, {}, worth, false},
         {{"For", "Where the parcel is"},
          {"Runs", "Every 4 hours"},
          {"Team", "lead + scout, cook"},
          {"Team", "Home"},
          {"Objective", "own objective"},
          {"Lead's role", "CFO"},
          {"Skills", "mail, maps plugin"},
          {"History", "7 reports" + d + "5 read" + d + "fuel $1.50 at API prices"}}},
        {"no circle, no objective row",
         bare,
         I::Facts{{}, {}, {}, true},
         {{"Runs", QStringLiteral("when you press \u25B6")},
          {"Team", "one agent"},
          {"History", "0 reports" + d + "0 read" + d + "fuel 0 tokens"}}},
        {"one report is one report",
         bare,
         I::Facts{{}, {}, AgentStore::Worth{1, 1, 0, 0, 0, 900}, true},
         {{"Runs", QStringLiteral("when you press \u25B6")},
          {"Team", "one agent"},
          {"History", "1 report" + d + "1 read" + d + "fuel 900 tokens"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(I::rows(agentWith(c.mission), c.facts, clock24(), infoLabels()), c.want) << c.name;

    // A circle with neither objective shows the team row alone; one plug-in is still "plugin".
    Mission lone;
    lone.circle = "Home";
    lone.plugins = QStringList{"mail"};
    const QList<Row> rows = I::rows(agentWith(lone), I::Facts{}, clock24(), infoLabels());
    // Skips the first two rows, "Runs" and the "one agent" team row. "Skills" following "Team"
    // directly shows that no empty objective row was put between them.
    EXPECT_EQ(rows.mid(2, 2), QList<Row>({{"Team", "Home"}, {"Skills", "mail plugin"}}));
}

TEST(MissionInfoRows, GatheredFromTheStoreAndTheFuelSetting)
{
    agenttest::Rig rig;
    // One memory has text with white space around it, the other only white space, to tell trimming
    // from having no memory.
    rig.agent("mission-i", "# i\n", {{"mission.json", R"({"title": "I"})"}, {"memory.md", "\n  remembers tea \n"}});
    rig.agent("mission-j", "# j\n", {{"mission.json", R"({"title": "J"})"}, {"memory.md", " \n"}});
    // The empty seen file is what makes this report count as read. The usage has no input tokens,
    // and the missing number counts as zero, giving 40 in all.
    rig.run("mission-i", "20261201-080000",
            {{"input.md", "go\n"},
             {"status", "done\n"},
             {"kind", "pull\n"},
             {"seen", ""},
             {"meta.json", R"({"total_cost_usd": 0.5, "usage": {"output_tokens": 40}})"}});
    const auto store = rig.make();
    const Agent i = store->agentNamed("mission-i").value_or(Agent{});
    const Agent j = store->agentNamed("mission-j").value_or(Agent{});

    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    const QString d = QStringLiteral(" \u00B7 ");
    // The setting is read at each call, as the same agent and store give another unit after it
    // changes. "api" selects dollars.
    defaults.set(Fuel::unitKey, QStringLiteral("api"));
    // Relies on the history row being the last one, whatever rows come before it.
    EXPECT_EQ(I::rows(i, *store, {}, clock24(), infoLabels()).last().value,
              "1 report" + d + "1 read" + d + "fuel $0.50 at API prices");
    // Despite its wording this value gives tokens: of the two values tried here, only "api" leads
    // to dollars.
    defaults.set(Fuel::unitKey, QStringLiteral("dollars"));
    EXPECT_EQ(I::rows(i, *store, {}, clock24(), infoLabels()).last().value,
              "1 report" + d + "1 read" + d + "fuel 40 tokens");
    // The defaults are shared by the process, so the unit is put back for later tests. The checks
    // above are EXPECTs, so a failing one does not skip this line.
    defaults.remove(Fuel::unitKey);

    EXPECT_EQ(I::memory(i, *store), QStringLiteral("remembers tea"));
    // White space alone is reported as no memory, not as an empty string.
    EXPECT_EQ(I::memory(j, *store), std::nullopt);
    Agent stranger = agentWith({});
    // A name the store has no agent for gives no memory either, so callers need not check the name
    // first.
    stranger.name = "mission-none";
    EXPECT_EQ(I::memory(stranger, *store), std::nullopt);
}

} // namespace
