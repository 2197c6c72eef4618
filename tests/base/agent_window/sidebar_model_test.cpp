// The sidebar's rows without widgets: sections by filter, mission subtitles, place and team
// rows, the conversation lists and the row diff the view redraws by.
#include "base/agent_window/sidebar_model.h"
#include "window_rules_support.h"

#include <gtest/gtest.h>

using namespace windowtest;
using Kind = SidebarRow::Kind;
using Mark = SidebarRow::Mark;

namespace {

// A mission with the least a row needs. Last run, schedule, crew, paused and working keep their
// defaults, and tests set just the ones they are about.
SidebarMission mission(const QString& name, bool archived = false)
{
    SidebarMission m;
    m.name = name;
    m.title = name.toUpper();
    m.icon = "star";
    m.hasMission = true;
    m.archived = archived;
    return m;
}

// Reduces rows to their ids, such as "heading:Missions" or "mission:a", so a whole layout can be
// compared in one go, order included.
QStringList ids(const QList<SidebarRow>& rows)
{
    QStringList out;
    for (const SidebarRow& r : rows)
        out.append(r.id);
    return out;
}

// The common input: noon, two active missions, one archived mission and three talks. The two talks
// without a kind fall under the Mac channel and the third under Telegram. Only "t-old" is
// archived, so the archived filter empties Telegram but not Mac.
SidebarInput base()
{
    SidebarInput in;
    in.now = at("20260310-120000");
    in.active = {mission("a"), mission("b")};
    in.archived = {mission("z", true)};
    in.talks = {chat("t-old", {turn("20260101-000000")}), chat("t-new", {turn("20260310-110000")}),
                chat("t-tg", {turn("20260310-100000", "done", QString("telegram"))})};
    // "t-old" is the archived one.
    in.chatArchived = [](const Conversation& c) { return c.id == "t-old"; };
    return in;
}

} // namespace

TEST(SidebarModel, SectionsByStatusAndHiddenSections)
{
    struct Case {
        QString status;
        QSet<QString> hidden;
        bool missionsOn;
        QStringList rows;
    };
    // Expected in all the cases below: neither the status filter, nor the hidden sections, nor
    // switching missions off removes the team rows.
    const QStringList team{"heading:Your team", "team"};
    // The input sets no persona, so the heading shows the default name.
    const QStringList chats{"heading:Chats with Marlo", "new:New chat", "channel:Mac", "channel:Telegram"};
    // "archived" drops the "New mission" row but keeps "New chat", and Telegram disappears because
    // its one chat is not archived. An unknown status lists missions as "all" does. Hiding a
    // section takes its heading away together with its rows.
    const Case cases[] = {
        {"active",
         {},
         true,
         team + QStringList{"heading:Missions", "new:New mission", "mission:a", "mission:b"} + chats},
        {"archived",
         {},
         true,
         team
             + QStringList{"heading:Archived missions", "mission:z", "heading:Chats with Marlo", "new:New chat",
                           "channel:Mac"}},
        {"all",
         {},
         true,
         team + QStringList{"heading:Missions", "new:New mission", "mission:a", "mission:b", "mission:z"} + chats},
        {"something else",
         {},
         true,
         team + QStringList{"heading:Missions", "new:New mission", "mission:a", "mission:b", "mission:z"} + chats},
        {"active", {"missions"}, true, team + chats},
        {"active", {"missions", "chats", "reports"}, true, team},
        // The feature off: no missions; a saved filter still acts on the channel rows.
        {"archived", {}, false, team + QStringList{"heading:Chats with Marlo", "new:New chat", "channel:Mac"}},
    };
    for (const Case& c : cases) {
        SidebarInput in = base();
        in.status = c.status;
        in.hidden = c.hidden;
        in.missionsOn = c.missionsOn;
        EXPECT_EQ(ids(SidebarModel::build(in)), c.rows) << c.status.toStdString() << " " << c.hidden.size();
    }
}

TEST(SidebarModel, ChannelRowsKeepOnlyAdmittedChatsAndTagThem)
{
    struct Case {
        QString status;
        bool archived;
        bool admitted;
    };
    // An unknown status admits the same chats as "active", which differs from the mission
    // sections, where it shows active and archived ones alike.
    const Case cases[]
        = {{"all", true, true},      {"all", false, true},       {"active", true, false}, {"active", false, true},
           {"archived", true, true}, {"archived", false, false}, {"other", true, false},  {"other", false, true}};
    for (const Case& c : cases)
        EXPECT_EQ(SidebarModel::admits(c.status, c.archived), c.admitted) << c.status.toStdString() << c.archived;

    // Under "all" the archived "t-old" joins "t-new" in the Mac channel, which gives the count of
    // 2 checked at the end.
    SidebarInput in = base();
    in.status = "all";
    const QList<SidebarRow> rows = SidebarModel::build(in);
    const auto mac = std::find_if(rows.begin(), rows.end(), [](const SidebarRow& r) { return r.id == "channel:Mac"; });
    ASSERT_NE(mac, rows.end());
    EXPECT_EQ(mac->tag, HubState::Selection::channel("Mac"));
    EXPECT_EQ(mac->title, "On this Mac");
    EXPECT_EQ(mac->icon, "bubble.left.fill");
    EXPECT_EQ(mac->tone, "chat");
    // Only the end of the subtitle is compared, as the count is what matters here; the text before
    // it depends on the time.
    EXPECT_TRUE(mac->subtitle.endsWith(" · 2")) << mac->subtitle.toStdString();
}

TEST(SidebarModel, ReportsSectionFollowsBriefsAndMeetings)
{
    // build() receives briefs and meetings as lists already split, so the test fills them directly
    // and does not go through `talks`.
    const Conversation brief = chat("b", {turn("20260310-000000", "done", QString("brief"))});
    const Conversation meeting = chat("m", {turn("20260310-000000", "done", QString("board"))});
    struct Case {
        QList<Conversation> briefs, meetings;
        QStringList rooms;
        QStringList reportRows;
    };
    // With both lists empty the heading is missing too. A meeting whose room has an empty name
    // still brings the room row.
    const Case cases[] = {
        {{}, {}, {}, {}},
        {{brief}, {}, {}, {"heading:Reports to you", "place:briefs"}},
        {{}, {meeting}, {"team"}, {"heading:Reports to you", "place:room"}},
        {{brief}, {meeting}, {""}, {"heading:Reports to you", "place:briefs", "place:room"}},
    };
    for (const Case& c : cases) {
        SidebarInput in = base();
        in.hidden = {"missions", "chats"};
        in.briefs = c.briefs;
        in.meetings = c.meetings;
        in.rooms = c.rooms;
        // With missions and chats hidden the first two rows are the team heading and the team row;
        // mid(2) skips them and leaves the reports section.
        EXPECT_EQ(ids(SidebarModel::build(in)).mid(2), c.reportRows);
    }
}

TEST(SidebarModel, MissionSubtitleTable)
{
    const QDateTime now = at("20260310-120000");
    // Starts from a plain mission and lets the case change only the fields it is about. The copy
    // is made anew on each call, so cases cannot affect one another.
    auto m = [](auto adjust) {
        SidebarMission s = mission("x");
        adjust(s);
        return s;
    };
    struct Case {
        SidebarMission mission;
        QString subtitle;
    };
    const Case cases[] = {
        {m([](auto& s) {
             // Both flags are set to show which one wins: "archived" hides the pause.
             s.archived = true;
             s.paused = true;
         }),
         "archived"},
        {m([](auto& s) {
             // The stored reason becomes the subtitle with its first letter in lower case, and it
             // replaces the run, schedule and crew parts.
             s.paused = true;
             s.pausedReason = "Paused by you";
         }),
         "paused by you"},
        {m([](auto&) {}), "not yet run"},
        {m([](auto& s) { s.kind = "watch"; }), "not yet run"},
        {m([&](auto& s) {
             // 300 seconds read as "5 minutes ago". A watch says "checked" where other missions
             // say "pulled".
             s.kind = "watch";
             s.lastRun = now.addSecs(-300);
         }),
         "checked 5 minutes ago"},
        {m([&](auto& s) {
             // All three parts together, in their order: last run, schedule, crew. The schedule
             // loses its capital, and a crew of 2 is told as "lead + 2". A crew of 0 is still
             // told, unlike one that is not set.
             s.lastRun = now.addDays(-1);
             s.schedule = "Daily at 07:30";
             s.crew = 2;
         }),
         "pulled yesterday · daily at 07:30 · lead + 2"},
        {m([](auto& s) { s.crew = 0; }), "not yet run · lead + 0"},
        {m([](auto& s) {
             // Without a mission the schedule and crew are ignored even though they are set.
             s.hasMission = false;
             s.schedule = "Daily";
             s.crew = 1;
         }),
         "not yet run"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SidebarModel::missionSubtitle(c.mission, now), c.subtitle);
}

TEST(SidebarModel, MissionRowMarksAndWeight)
{
    struct Case {
        bool working, waiting;
        Mark mark;
        bool strong;
    };
    // The mark and the weight are decided separately. The spinner takes the place of the badge
    // while a run works, but the title is strong whenever something waits, so a working and
    // waiting mission has a spinner and a strong title.
    const Case cases[] = {{true, true, Mark::spinner, true},
                          {true, false, Mark::spinner, false},
                          {false, true, Mark::badge, true},
                          {false, false, Mark::none, false}};
    for (const Case& c : cases) {
        SidebarInput in = base();
        in.active = {mission("a")};
        in.active[0].working = c.working;
        in.active[0].waiting = c.waiting;
        const QList<SidebarRow> rows = SidebarModel::build(in);
        // Index 4 follows the team heading, the team row, the missions heading and "New mission".
        // The check stops the test if that layout changes, before the wrong row is examined.
        ASSERT_EQ(rows[4].id, "mission:a");
        EXPECT_EQ(rows[4].mark, c.mark);
        EXPECT_EQ(rows[4].strong, c.strong);
        EXPECT_EQ(rows[4].tag, HubState::Selection::mission("a"));
    }
}

TEST(SidebarModel, PlaceRowMarksAndCaption)
{
    const QDateTime now = at("20260310-120000");
    // The last argument makes the turn unseen, and that is what makes the conversation unread.
    const Conversation unread = chat("u", {turn("20260310-110000", "done", {}, false)});
    const Conversation busy = chat("w", {turn("20260310-115500", "working")});
    const Conversation read = chat("r", {turn("20260309-110000")});
    SidebarInput in = base();
    // Leaves four rows whenever there are briefs: team heading, team row, reports heading and, at
    // index 3, the briefs row.
    in.hidden = {"missions", "chats"};

    in.briefs = {busy, unread, read}; // working wins the corner; the title is bold through the unread one
    QList<SidebarRow> rows = SidebarModel::build(in);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3].mark, Mark::spinner);
    EXPECT_TRUE(rows[3].strong);
    // The time is that of the newest conversation, 11:55 seen from 12:00, and the 3 counts all the
    // briefs.
    EXPECT_EQ(rows[3].subtitle, "latest 5 minutes ago · 3");

    in.briefs = {read};
    rows = SidebarModel::build(in);
    EXPECT_EQ(rows[3].mark, Mark::none);
    EXPECT_FALSE(rows[3].strong);

    // Without a time to tell, the caption is only the count part. A conversation without turns
    // still counts as one.
    EXPECT_EQ(SidebarModel::placeCaption({}, now), " · 0");
    EXPECT_EQ(SidebarModel::placeCaption({chat("e", {})}, now), " · 1");
}

TEST(SidebarModel, TeamRowCaptionAndLook)
{
    EXPECT_EQ(SidebarModel::teamCaption(0), "Your team. Add a mission and it joins");
    EXPECT_EQ(SidebarModel::teamCaption(1), "Your team · 1 mission");
    EXPECT_EQ(SidebarModel::teamCaption(2), "Your team · 2 missions");
    // A stored look outside the range is held to the nearest end: -1 gives 0 and 7 gives 3, so a
    // damaged or foreign setting still picks one of the four looks.
    const std::pair<qint64, int> looks[] = {{-1, 0}, {0, 0}, {2, 2}, {3, 3}, {7, 3}};
    for (const auto& [stored, index] : looks)
        EXPECT_EQ(SidebarModel::lookIndex(stored), index) << stored;
    EXPECT_EQ(SidebarModel::lookOf(7).first, "moon.stars.fill");

    SidebarInput in = base();
    in.persona = "Ada";
    in.look = 1;
    const QList<SidebarRow> rows = SidebarModel::build(in);
    EXPECT_EQ(rows[1].title, "Ada · chief of staff");
    // Counts the two active missions; the archived one in the input is left out.
    EXPECT_EQ(rows[1].subtitle, "Your team · 2 missions");
    EXPECT_EQ(rows[1].icon, "leaf.fill");
    EXPECT_EQ(rows[1].tag, HubState::Selection::fleet());
    EXPECT_EQ(HubLists::channelTitle("Talk", "Ada"), QString("Talk to Ada"));
    EXPECT_EQ(rows.last().id, "channel:Telegram");
}

TEST(SidebarModel, FilterMenuInForce)
{
    // The filter is in force when the status is not "active" or when a section is hidden; either
    // one is enough.
    EXPECT_FALSE(SidebarModel::filtering("active", {}));
    EXPECT_TRUE(SidebarModel::filtering("all", {}));
    EXPECT_TRUE(SidebarModel::filtering("active", {"chats"}));
}

TEST(HubLists, SplitsByFirstTurnKindAndDeduplicatesRooms)
{
    // "m1" opens with a "board" turn and goes on with one that has no kind. It still counts as a
    // meeting, because the first turn decides. A phone conversation and one without turns are
    // talks.
    const QList<Conversation> chats = {
        chat("m1", {turn("20260310-100000", "done", QString("board")), turn("20260310-100500")}),
        chat("t1", {turn("20260310-090000")}),
        chat("b1", {turn("20260310-080000", "done", QString("brief"))}),
        chat("m2", {turn("20260310-070000", "done", QString("board"))}),
        chat("m3", {turn("20260310-060000", "done", QString("board"))}),
        chat("m4", {turn("20260310-050000", "done", QString("board"))}),
        chat("p1", {turn("20260310-040000", "done", QString("phone"))}),
        chat("e", {}),
    };
    auto idsOf = [](const QList<Conversation>& l) {
        QStringList out;
        for (const auto& c : l)
            out.append(c.id);
        return out;
    };
    EXPECT_EQ(idsOf(HubLists::talks(chats)), (QStringList{"t1", "p1", "e"}));
    EXPECT_EQ(idsOf(HubLists::briefs(chats)), QStringList{"b1"});
    EXPECT_EQ(idsOf(HubLists::meetings(chats)), (QStringList{"m1", "m2", "m3", "m4"}));

    // The keys are the folders that turn() gives the first turn of each meeting. The contents are
    // trimmed before comparing, so "design\n" of "m1" and "design" of "m3" make one room, and
    // rooms keep the order in which they are first met.
    const QMap<QString, QString> circles = {{"/nowhere/runs/20260310-100000", "design\n"},
                                            {"/nowhere/runs/20260310-070000", "  ops"},
                                            {"/nowhere/runs/20260310-060000", "design"}};
    // m4 has no readable circle file: the empty name, once.
    EXPECT_EQ(HubLists::rooms(chats, [&](const QString& dir) { return circles.value(dir); }),
              (QStringList{"design", "ops", ""}));
}

TEST(SidebarModel, DiffTouchesOnlyChangedRows)
{
    SidebarInput in = base();
    const QList<SidebarRow> before = SidebarModel::build(in);

    SidebarModel::Diff d = SidebarModel::diff(before, before);
    EXPECT_FALSE(d.reshaped);
    EXPECT_TRUE(d.changed.isEmpty());

    // "b" is row 5, after two team rows, the missions heading, "New mission" and "a". A change
    // inside a row reports that index without a new layout.
    in.active[1].working = true; // one mission started a run
    d = SidebarModel::diff(before, SidebarModel::build(in));
    EXPECT_FALSE(d.reshaped);
    EXPECT_EQ(d.changed, QList<int>{5});

    in.active.removeFirst(); // a mission went away: the rows are laid out again
    EXPECT_TRUE(SidebarModel::diff(before, SidebarModel::build(in)).reshaped);

    // The number of rows stays the same here, so comparing counts would not be enough: the order
    // of the ids has to be compared too.
    SidebarInput swapped = base();
    std::swap(swapped.active[0], swapped.active[1]);
    EXPECT_TRUE(SidebarModel::diff(before, SidebarModel::build(swapped)).reshaped);
}

// The rows are made again when the first relative time they tell would read otherwise, and
// not before: a window whose times are all days old sleeps until midnight.
TEST(SidebarModel, NextChangeIsTheFirstToldTimeThatMoves)
{
    SidebarInput in = base(); // turns one and two hours back: both read otherwise at 13:00
    // Two days old, so its text can next change at midnight, later than the chats' 13:00.
    in.active[0].lastRun = at("20260308-090000");
    EXPECT_EQ(SidebarModel::nextChange(in), at("20260310-130000"));
    // At noon this turn is two and a half minutes old and becomes three minutes old 30 seconds
    // later. The earliest change among all told times wins.
    in.talks.append(chat("t-now", {turn("20260310-115730")})); // "2 minutes ago" until 3
    EXPECT_EQ(SidebarModel::nextChange(in), at("20260310-120030"));

    // No chats here, and a last run counted in days, so the answer is the start of the next day in
    // local time.
    SidebarInput old;
    old.now = at("20260310-120000");
    old.active = {mission("a")};
    old.active[0].lastRun = at("20260301-120000");
    EXPECT_EQ(SidebarModel::nextChange(old), QDate(2026, 3, 11).startOfDay());
    // "Not yet run" does not depend on the clock, so there is no moment to wake for.
    old.active[0].lastRun.reset();
    EXPECT_EQ(SidebarModel::nextChange(old), std::nullopt) << "nothing told moves";
}
