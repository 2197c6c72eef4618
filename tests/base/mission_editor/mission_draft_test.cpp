// A draft's two conversions: the flat editor texts into the stored mission, and a stored
// mission back into editable texts, at a fixed moment in a fixed zone.
#include "base/mission_editor/mission_draft.h"
#include "base/agents/agent.h"

#include <gtest/gtest.h>

namespace {

// Turns drafts into missions and missions back into drafts, and compares the results field by
// field. Going out, comma texts are split, blanks are filled in, empty texts become unset members,
// and a lone agent is folded into the mission itself. Coming back, the lists are joined into texts
// and a lone mission becomes one unnamed agent again. Everything runs at one fixed moment in one
// zone, because the default times are worked out from it.
const QTimeZone kDraftZone("Europe/Berlin");

// The text carries its own offset; converting to the zone keeps the moment but makes later
// calendar steps follow Berlin's rules.
MissionDraft::Context at(const QString& iso)
{
    return {QDateTime::fromString(iso, Qt::ISODate).toTimeZone(kDraftZone), kDraftZone};
}

// Calls the function above while the constants are being set up, so the zone it uses has to be
// defined earlier in the file.
const MissionDraft::Context kDraftNow = at(QStringLiteral("2026-03-10T10:30:00+01:00"));

Agent agentWith(const std::optional<Mission>& m)
{
    return Agent{QStringLiteral("mission-x"), Agent::defaultIcon, {}, QStringLiteral("/home/agents/mission-x"), m};
}

// Sources with nothing set, the value expected wherever a mission has no sources of its own.
Mission::Sources none() { return {}; }

TEST(MissionDraft, NewDraftDefaults)
{
    const MissionDraft d(kDraftNow);
    EXPECT_FALSE(d.name);
    EXPECT_EQ(d.kind, "orbit");
    ASSERT_EQ(d.satellites.size(), 1);
    EXPECT_TRUE(d.satellites.first().sameAs(MissionDraft::Satellite()));
    EXPECT_EQ(d.schedule, 0);
    EXPECT_FALSE(d.templateId);
    EXPECT_EQ(d.customN, 2);
    EXPECT_EQ(d.customUnit, "hours");
    EXPECT_EQ(d.time, QDateTime(QDate(2026, 3, 10), QTime(8, 0), kDraftZone));
    // 10 March 2026 is a Tuesday, day 2 when Monday is 1.
    EXPECT_EQ(d.weekday, 2);
    EXPECT_TRUE(d.startNow);
    EXPECT_EQ(d.startAt, kDraftNow.now.addSecs(3600));
    EXPECT_FALSE(d.ends);
    // Thirty calendar days on, at the same wall clock time. Summer time starts in between, so
    // adding 30 times 24 hours would give 11:30 instead.
    EXPECT_EQ(d.endAt, QDateTime(QDate(2026, 4, 9), QTime(10, 30), kDraftZone));
    // Each new satellite gets an id of its own, so two drafts made at the same moment are not
    // equal until their satellites are copied over.
    EXPECT_NE(MissionDraft(kDraftNow).satellites.first().id, d.satellites.first().id);
}

TEST(MissionDraft, NewDraftSavesEmptyMission)
{
    Mission expected;
    // The icon is the one member a new draft writes. The kind "orbit" is the default and is left
    // unset.
    expected.icon = QStringLiteral("newspaper");
    EXPECT_EQ(MissionDraft(kDraftNow).mission(), expected);
}

TEST(MissionDraft, ANewMissionsRepeatAgreesWithItsKind)
{
    // A routine "runs on a repeat": the form's new mission starts with one, every day at 08:00.
    const MissionDraft d = MissionDraft::newMission(kDraftNow);
    EXPECT_EQ(d.kind, "orbit");
    // The preset schedule must not count as something the user typed.
    EXPECT_FALSE(d.hasUserText());
    const Mission m = d.mission();
    ASSERT_TRUE(m.schedule.has_value());
    EXPECT_EQ(m.schedule->dailyAt, QStringLiteral("08:00"));
    EXPECT_FALSE(m.schedule->weekdays.has_value());
    EXPECT_FALSE(m.schedule->everyHours.has_value());
    // Every other field is the plain new draft's.
    MissionDraft plain(kDraftNow);
    // Copying these two leaves the remaining fields to the comparison below, which then fails if a
    // new mission differs anywhere else. The satellites are copied for their ids.
    plain.satellites = d.satellites;
    plain.schedule = d.schedule;
    EXPECT_EQ(d, plain);
}

TEST(MissionDraft, AgentWithoutMissionGivesDefaults)
{
    const MissionDraft d(agentWith(std::nullopt), kDraftNow);
    MissionDraft fresh(kDraftNow);
    fresh.satellites = d.satellites; // ids differ by design
    EXPECT_EQ(d, fresh);
    EXPECT_FALSE(d.name);
}

TEST(MissionDraft, SourcesFromCommaTexts)
{
    MissionDraft::Satellite s;
    s.reddit = QStringLiteral("r/ClaudeAI ,  LocalLLaMA,");
    s.web = QStringLiteral("https://example.com/r/news, ,rust news");
    s.hn = QStringLiteral(" agents");
    s.track = QStringLiteral("eb 1234 56789cn,,\t9400 1112\n");
    s.mine = true;
    const Mission::Sources src = s.sources();
    EXPECT_EQ(src.reddit, QStringList({"ClaudeAI", "LocalLLaMA"}));
    EXPECT_EQ(src.web, QStringList({"https://example.com/r/news", "rust news"})); // only reddit loses "r/"
    EXPECT_EQ(src.hn, QString(" agents"));                                        // as typed
    // Spaces inside a tracking number go and its letters become capitals: "eb 1234 56789cn" gives
    // EB123456789CN. The empty piece between the two commas is dropped.
    EXPECT_EQ(src.track, QStringList({"EB123456789CN", "94001112"}));
    EXPECT_EQ(src.mine, true);

    MissionDraft::Satellite empty;
    empty.hn = QStringLiteral("   ");
    empty.track = QStringLiteral(" , ");
    // The search text is stored as typed when it holds something, but one made only of spaces
    // counts as none. A false flag and an empty list are left unset as well.
    EXPECT_EQ(empty.sources(), none()); // no hn, no mine, no track
}

TEST(MissionDraft, LoneNamedSatelliteBecomesTheMission)
{
    MissionDraft d(kDraftNow);
    d.satellites.first().name = QStringLiteral("scout");
    d.satellites.first().reddit = QStringLiteral("r/ClaudeAI,  LocalLLaMA ,");
    d.satellites.first().model = QStringLiteral("opus");
    // With one agent the mission runs on that agent's model, so the lead's is not written
    // anywhere.
    d.leadModel = QStringLiteral("ignored");
    const Mission m = d.mission();
    EXPECT_EQ(m.sources.reddit, QStringList({"ClaudeAI", "LocalLLaMA"}));
    // No team is stored for one agent, and the name "scout" is lost with it. That is why the name
    // is empty when the mission is read back below.
    EXPECT_FALSE(m.satellites);
    EXPECT_EQ(m.model, QString("opus"));

    const MissionDraft back(agentWith(m), kDraftNow);
    ASSERT_EQ(back.satellites.size(), 1);
    EXPECT_EQ(back.satellites.first().name, "");
    EXPECT_EQ(back.satellites.first().reddit, "ClaudeAI, LocalLLaMA");
    EXPECT_EQ(back.satellites.first().model, "opus");
    // The mission's model goes back to the lone agent and not to the lead, the reverse of what
    // saving did.
    EXPECT_EQ(back.leadModel, "");
}

TEST(MissionDraft, TeamNamesAndLeadModel)
{
    MissionDraft d(kDraftNow);
    d.satellites = {MissionDraft::Satellite(), MissionDraft::Satellite(), MissionDraft::Satellite()};
    d.satellites[1].name = QStringLiteral("  \t");
    d.satellites[2].name = QStringLiteral(" web ");
    d.satellites[2].effort = QStringLiteral("high");
    d.leadModel = QStringLiteral(" opus ");
    d.leadEffort = QStringLiteral("  ");
    const Mission m = d.mission();
    ASSERT_TRUE(m.satellites);
    ASSERT_EQ(m.satellites->size(), 3);
    // An empty name is replaced by the agent's place in the list, counted from 1. Spaces and tabs
    // count as empty, so the second one becomes "agent 2".
    EXPECT_EQ(m.satellites->at(0).name, "agent 1");
    EXPECT_EQ(m.satellites->at(1).name, "agent 2");
    EXPECT_EQ(m.satellites->at(2).name, "web");
    EXPECT_EQ(m.satellites->at(2).effort, QString("high"));
    EXPECT_FALSE(m.satellites->at(0).model);
    // In a team the sources belong to the agents, and the mission's own stay empty.
    EXPECT_EQ(m.sources, none());
    EXPECT_EQ(m.model, QString("opus"));
    EXPECT_FALSE(m.effort);

    // A draft with no agents at all still saves: no team, no sources, and the lead's model is used
    // because there is no agent to take it from.
    d.satellites.clear();
    const Mission empty = d.mission();
    EXPECT_FALSE(empty.satellites);
    EXPECT_EQ(empty.sources, none());
    EXPECT_EQ(empty.model, QString("opus"));
}

TEST(MissionDraft, BlankSubstitution)
{
    MissionDraft d(kDraftNow);
    d.kind = QStringLiteral("watch");
    // The second blank has no value yet. It is still known, so its placeholder is replaced by
    // nothing, while {unknown} matches no blank and stays in the text.
    d.blanks = {{"tracking", "USPS tracking number", "EB…", "  eb1234 5678 9cn "}, {"gone", "Gone", "", ""}};
    d.title = QStringLiteral("Package {tracking} {unknown}{gone}");
    d.brief = QStringLiteral("\n Number {tracking}.\n");
    d.until = QStringLiteral(" {gone}delivered ");
    d.satellites.first().track = QStringLiteral("{tracking}");
    d.satellites.first().web = QStringLiteral("{tracking} status");
    const Mission m = d.mission();
    EXPECT_EQ(m.title, "Package eb1234 5678 9cn {unknown}");
    EXPECT_EQ(m.brief, "Number eb1234 5678 9cn.");
    ASSERT_TRUE(m.watch);
    EXPECT_EQ(m.watch->until, "delivered");
    // The value is put in first and the tracking number is tidied after that, so the spaces inside
    // it go here but stay in the title and the web search.
    EXPECT_EQ(m.sources.track, QStringList{"EB123456789CN"});
    EXPECT_EQ(m.sources.web, QStringList{"eb1234 5678 9cn status"});
    EXPECT_TRUE(d.missingBlanks());
    d.blanks[1].value = QStringLiteral("x");
    // One empty blank is enough to count as missing; here both are filled. A value of spaces and
    // tabs counts as empty, as the next step shows.
    EXPECT_FALSE(d.missingBlanks());
    d.blanks[1].value = QStringLiteral(" \t ");
    EXPECT_TRUE(d.missingBlanks());
    EXPECT_FALSE(MissionDraft(kDraftNow).missingBlanks());
}

TEST(MissionDraft, IconKindWatchTagsAndPlugins)
{
    struct IconCase {
        QString kind;
        QString role;
        QString icon;
        std::optional<QString> storedKind;
        bool watch;
    };
    // A role outranks the kind when the icon is picked. A kind the draft does not know keeps its
    // word in storage but gets the default icon.
    const IconCase cases[] = {
        {"orbit", "", "newspaper", std::nullopt, false},
        {"watch", "", "eye", QString("watch"), true},
        {"task", "", "checkmark.circle", QString("task"), false},
        {"heartbeat", "", "heart.text.square", QString("heartbeat"), false},
        {"odd", "", "newspaper", QString("odd"), false},
        {"watch", " CMO ", "person.crop.square", QString("watch"), true},
    };
    for (const IconCase& c : cases) {
        MissionDraft d(kDraftNow);
        d.kind = c.kind;
        d.role = c.role;
        // Set for every kind, to show that only a watch stores it.
        d.until = QStringLiteral("until");
        const Mission m = d.mission();
        EXPECT_EQ(m.icon, c.icon) << c.kind.toStdString();
        EXPECT_EQ(m.kind, c.storedKind) << c.kind.toStdString();
        EXPECT_EQ(m.watch.has_value(), c.watch) << c.kind.toStdString();
    }

    MissionDraft w(kDraftNow);
    w.kind = QStringLiteral("watch");
    EXPECT_EQ(w.mission().watch, Mission::Watch{QString()}); // kept even when empty

    MissionDraft d(kDraftNow);
    d.tags = QStringLiteral(" news ,, ai ,");
    d.plugins = {QStringLiteral("sales"), QStringLiteral("crm")};
    d.role = QStringLiteral(" CMO ");
    d.circle = QStringLiteral("  ");
    d.objective = QStringLiteral(" grow ");
    const Mission m = d.mission();
    EXPECT_EQ(m.tags, QStringList({"news", "ai"}));
    // The plugins are held in a set, which has no order, so they are sorted when written;
    // otherwise the stored list could change between two saves.
    EXPECT_EQ(m.plugins, QStringList({"crm", "sales"}));
    EXPECT_EQ(m.role, QString("CMO"));
    // A text made only of spaces is stored as unset, not as an empty string.
    EXPECT_FALSE(m.circle);
    EXPECT_EQ(m.objective, QString("grow"));
    d.tags.clear();
    EXPECT_FALSE(d.mission().tags);
}

// Missions in the form the draft writes come back unchanged, every member set.
TEST(MissionDraft, RoundTripKeepsEveryField)
{
    Mission team;
    team.title = QStringLiteral("Market watch");
    team.brief = QStringLiteral("What moved.\nAnd why.");
    team.icon = QStringLiteral("person.crop.square");
    team.kind = QStringLiteral("watch");
    Mission::Satellite a;
    a.name = QStringLiteral("scout");
    a.sources.reddit = {"ClaudeAI", "LocalLLaMA"};
    a.sources.hn = QStringLiteral("agents");
    a.sources.web = {"https://example.com/feed"};
    a.sources.mine = true;
    a.sources.track = QStringList{"EB123456789CN"};
    a.model = QStringLiteral("sonnet");
    a.effort = QStringLiteral("high");
    Mission::Satellite b;
    b.name = QStringLiteral("web");
    b.sources.web = {"rust news"};
    team.satellites = QList<Mission::Satellite>{a, b};
    Mission::Schedule s;
    s.dailyAt = QStringLiteral("07:05");
    // The draft has a single weekday field, so a list of two days can only survive if the stored
    // schedule is kept as it was.
    s.weekdays = QList<qint64>{1, 7};
    s.startAt = 1700000000.25; // in the past: the presets would drop it
    s.endAt = 1900000000.5;
    team.schedule = s;
    team.watch = Mission::Watch{QStringLiteral("it drops")};
    team.model = QStringLiteral("opus");
    team.effort = QStringLiteral("max");
    team.tags = QStringList{"money", "daily"};
    team.role = QStringLiteral("CFO");
    team.circle = QStringLiteral("Hobbet");
    team.objective = QStringLiteral("Save");
    team.plugins = QStringList{"crm", "sales"};

    Mission solo;
    solo.title = QStringLiteral("Heartbeat");
    solo.brief = QStringLiteral("Ping.");
    solo.icon = QStringLiteral("heart.text.square");
    solo.kind = QStringLiteral("heartbeat");
    solo.sources.hn = QStringLiteral("claude");
    solo.model = QStringLiteral("haiku");
    Mission::Schedule every;
    // The schedule was not touched in the editor, so 3 has to come back as 3. The floor applies
    // when a schedule is built from the custom fields.
    every.everyMinutes = 3; // below the floor building would raise it to
    solo.schedule = every;

    Mission task;
    task.title = QStringLiteral("Research");
    task.icon = QStringLiteral("checkmark.circle");
    task.kind = QStringLiteral("task");
    Mission::Schedule once;
    // The fraction would be lost if the time were rebuilt from a date field with milliseconds.
    once.onceAt = 1800000000.123456;
    task.schedule = once;

    // Two trips per mission: through the draft alone, and then through the stored encoding too, so
    // a failure shows which of the two lost a member.
    for (const Mission& m : {team, solo, task}) {
        const MissionDraft d(agentWith(m), kDraftNow);
        EXPECT_EQ(d.name, QString("mission-x"));
        EXPECT_EQ(d.mission(), m) << m.title.toStdString();
        EXPECT_EQ(Mission::decode(d.mission().encode()), m) << m.title.toStdString();
    }

    // Equal missions could still hide wrong editor texts, so the fields the user sees are checked
    // on their own.
    const MissionDraft d(agentWith(team), kDraftNow);
    EXPECT_EQ(d.leadModel, "opus");
    EXPECT_EQ(d.leadEffort, "max");
    EXPECT_EQ(d.tags, "money, daily");
    ASSERT_EQ(d.satellites.size(), 2);
    EXPECT_EQ(d.satellites[0].reddit, "ClaudeAI, LocalLLaMA");
    EXPECT_EQ(d.satellites[0].track, "EB123456789CN");
    EXPECT_TRUE(d.satellites[0].mine);
    EXPECT_EQ(d.plugins, QSet<QString>({"crm", "sales"}));
}

} // namespace
