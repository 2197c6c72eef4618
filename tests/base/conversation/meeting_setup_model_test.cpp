// The call-a-meeting sheet's rules: teams in code-point order with the no-team group last, a row
// per lead and team agent keyed as the engine's invite list names them, the default pick, and
// the board call "Start meeting" makes.
#include "base/conversation/meeting_setup_model.h"

#include <gtest/gtest.h>

namespace {

// Builds an agent around a Mission. Satellites are assigned only when `team` has names, so a lead
// without a team keeps that field at its default. Circle, kind and role go through as optionals,
// so a test can tell an unset value from an empty string.
Agent mission(const QString& name, const QString& title, std::optional<QString> circle, QStringList team = {},
              std::optional<QString> kind = std::nullopt, std::optional<QString> role = std::nullopt)
{
    Mission m;
    m.title = title;
    m.circle = std::move(circle);
    m.kind = std::move(kind);
    m.role = std::move(role);
    if (!team.isEmpty()) {
        QList<Mission::Satellite> sats;
        for (const QString& n : team) {
            Mission::Satellite s;
            s.name = n;
            sats.append(s);
        }
        m.satellites = sats;
    }
    return Agent{name, Agent::defaultIcon, {}, QString(), m};
}

// The order is mixed on purpose of the checks below: marketing's two leads stand apart, and the
// no-team group comes from both an unset circle and an empty one. The names "a,b" and "us/eu" are
// here for the rows that cannot be invited.
const QList<Agent> kFleet{
    mission("mission-b", "Blog", QString("marketing")),
    mission("mission-none", "Loose", std::nullopt, {}, QString("watch")),
    mission("mission-cto", "Tech radar", QString("Tech"), {"scout", "critic"}, std::nullopt, QString("CTO")),
    mission("mission-a", "Ads", QString("marketing"), {}, QString("heartbeat")),
    mission("mission-empty", "Empty team", QString("")),
    mission("mission-x", "Exports", QString("Zoo"), {"a,b", "us/eu"}),
};

} // namespace

TEST(MeetingSetupModel, LeadWords)
{
    struct Case {
        std::optional<Mission> mission;
        const char* word;
    };
    // Returns just the mission part; `team` true gives it one satellite, which is enough to count
    // as having a team.
    auto m = [](std::optional<QString> kind, std::optional<QString> role, bool team) {
        return mission("x", "X", std::nullopt, team ? QStringList{"s"} : QStringList{}, kind, role).mission;
    };
    // A role that isn't empty is shown as it is. With an empty role, having a team decides and
    // gives "lead"; without a team the kind picks the word, and "task" or no kind falls back to
    // "agent".
    const Case cases[] = {
        {std::nullopt, "agent"},
        {m(std::nullopt, QString("CMO"), true), "CMO"},
        {m(std::nullopt, QString(""), true), "lead"},
        {m(QString("watch"), std::nullopt, false), "watcher"},
        {m(QString("heartbeat"), std::nullopt, false), "heartbeat"},
        {m(QString("task"), std::nullopt, false), "agent"},
        {m(std::nullopt, std::nullopt, false), "agent"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FleetModel::leadName(c.mission), c.word);
}

TEST(MeetingSetupModel, TeamsInCodePointOrderWithNoTeamLast)
{
    // Code-point order puts capitals first: T is U+0054, Z is U+005A and m is U+006D. The unset
    // and empty circles share the single "" entry.
    EXPECT_EQ(MeetingSetupModel::teams(kFleet), (QStringList{"Tech", "Zoo", "marketing", ""}));
    EXPECT_TRUE(MeetingSetupModel::teams({}).isEmpty());
}

TEST(MeetingSetupModel, RowsPerTeamLeadAndTeamAgent)
{
    using K = MeetingSetupModel::Row::Kind;
    QStringList shown;
    // Flattens each row to one string, so a mismatch prints readably: "# " marks a team header,
    // two spaces a member, and a final "|x" a row that can't be invited.
    for (const auto& r : MeetingSetupModel::rows(kFleet))
        shown.append((r.kind == K::team     ? "# "
                      : r.kind == K::member ? "  "
                                            : "")
                     + r.key + "|" + r.name + "|" + r.detail + (r.invitable ? "" : "|x"));
    // Inside a team the leads keep the fleet's order, so mission-b stays before mission-a. A
    // member's key is the lead's key, a slash and the member's name; names holding a comma or a
    // slash are listed but not invitable.
    EXPECT_EQ(shown, (QStringList{
                         "# |Tech||x",
                         "mission-cto|CTO|Tech radar",
                         "  mission-cto/scout|scout|on Tech radar",
                         "  mission-cto/critic|critic|on Tech radar",
                         "# |Zoo||x",
                         "mission-x|lead|Exports",
                         "  mission-x/a,b|a,b|on Exports|x",
                         "  mission-x/us/eu|us/eu|on Exports|x",
                         "# |marketing||x",
                         "mission-b|agent|Blog",
                         "mission-a|heartbeat|Ads",
                         "# |No team||x",
                         "mission-none|watcher|Loose",
                         "mission-empty|agent|Empty team",
                     }));
}

TEST(MeetingSetupModel, DefaultPickAndAllLeads)
{
    EXPECT_EQ(MeetingSetupModel::defaultPick(kFleet, "marketing"), (QSet<QString>{"mission-a", "mission-b"}));
    // An unknown team picks nobody, while the empty team name below picks every lead, those with a
    // circle included.
    EXPECT_EQ(MeetingSetupModel::defaultPick(kFleet, "Nobody"), QSet<QString>());
    const QSet<QString> all{"mission-a", "mission-b", "mission-none", "mission-cto", "mission-empty", "mission-x"};
    EXPECT_EQ(MeetingSetupModel::defaultPick(kFleet, ""), all);
    EXPECT_EQ(MeetingSetupModel::allLeads(kFleet), all);
}

TEST(MeetingSetupModel, TheBoardCall)
{
    MeetingSetupModel m;
    EXPECT_FALSE(m.canStart());
    // Picked out of order, to show that the call sorts: "Mission-z" comes first because M precedes
    // m, and "mission-a" precedes its own extension "mission-a/scout".
    m.picked = {"mission-b", "mission-a/scout", "Mission-z", "mission-a"};
    // White space is cut from both ends only; the line break between "Budget" and "cuts" must
    // survive.
    m.agenda = "  \n Budget\ncuts \n\t";
    const auto withTeam = m.call("marketing");
    EXPECT_EQ(withTeam.circle, "marketing");
    EXPECT_EQ(withTeam.invite, (QStringList{"Mission-z", "mission-a", "mission-a/scout", "mission-b"}));
    EXPECT_EQ(withTeam.agenda, "Budget\ncuts");
    EXPECT_TRUE(m.canStart());

    m.agenda = " \n ";
    // An empty team name becomes an absent circle, but a blank agenda becomes an empty string.
    const auto none = m.call("");
    EXPECT_EQ(none.circle, std::nullopt);
    EXPECT_EQ(none.agenda, "");
}
