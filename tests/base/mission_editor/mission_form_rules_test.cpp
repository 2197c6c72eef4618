// The mission form's rules at a fixed moment: the create button's title, what blocks creating
// (and what does not), what a save writes and where, the draft roster's chips and the blanks
// footer.
#include "base/mission_editor/mission_form_rules.h"
#include "base/agents/agent_test_support.h"
#include "base/mission_editor/mission_templates.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks what the mission form says and does for a given draft, without showing a window. Small
// helpers build drafts, other missions and a check at one fixed moment, and most rule tests
// compare the full list of messages, so an extra or missing problem fails too. Further on, the
// save plan is tried against real folders in a temporary home. The roster tests at the end turn a
// draft's agents into chips and into requests for the agent editor.
const QTimeZone kRulesZone("Europe/Berlin");
const QDateTime kRulesNow = QDateTime(QDate(2026, 3, 10), QTime(10, 30), kRulesZone);
const MissionDraft::Context kContext{kRulesNow, kRulesZone};

MissionDraft fresh() { return MissionDraft(kContext); }

// Only the title matters to the rules here; the folder name doubles as the agent's name, which is
// how a draft being edited recognises its own mission.
Agent missionAgent(const QString& name, const QString& title)
{
    Mission m;
    m.title = title;
    return Agent{name, Agent::defaultIcon, {}, QStringLiteral("/home/agents/") + name, m};
}

// The list holds the missions that already exist. It is empty by default, so no title can clash
// unless a test asks for it.
MissionFormRules::Check check(QList<Agent> missions = {}) { return {kRulesNow, kRulesZone, std::move(missions)}; }

// Keeps the order in which the problems are reported, so the expected lists below fix that order
// as well.
QStringList messages(const MissionDraft& d, const MissionFormRules::Check& c = check())
{
    QStringList out;
    for (const MissionFormRules::Problem& p : MissionFormRules::problems(d, c))
        out.append(p.message);
    return out;
}

MissionDraft::Satellite named(const QString& name)
{
    MissionDraft::Satellite s;
    s.name = name;
    return s;
}

const QString kNoTitle = QStringLiteral("Give the mission a title.");
const QString kPastStart = QStringLiteral("The start time has passed. Pick a later time, or start now.");
const QString kPastRun = QStringLiteral("The run time has passed. Pick a later time, or run it now.");
const QString kEndFirst = QStringLiteral("The repeat ends before it starts. Pick a later end date.");

TEST(MissionFormRules, CreateButtonTitle)
{
    struct Case {
        bool edit;
        bool startNow;
        const char* kind;
        const char* title;
    };
    const Case cases[] = {
        {true, true, "watch", "Save"},
        {true, false, "orbit", "Save"},
        {false, true, "watch", "Create and check now"},
        {false, true, "orbit", "Create and run now"},
        {false, true, "task", "Create and run now"},
        {false, true, "heartbeat", "Create and run now"},
        {false, false, "watch", "Create"},
        {false, false, "task", "Create"},
    };
    for (const Case& c : cases) {
        MissionDraft d = fresh();
        // A draft that has a name belongs to a stored mission, and that alone makes it an edit.
        if (c.edit)
            d.name = QStringLiteral("mission-x");
        d.startNow = c.startNow;
        d.kind = QString::fromLatin1(c.kind);
        EXPECT_EQ(MissionFormRules::createTitle(d), c.title) << c.kind << c.edit << c.startNow;
    }
}

TEST(MissionFormRules, LabelsFollowTheDraft)
{
    MissionDraft d = fresh();
    EXPECT_EQ(MissionFormRules::sectionTitle(d), "New mission");
    EXPECT_EQ(MissionFormRules::briefLabel("orbit"), "What matters");
    EXPECT_EQ(MissionFormRules::briefLabel("watch"), "What to watch");
    EXPECT_EQ(MissionFormRules::briefPlaceholder("task"), "Releases, tools people love, what builders complain about");
    EXPECT_EQ(MissionFormRules::briefPlaceholder("watch"), "USPS tracking 9400 1234…; tell me each time it moves");
    EXPECT_FALSE(MissionFormRules::optionalOpen(d));
    // The officer template opens the optional part, while the price template leaves it closed.
    EXPECT_TRUE(MissionFormRules::optionalOpen(MissionTemplates::find("officer")->draft(kContext)));
    EXPECT_FALSE(MissionFormRules::optionalOpen(MissionTemplates::find("price")->draft(kContext)));
    // A single space opens the section, though it would be stored as no circle at all.
    d.circle = QStringLiteral(" ");
    EXPECT_TRUE(MissionFormRules::optionalOpen(d)) << "anything typed opens it";
    d.circle.clear();
    d.role = QStringLiteral("CTO");
    EXPECT_TRUE(MissionFormRules::optionalOpen(d));
    d.name = QStringLiteral("mission-x");
    EXPECT_EQ(MissionFormRules::sectionTitle(d), "Edit mission");

    EXPECT_EQ(MissionFormRules::skillsTitle({}), "None");
    // Sorted by name, as a set gives no order of its own.
    EXPECT_EQ(MissionFormRules::skillsTitle({"sales", "crm"}), "crm, sales");
    EXPECT_EQ(MissionFormRules::pluginText({"sales", "Sales", "", {"a", "b", "c"}}), "Sales · 3 skills");
}

TEST(MissionFormRules, WhatIsStillToDoBlocksCreatingWithoutCountingAsAnError)
{
    MissionDraft d = fresh();
    EXPECT_EQ(messages(d), QStringList{kNoTitle});
    d.title = QStringLiteral(" \t ");
    EXPECT_EQ(messages(d), QStringList{kNoTitle}) << "spaces and tabs are no title";
    d.title = QStringLiteral("News");
    EXPECT_TRUE(messages(d).isEmpty());

    MissionDraft package = MissionTemplates::find("package")->draft(kContext);
    // The template brings its own title, so the unfilled blank is the only thing left to report.
    EXPECT_EQ(messages(package), QStringList{MissionFormRules::blanksHelp});
    EXPECT_EQ(MissionFormRules::createHelp(package), MissionFormRules::blanksHelp);
    package.blanks.first().value = QStringLiteral("   ");
    EXPECT_EQ(messages(package), QStringList{MissionFormRules::blanksHelp});
    package.blanks.first().value = QStringLiteral("eb 123");
    EXPECT_TRUE(messages(package).isEmpty());
    EXPECT_EQ(MissionFormRules::createHelp(package), "");
    // The form can tell a mistake from something not done yet. A draft straight from a template
    // may have open points, but none of them may be marked as an error.
    for (const auto& p : MissionFormRules::problems(MissionTemplates::find("team")->draft(kContext), check()))
        EXPECT_FALSE(p.error) << qPrintable(p.message);
}

TEST(MissionFormRules, ATitleAnotherMissionHasIsRefused)
{
    // The space after "AI News" is deliberate: stored titles are trimmed before the comparison
    // too, not only the typed one.
    const QList<Agent> others{missionAgent("mission-news", "AI News "), missionAgent("mission-old", "Parcel")};
    const QString clash = QStringLiteral("You already have a mission called “ai news”. Give this one another title.");
    struct Case {
        std::optional<QString> editing;
        QString title;
        QStringList want;
    };
    const Case cases[] = {
        {std::nullopt, "ai news", {clash}}, // letter case and spaces do not make it another title
        {std::nullopt, "AI News today", {}},
        {QStringLiteral("mission-news"), "ai news", {}}, // its own title
        {QStringLiteral("mission-other"), "ai news", {clash}},
    };
    for (const Case& c : cases) {
        MissionDraft d = fresh();
        // With a name set, the mission in that folder is left out of the comparison. Any other
        // name still clashes, as the last row shows.
        d.name = c.editing;
        d.title = c.title;
        EXPECT_EQ(messages(d, check(others)), c.want) << qPrintable(c.title);
    }
    MissionDraft d = fresh();
    d.title = QStringLiteral("Parcel");
    const auto p = MissionFormRules::problems(d, check(others));
    // Stops the test if the list is empty, before its first entry is read.
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p.first().field, MissionFormRules::Problem::Field::title);
    EXPECT_TRUE(p.first().error);
}

TEST(MissionFormRules, ImpossibleTimes)
{
    struct Case {
        const char* name;
        std::function<void(MissionDraft&)> set;
        QStringList want;
    };
    const Case cases[] = {
        {"later, an hour ago, daily",
         [](MissionDraft& d) {
             // A start an hour back is refused, while the next row allows one 30 seconds back, so
             // a time picked a moment ago does not turn into an error while the form is open.
             d.schedule = 5;
             d.startNow = false;
             d.startAt = kRulesNow.addSecs(-3600);
         },
         {kPastStart}},
        {"later, half a minute ago",
         [](MissionDraft& d) {
             d.schedule = 5;
             d.startNow = false;
             d.startAt = kRulesNow.addSecs(-30);
         },
         {}},
        {"later, tomorrow",
         [](MissionDraft& d) {
             d.schedule = 3;
             d.startNow = false;
             d.startAt = kRulesNow.addDays(1);
         },
         {}},
        {"never repeats: the start is not stored",
         [](MissionDraft& d) {
             // With no repeat, the start time is not written to the mission, so even two days in
             // the past is no problem.
             d.schedule = 0;
             d.startNow = false;
             d.startAt = kRulesNow.addDays(-2);
         },
         {}},
        {"a task run in the past",
         [](MissionDraft& d) {
             // The preset is still the draft's default of 0 here. A task's run time is checked all
             // the same, unlike the start of a mission that never repeats.
             d.kind = "task";
             d.startNow = false;
             d.startAt = kRulesNow.addDays(-1);
         },
         {kPastRun}},
        {"a task run now",
         [](MissionDraft& d) {
             // Running now makes the old time irrelevant, so it is not looked at.
             d.kind = "task";
             d.startNow = true;
             d.startAt = kRulesNow.addDays(-1);
         },
         {}},
        {"ends before it starts",
         [](MissionDraft& d) {
             d.schedule = 5;
             d.startNow = false;
             d.startAt = kRulesNow.addDays(3);
             d.ends = true;
             d.endAt = kRulesNow.addDays(1);
         },
         {kEndFirst}},
        {"ends the day it starts",
         [](MissionDraft& d) {
             d.schedule = 5;
             d.startNow = false;
             d.startAt = kRulesNow.addDays(3);
             d.ends = true;
             // The end is 09:30 and the start 10:30 on the same date. That passes because days are
             // compared, not hours.
             d.endAt = kRulesNow.addDays(3).addSecs(-3600);
         },
         {}},
        {"starts now, ended yesterday",
         [](MissionDraft& d) {
             d.schedule = 1;
             d.ends = true;
             // When the mission starts now, the end is measured against today: yesterday is too
             // early, while ten minutes ago, in the next row, is still today and passes.
             d.endAt = kRulesNow.addDays(-1);
         },
         {kEndFirst}},
        {"starts now, ends today",
         [](MissionDraft& d) {
             d.schedule = 1;
             d.ends = true;
             d.endAt = kRulesNow.addSecs(-600);
         },
         {}},
        {"an end that is switched off",
         [](MissionDraft& d) {
             d.schedule = 1;
             d.ends = false;
             // The date stays in the draft when the switch is off, so the rule has to look at the
             // switch first.
             d.endAt = kRulesNow.addDays(-1);
         },
         {}},
    };
    for (const Case& c : cases) {
        MissionDraft d = fresh();
        d.title = QStringLiteral("Times");
        c.set(d);
        EXPECT_EQ(messages(d), c.want) << c.name;
    }
}

TEST(MissionFormRules, AStoredScheduleLeftAloneIsNotChecked)
{
    // A task that ran yesterday: editing its title must stay possible.
    Mission m;
    m.title = QStringLiteral("Research");
    m.kind = QStringLiteral("task");
    Mission::Schedule s;
    // Stored times are seconds since the epoch, held as a double.
    s.onceAt = double(kRulesNow.addDays(-1).toSecsSinceEpoch());
    m.schedule = s;
    const Agent agent{
        QStringLiteral("mission-research"), Agent::defaultIcon, {}, QStringLiteral("/h/mission-research"), m};
    MissionDraft d(agent, kContext);
    // Confirms that the stored run time was read into the draft. If the draft said "now", the time
    // would not be checked at all and the test would prove nothing.
    ASSERT_FALSE(d.startNow);
    d.title = QStringLiteral("Research, renamed");
    EXPECT_TRUE(messages(d).isEmpty());
    // Ten minutes later than stored is still almost a day in the past. The time now differs from
    // the stored one, so the usual check applies again.
    d.startAt = d.startAt.addSecs(600); // the user moved it, still in the past
    EXPECT_EQ(messages(d), QStringList{kPastRun});
}

TEST(MissionFormRules, TeamAgentsNeedNamesOfTheirOwn)
{
    struct Case {
        QStringList names;
        QStringList want;
    };
    // Names are compared as they would be stored: trimmed, with empty ones numbered, and without
    // regard to letter case. So "agent 2" followed by an empty name is a clash, as the empty one
    // would become "agent 2". The bad "a/b" is reported once although two agents have it, and the
    // clash comes after it.
    const Case cases[] = {
        {{"amazon", "walmart"}, {}},
        {{"", ""}, {}}, // stored as agent 1 and agent 2
        {{"amazon", "Amazon"}, {"Two agents are called “Amazon”. Give each agent its own name."}},
        {{" web", "web "}, {"Two agents are called “web”. Give each agent its own name."}},
        {{"agent 2", ""}, {"Two agents are called “agent 2”. Give each agent its own name."}},
        {{"deals, daily", "b"}, {"An agent's name can't hold “,” or “/”: “deals, daily”."}},
        {{"a/b", "a/b"},
         {"An agent's name can't hold “,” or “/”: “a/b”.",
          "Two agents are called “a/b”. Give each agent its own name."}},
        {{"only, one"}, {}}, // a lone agent's name is not stored
    };
    for (const Case& c : cases) {
        MissionDraft d = fresh();
        d.title = QStringLiteral("Team");
        // A new draft already has one agent, which would otherwise be counted with the names of
        // the row.
        d.satellites.clear();
        for (const QString& n : c.names)
            d.satellites.append(named(n));
        EXPECT_EQ(messages(d), c.want) << qPrintable(c.names.join('|'));
    }
}

TEST(MissionFormRules, SavePlan)
{
    agenttest::Rig rig;
    // The folder that this title leads to is taken before the plan is made, so the plan has to
    // pick another.
    QDir().mkpath(rig.home() + "/mission-hacker-news-ai-agents");
    agenttest::write(rig.home() + "/mission-hacker-news-ai-agents/mission.json", "{}");

    MissionDraft d = fresh();
    d.title = QStringLiteral("Hacker News: AI agents");
    d.circle = QStringLiteral("  Tech \t");
    d.objective = QStringLiteral(" Ship it ");
    MissionFormRules::Plan p = MissionFormRules::plan(d, rig.home());
    EXPECT_EQ(p.folder, "mission-hacker-news-ai-agents-2") << "a folder another mission has is never written over";
    EXPECT_EQ(p.mission, d.mission());
    EXPECT_TRUE(p.pullNow);
    // The state is not kept here nor in the edit below.
    EXPECT_FALSE(p.keepState);
    // The pair is the circle and its objective, both trimmed. It goes to the teams file and not
    // only into the mission.
    ASSERT_TRUE(p.team);
    EXPECT_EQ(p.team->first, "Tech");
    EXPECT_EQ(p.team->second, "Ship it");

    d.title = QStringLiteral("Hacker News: AI agents!");
    d.startNow = false;
    d.circle = QStringLiteral("  ");
    // In a home without that folder the plain name is free. The exclamation mark leaves no trace
    // in the folder name, so the same name comes out as before.
    p = MissionFormRules::plan(d, rig.dir.path() + "/empty-home");
    EXPECT_EQ(p.folder, "mission-hacker-news-ai-agents");
    EXPECT_FALSE(p.pullNow);
    // A circle of spaces gives no team entry, even though the objective is still filled in.
    EXPECT_FALSE(p.team);

    // From here on the draft is an edit. Its folder already exists in this home, yet no number is
    // added, because the folder is its own.
    d.name = QStringLiteral("mission-hacker-news-ai-agents");
    d.startNow = true;
    p = MissionFormRules::plan(d, rig.home());
    EXPECT_EQ(p.folder, "mission-hacker-news-ai-agents") << "an edit stays in its folder";
    EXPECT_FALSE(p.pullNow) << "an edit never pulls";
    EXPECT_FALSE(p.keepState) << "saving from the form resumes a paused mission";

    // Team objectives go beside the store's own agents folder.
    const auto store = rig.make();
    EXPECT_EQ(store->ownTeamsFile(), rig.dir.path() + "/home/teams.json");
}

TEST(MissionFormRules, BlanksFooterNamesTheFirstBlank)
{
    EXPECT_EQ(MissionFormRules::blanksFooter(fresh()), "");
    EXPECT_EQ(MissionFormRules::blanksFooter(MissionTemplates::find("price")->draft(kContext)),
              "Used wherever {product} appears below. The rest is yours to change.");
}

TEST(DraftRoster, SourcesSummary)
{
    struct Case {
        QString reddit, hn, web, track;
        bool mine;
        QString want;
    };
    // The "r/" is put once before the whole reddit text and not before each name. Tracking numbers
    // and the last flag are not part of the summary, so an agent with only those still shows the
    // hint.
    const Case cases[] = {
        {"ClaudeAI, LocalLLaMA", "AI agents", "", "", false, "r/ClaudeAI, LocalLLaMA · HN “AI agents”"},
        {"", "", "costco.com", "", false, "costco.com"},
        {"x", " ", "y", "", false, "r/x · HN “ ” · y"}, // shown as typed
        {"", "", "", "EB1", false, "tap to set what it reads"},
        {"", "", "", "", true, "tap to set what it reads"},
    };
    for (const Case& c : cases) {
        MissionDraft::Satellite s;
        s.reddit = c.reddit;
        s.hn = c.hn;
        s.web = c.web;
        s.track = c.track;
        s.mine = c.mine;
        EXPECT_EQ(DraftRosterModel::summary(s), c.want);
    }
}

TEST(DraftRoster, ChipsOfOneAgentAndOfATeam)
{
    const auto names = [](const MissionDraft& d) {
        QStringList out;
        for (const DraftRosterModel::Chip& c : DraftRosterModel::chips(d))
            out.append(c.name);
        return out;
    };
    MissionDraft d = fresh();
    // A lone agent has no lead beside it, and its chip uses a fixed word while it has no name.
    EXPECT_EQ(names(d), QStringList{"agent"});
    const auto solo = DraftRosterModel::chips(d);
    EXPECT_EQ(solo.first().note, "tap to set what it reads");
    EXPECT_EQ(solo.first().index, 0);
    EXPECT_FALSE(solo.first().symbol);
    EXPECT_EQ(solo.first().initial(), "A");

    d.satellites.append(MissionDraft::Satellite());
    // The second agent brings in a lead chip at the front, and the agents are numbered as they
    // would be when saved.
    EXPECT_EQ(names(d), (QStringList{"lead", "agent 1", "agent 2"}));
    const auto team = DraftRosterModel::chips(d);
    EXPECT_EQ(team.first().note, "writes the report");
    EXPECT_EQ(team.first().symbol, "person.2.fill");
    // The lead is not in the draft's list of agents, so it has no index. The chips after it are
    // one place further on than the agents they stand for.
    EXPECT_EQ(team.first().index, std::nullopt);
    EXPECT_EQ(team.first().color, Palette::lead());
    // A role takes the place of the word "lead" on the first chip.
    d.role = QStringLiteral("CMO");
    d.satellites[1].name = QStringLiteral("walmart");
    EXPECT_EQ(names(d), (QStringList{"CMO", "agent 1", "walmart"}));

    // Colours cycle through the palette.
    const QList<Palette::Tone> colors = Palette::agentColors();
    d.satellites.clear();
    // Runs one past the palette's size on purpose, so the last agent has to start the colours
    // again.
    for (qsizetype i = 0; i <= colors.size(); ++i)
        d.satellites.append(MissionDraft::Satellite());
    const auto many = DraftRosterModel::chips(d);
    // One agent more than there are colours, plus the lead: with 6 colours that would be 8 chips.
    ASSERT_EQ(many.size(), colors.size() + 2);
    EXPECT_EQ(many.at(1).color, colors.at(0));
    // The remainder keeps the check right even for a palette of a single colour, where the second
    // agent already starts over.
    EXPECT_EQ(many.at(2).color, colors.at(1 % colors.size()));
    EXPECT_EQ(many.last().color, colors.at(0));
    EXPECT_EQ(DraftRosterModel::chipWidth(true), 96);
    EXPECT_EQ(DraftRosterModel::chipWidth(false), 60);
}

TEST(DraftRoster, ClicksAskForTheEditorOnTheDraft)
{
    MissionDraft d = fresh();
    d.satellites.append(named("walmart"));
    const AgentEditTarget edit = DraftRosterModel::editTarget(d, 1);
    // No mission is named, so the editor's result is meant for the draft in the form and not for a
    // stored one.
    EXPECT_EQ(edit.mission, std::nullopt);
    EXPECT_EQ(edit.index, 1);
    // Equality includes the id, so the editor gets this very agent and not just one with the same
    // texts.
    EXPECT_EQ(edit.initial, d.satellites.at(1));
    const AgentEditTarget add = DraftRosterModel::addTarget();
    const AgentEditTarget again = DraftRosterModel::addTarget();
    // No index means a new agent. The two requests carry different ids, and so do the blank agents
    // in them, so adding twice cannot give two agents with one id.
    EXPECT_EQ(add.index, std::nullopt);
    EXPECT_EQ(add.mission, std::nullopt);
    EXPECT_TRUE(add.initial.sameAs(MissionDraft::Satellite()));
    EXPECT_NE(add.id, again.id);
    EXPECT_NE(add.initial.id, again.initial.id);
}

} // namespace
