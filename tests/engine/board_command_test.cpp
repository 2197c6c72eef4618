// `board`: a meeting run of the assistant with the attendees' latest reports, memory and team
// objectives, and the meeting's own files (circle, attendees, agenda).
#include "engine_home.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// A finished pull of `agent` (of its team agent `satellite` when given) reporting `result`.
void report(EngineHome& h, const QString& agent, const QString& id, const QByteArray& result,
            const QByteArray& satellite = {}, const QByteArray& status = "done")
{
    // The folder is laid out by hand, as if the run had already ended, so a meeting can find
    // reports without an agent being run for them first.
    const QString dir = h.runDir(agent, id);
    QDir().mkpath(dir);
    h.write(dir + "/kind", "pull");
    h.write(dir + "/status", status);
    h.write(dir + "/result.md", result);
    // Only a team agent's pull has this file. Without it the pull counts as the lead's own, which
    // is how one agent's runs hold both kinds.
    if (!satellite.isEmpty())
        h.write(dir + "/satellite", satellite);
    h.write(dir + "/input.md", "Pull now.");
}

// Leads of two teams, one without a team but with a role, one plain, one archived, one hidden.
void office(EngineHome& h)
{
    // The role "Analyst" is the name this lead attends under, in place of its title, and Scout can
    // only be invited through it as mission-news/Scout.
    h.addAgent("mission-news", R"({"title": "Daily news", "circle": "Growth", "role": "Analyst",
                                    "satellites": [{"name": "Scout"}]})");
    // The circle is spelt "growth" here and "Growth" above, so both leads meet only if team names
    // are compared without regard to case.
    h.addAgent("mission-ads", R"({"title": "Ad spend", "circle": "growth"})");
    h.addAgent("mission-ops", R"({"title": "Ops", "circle": "Ops"})");
    // A role without a circle is enough to attend a meeting open to everyone, while mission-plain,
    // with neither, stays out of it.
    h.addAgent("mission-solo", R"({"title": "Solo", "role": "Reader"})");
    h.addAgent("mission-plain", R"({"title": "Plain"})");
    h.addAgent("mission-old", R"({"title": "Old", "circle": "Growth"})");
    // Both this lead and the hidden one are in Growth, so what keeps them out of its meeting is
    // being archived or hidden, not their team.
    h.write(h.agentDir("mission-old") + "/archived", "1700000000.0");
    h.addAgent("mission-secret", R"({"title": "Secret", "circle": "Growth"})", R"({"hidden": true})");
    h.write(h.dataHome() + "/teams.json", R"({"Growth": {"objective": "Double the sign-ups."}})");
    h.write(h.agentDir("mission-news") + "/memory.md", "- The CEO likes short notes.\n");
    // Four pulls with rising ids, of which just one is the lead's latest report: 20240101 is
    // outdated, 20240103 is Scout's and 20240104 ended in error, which leaves 20240102.
    report(h, "mission-news", "20240101-080000", "Old news report.");
    report(h, "mission-news", "20240102-080000", "Newest news report.");
    report(h, "mission-news", "20240103-080000", "Scout's finding.", "Scout");
    report(h, "mission-news", "20240104-080000", "Still failing.", {}, "error");
}

struct Meeting {
    // `dir` stays empty when the command fails, so a test has to assert the exit code before it
    // reads any of the meeting's files.
    EngineResult result;
    QString dir;
};

Meeting meet(EngineHome& h, const QStringList& args)
{
    Meeting m{h.run(args), {}};
    if (m.result.code == 0)
        m.dir = h.runDir("chat", m.result.runId());
    return m;
}

TEST(BoardCommand, MeetsTheCirclesLeadsWithTheirReportsAndObjective)
{
    EngineHome h;
    office(h);
    // "GROWTH" matches neither spelling in the office exactly, yet the circle file below keeps it
    // as it was typed.
    const Meeting m = meet(h, {"board", "GROWTH", "--agenda", "Q3 plan", "--model", "sonnet"});
    ASSERT_EQ(m.result.code, 0) << m.result.err.constData();
    EXPECT_EQ(m.result.agent(), "chat");
    EXPECT_EQ(h.read(m.dir + "/kind"), "board");
    EXPECT_EQ(h.read(m.dir + "/circle"), "GROWTH");
    // mission-ads has no role and goes by its title. The list does not follow the order in which
    // the office adds its leads, where mission-news comes first.
    EXPECT_EQ(h.read(m.dir + "/attendees"), "Ad spend, Analyst") << "a lead's role, else its title";
    EXPECT_EQ(h.read(m.dir + "/agenda"), "Q3 plan");
    EXPECT_EQ(h.read(m.dir + "/input.md"), "Q3 plan");
    EXPECT_EQ(h.read(m.dir + "/model"), "sonnet");
    // In Qt's permission flags 0x0070 is the group's bits and 0x0007 everyone else's, so a zero
    // here means that only the owner has access.
    EXPECT_EQ(QFileInfo(m.dir + "/context.md").permissions() & 0x0077, 0) << "private to the user";

    const QByteArray context = h.read(m.dir + "/context.md");
    for (const char* part :
         {"Double the sign-ups.", "Newest news report.", "The CEO likes short notes.", "## Ad spend", "## Analyst"})
        EXPECT_TRUE(context.contains(part)) << part;
    // Each of these has its own reason to be missing: an older report, a failed pull, a team
    // agent's pull, an archived lead, a hidden lead and a lead of another team.
    for (const char* absent :
         {"Old news report.", "Still failing.", "Scout's finding.", "## Old", "## Secret", "## Ops"})
        EXPECT_FALSE(context.contains(absent)) << absent;

    // The files above are there as soon as the command returns, but what the agent was sent is
    // read only once its run has ended.
    EXPECT_EQ(h.waitForEnd("chat", m.result.runId()), "done");
    const QByteArray sent = h.claudeStdin();
    for (const char* part : {"Newest news report.", "D1", "Q3 plan"})
        EXPECT_TRUE(sent.contains(part)) << part;
}

TEST(BoardCommand, InvitedLeadsAndTeamAgents)
{
    EngineHome h;
    office(h);
    // Of the five names two count: mission-ops, which is given twice and attends once, and Scout.
    // The unknown mission and the unknown team agent are passed over without an error.
    const Meeting m
        = meet(h, {"board", "--with", "mission-ops,mission-news/Scout,mission-gone,mission-news/Nobody,mission-ops"});
    ASSERT_EQ(m.result.code, 0) << m.result.err.constData();
    EXPECT_FALSE(QFileInfo::exists(m.dir + "/circle")) << "the first option is not a circle";
    EXPECT_FALSE(QFileInfo::exists(m.dir + "/agenda"));
    EXPECT_EQ(h.read(m.dir + "/input.md"), "Team meeting");
    EXPECT_EQ(h.read(m.dir + "/attendees"), "Ops, Scout");
    const QByteArray context = h.read(m.dir + "/context.md");
    EXPECT_TRUE(context.contains("Scout's finding.")) << "a team agent brings its own report";
    // Inviting mission-news/Scout does not bring its lead along, so neither the lead's report nor
    // its memory may show up.
    EXPECT_FALSE(context.contains("Newest news report."));
    EXPECT_FALSE(context.contains("CEO")) << "only a lead brings its memory";
}

TEST(BoardCommand, WithoutCircleOrInvitationEveryLeadWithARoleOrTeamAttends)
{
    EngineHome h;
    office(h);
    // Both values are empty but are treated differently: the empty circle counts as none given,
    // while the empty agenda is written and only the input falls back to "Team meeting".
    const Meeting m = meet(h, {"board", "", "--agenda", ""});
    ASSERT_EQ(m.result.code, 0) << m.result.err.constData();
    EXPECT_EQ(h.read(m.dir + "/attendees"), "Ad spend, Analyst, Ops, Reader");
    EXPECT_FALSE(QFileInfo::exists(m.dir + "/circle")) << "an empty circle names no team";
    EXPECT_TRUE(QFileInfo::exists(m.dir + "/agenda"));
    EXPECT_EQ(h.read(m.dir + "/agenda"), "") << "an empty agenda is still an agenda";
    EXPECT_EQ(h.read(m.dir + "/input.md"), "Team meeting");
}

TEST(BoardCommand, RefusesAMeetingNobodyAttends)
{
    EngineHome h;
    office(h);
    // Exit code 1 means that the command was understood but nobody would attend, and 2 that the
    // command line itself is wrong.
    const struct {
        QStringList args;
        int code;
        const char* err;
    } cases[] = {
        {{"board", "Nobody's team"}, 1, "zephle: no one to meet\n"},
        {{"board", "--with", "mission-gone,mission-plain/x"}, 1, "zephle: no one to meet\n"},
        {{"board", "Growth", "--later", "x"}, 2, "zephle: unknown option --later for board\n"},
        {{"board", "--agenda"}, 2, "zephle: --agenda needs a value\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const EngineResult r = h.run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err, c.err);
    }
    // A refusal has to come before the run is created, otherwise a meeting without attendees would
    // be left among the chat runs.
    EXPECT_TRUE(h.runIds("chat").isEmpty());
}

} // namespace
