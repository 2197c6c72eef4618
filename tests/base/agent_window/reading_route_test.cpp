// The reading pane's routing and the window's other decisions, as tables.
#include "base/agent_window/reading_route.h"
#include "window_rules_support.h"

#include <functional>
#include <gtest/gtest.h>

using namespace windowtest;
using Selection = HubState::Selection;
using Page = ReadingPage::Kind;

namespace {

// The chats run from newest to oldest, and the kind of a chat's turn decides where it is listed:
// no kind under this Mac, "board" in the meeting room, "telegram" under its channel and "brief"
// under the briefs.
ReadingInput input()
{
    ReadingInput in;
    in.hasChatAgent = true;
    in.chats = {chat("c-new", {turn("20260310-110000")}),
                chat("c-brief", {turn("20260310-100000", "done", QString("brief"))}),
                chat("c-meet", {turn("20260310-090000", "done", QString("board"))}),
                chat("c-tg", {turn("20260310-080000", "done", QString("telegram"))}),
                chat("c-tgbrief", {turn("20260310-070000", "done", QString("brief"))})};
    in.missions = {"mission-a", "both"};
    in.archived = {"mission-old", "both"};
    in.persona = "Ada";
    return in;
}

} // namespace

TEST(ReadingRoute, EverySelectionHasItsPage)
{
    struct Case {
        const char* what;
        std::optional<Selection> selection;
        Page kind;
        std::optional<QString> chat;
        QString mission;
        QString title;
        QStringList chats;
    };
    // No selection and the fleet both open the newest chat. A chat that is gone keeps the chat
    // page but without a chat, whereas a gone mission gets a page of its own that still carries
    // its name. Archived missions open like active ones. The edit form leaves the mission field
    // empty even when a mission was chosen.
    const Case cases[] = {
        {"none", std::nullopt, Page::chat, QString("c-new"), "", "", {}},
        {"fleet", Selection::fleet(), Page::chat, QString("c-new"), "", "", {}},
        {"new chat", Selection::newChat(), Page::chat, std::nullopt, "", "", {}},
        {"known chat", Selection::chat("c-tg"), Page::chat, QString("c-tg"), "", "", {}},
        {"gone chat", Selection::chat("c-gone"), Page::chat, std::nullopt, "", "", {}},
        {"active mission", Selection::mission("mission-a"), Page::mission, std::nullopt, "mission-a", "", {}},
        {"archived mission", Selection::mission("mission-old"), Page::mission, std::nullopt, "mission-old", "", {}},
        {"gone mission", Selection::mission("mission-x"), Page::missionGone, std::nullopt, "mission-x", "", {}},
        {"new mission", Selection::editMission(), Page::missionForm, std::nullopt, "", "", {}},
        {"edit mission", Selection::editMission(QString("mission-a")), Page::missionForm, std::nullopt, "", "", {}},
        {"room", Selection::room(""), Page::reports, std::nullopt, "", "Meeting room", {"c-meet"}},
        {"room of a team", Selection::room("ops"), Page::reports, std::nullopt, "", "Meeting room", {"c-meet"}},
        {"briefs", Selection::briefs(), Page::reports, std::nullopt, "", "Briefs", {"c-brief", "c-tgbrief"}},
        {"channel", Selection::channel("Telegram"), Page::channel, std::nullopt, "", "Telegram", {"c-tg"}},
        {"mac channel", Selection::channel("Mac"), Page::channel, std::nullopt, "", "On this Mac", {"c-new"}},
        {"unknown channel", Selection::channel("Pigeon"), Page::channel, std::nullopt, "", "Pigeon", {}},
        {"shelf", Selection::shelf(), Page::shelf, std::nullopt, "", "", {}},
    };
    // The input is built anew for each row, and the row's text is printed on failure, because the
    // line number is the same for all of them.
    for (const Case& c : cases) {
        const ReadingPage p = ReadingRoute::route(c.selection, input());
        EXPECT_EQ(p.kind, c.kind) << c.what;
        EXPECT_EQ(p.chat, c.chat) << c.what;
        EXPECT_EQ(p.mission, c.mission) << c.what;
        EXPECT_EQ(p.title, c.title) << c.what;
        EXPECT_EQ(p.chats, c.chats) << c.what;
    }
}

TEST(ReadingRoute, PageDetails)
{
    const ReadingPage room = ReadingRoute::route(Selection::room("ops"), input());
    // The team is set but empty although "ops" was selected; the briefs page below leaves it
    // unset. The two states are told apart.
    EXPECT_EQ(room.team, QString(""));
    EXPECT_EQ(room.icon, "person.3.fill");
    const ReadingPage briefs = ReadingRoute::route(Selection::briefs(), input());
    EXPECT_EQ(briefs.team, std::nullopt);
    EXPECT_EQ(briefs.note, "Ada's summary of every mission's latest report, newest first.");
    // A channel that is not known falls back to this icon and keeps its own name as the title, as
    // the table above shows.
    EXPECT_EQ(ReadingRoute::route(Selection::channel("Pigeon"), input()).icon, "bubble.left.fill");
    EXPECT_EQ(ReadingRoute::route(Selection::channel("Talk"), input()).title, "Talk to Ada");

    // Without a chat agent, selections that otherwise lead to the chat page give the empty page.
    // That includes c-new, which is still in the list, so a known chat is not enough.
    ReadingInput none = input();
    none.hasChatAgent = false;
    for (const auto& s : {std::optional<Selection>(), std::optional(Selection::newChat()),
                          std::optional(Selection::chat("c-new")), std::optional(Selection::fleet())})
        EXPECT_EQ(ReadingRoute::route(s, none).kind, Page::nothing);
    // The agent is still there but has no chats, so asking for the newest one must give none and
    // must not read from an empty list.
    ReadingInput empty = input();
    empty.chats.clear();
    EXPECT_EQ(ReadingRoute::route(std::nullopt, empty).chat, std::nullopt);
}

TEST(HubRules, ToggleClosesOnlyWhenAllFourHold)
{
    // Counts through all 16 combinations, one bit per condition. With bits = 7 the first three
    // hold but showing does not, so the toggle must not close; 15 is the one value with all four
    // set.
    for (int bits = 0; bits < 16; ++bits) {
        const bool visible = bits & 1, key = bits & 2, active = bits & 4, showing = bits & 8;
        EXPECT_EQ(HubRules::toggleCloses(visible, key, active, showing), bits == 15) << bits;
    }
}

TEST(HubRules, DetailArea)
{
    // With the first argument false the second has no effect; it chooses between split and chart
    // once the first is true.
    EXPECT_EQ(HubRules::detail(false, false), HubRules::Detail::reading);
    EXPECT_EQ(HubRules::detail(false, true), HubRules::Detail::reading);
    EXPECT_EQ(HubRules::detail(true, false), HubRules::Detail::split);
    EXPECT_EQ(HubRules::detail(true, true), HubRules::Detail::chart);
}

TEST(HubRules, ListSelectionAndFreshDraft)
{
    // With nothing selected the list marks the newest chat, or the new chat entry when there is
    // none. A real selection is kept whatever the newest chat is.
    EXPECT_EQ(HubRules::listSelection(std::nullopt, QString("c1")), Selection::chat("c1"));
    EXPECT_EQ(HubRules::listSelection(std::nullopt, std::nullopt), Selection::newChat());
    EXPECT_EQ(HubRules::listSelection(Selection::shelf(), QString("c1")), Selection::shelf());

    const MissionDraft untouched = MissionDraft::newMission();
    // The arguments are the old selection, the new one, the draft and the goal text. Arriving at
    // the new mission form from elsewhere starts afresh, and the form of a saved mission counts as
    // elsewhere. Staying on the form, or going to the form of a saved mission, does not.
    EXPECT_TRUE(HubRules::freshDraft(std::nullopt, Selection::editMission(), untouched, {}));
    EXPECT_TRUE(HubRules::freshDraft(Selection::mission("a"), Selection::editMission(), untouched, {}));
    EXPECT_TRUE(HubRules::freshDraft(Selection::editMission(QString("a")), Selection::editMission(), untouched, {}));
    EXPECT_FALSE(HubRules::freshDraft(Selection::editMission(), Selection::editMission(), untouched, {}));
    EXPECT_FALSE(HubRules::freshDraft(std::nullopt, Selection::editMission(QString("a")), untouched, {}));

    // A half-typed new mission survives a look elsewhere; an edit of a saved one does not.
    struct Case {
        const char* what;
        std::function<void(MissionDraft&)> change;
        QString goal;
        bool fresh;
    };
    // What counts as typed is text that is not blank, a further agent, a template or a goal. A
    // changed schedule alone does not count. The last row has a title, which would keep a new
    // mission's draft, but its name marks it as a saved mission, so it is dropped.
    const Case cases[] = {
        {"a title", [](MissionDraft& d) { d.title = "My parcel"; }, {}, false},
        {"only blanks typed", [](MissionDraft& d) { d.brief = " \t"; }, {}, true},
        {"a source", [](MissionDraft& d) { d.satellites.first().web = "example.org"; }, {}, false},
        {"a second agent", [](MissionDraft& d) { d.satellites.append(MissionDraft::Satellite()); }, {}, false},
        {"a template", [](MissionDraft& d) { d.templateId = QStringLiteral("hn"); }, {}, false},
        {"only the goal", [](MissionDraft&) {}, "watch my parcel", false},
        {"a preset is no text", [](MissionDraft& d) { d.schedule = 3; }, {}, true},
        {"an edit of a saved mission",
         [](MissionDraft& d) {
             d.name = "mission-a";
             d.title = "A";
         },
         {},
         true},
    };
    for (const Case& c : cases) {
        // The row "a source" writes to satellites.first(), so a new draft must already hold one
        // agent.
        MissionDraft d = MissionDraft::newMission();
        c.change(d);
        EXPECT_EQ(HubRules::freshDraft(Selection::mission("a"), Selection::editMission(), d, c.goal), c.fresh)
            << c.what;
    }
}

TEST(HubRules, SeenOnlyWhenReallyShown)
{
    const QList<Conversation> chats = {chat("c1", {turn("20260310-110000", "done", {}, false)}),
                                       chat("c2", {turn("20260310-100000", "done", {}, false)})};
    // The global qualifier is needed inside a test: the test class inherits a member function
    // named Run from testing::Test, which would hide the type.
    const QMap<QString, QList<::Run>> runs
        = {{"mission-a", {turn("20260310-090000", "done", QString("pull"), false)}},
           {"mission-old", {turn("20260310-080000", "done", QString("pull"), false)}}};
    // The two lists differ on purpose. mission-old has a run but is not active, and mission-empty
    // is active but has no runs, so each shows one missing condition by itself.
    const QStringList active = {"mission-a", "mission-empty"};
    const QString title = HubRules::windowTitle;
    struct Case {
        const char* what;
        std::optional<Selection> selection;
        bool appActive;
        std::optional<QString> key;
        QStringList marked;
    };
    // Runs are marked when the app is active, the key window has the hub's title, and the
    // selection shows a chat or an active mission. No selection stands for the newest chat, so c1
    // is marked and c2 is not. The shelf and the briefs mark nothing, even though chats exist.
    const Case cases[] = {
        {"newest chat", std::nullopt, true, title, {"20260310-110000"}},
        {"chosen chat", Selection::chat("c2"), true, title, {"20260310-100000"}},
        {"gone chat", Selection::chat("c9"), true, title, {}},
        {"mission", Selection::mission("mission-a"), true, title, {"20260310-090000"}},
        {"archived mission", Selection::mission("mission-old"), true, title, {}},
        {"mission without runs", Selection::mission("mission-empty"), true, title, {}},
        {"another window is key", Selection::mission("mission-a"), true, QString("Settings"), {}},
        {"no key window", Selection::mission("mission-a"), true, std::nullopt, {}},
        {"app not active", Selection::mission("mission-a"), false, title, {}},
        {"shelf", Selection::shelf(), true, title, {}},
        {"briefs", Selection::briefs(), true, title, {}},
    };
    for (const Case& c : cases) {
        QStringList marked;
        for (const ::Run& r : HubRules::seenRuns(c.selection, c.appActive, c.key, chats, active, runs))
            marked.append(r.id);
        // The ids are compared as a list, so an extra run or another order fails too.
        EXPECT_EQ(marked, c.marked) << c.what;
    }
}

TEST(HubRules, ApplyEditTable)
{
    auto sat = [](const QString& name) {
        Mission::Satellite s;
        s.name = name;
        return s;
    };
    auto names = [](const QList<Mission::Satellite>& l) {
        QStringList out;
        for (const auto& s : l)
            out.append(s.name);
        return out;
    };
    // Index and member together choose the operation: both set replaces, the index alone removes,
    // the member alone appends, and neither leaves the list as it is.
    struct Case {
        const char* what;
        QStringList before;
        // Signed and optional, so that -1 is a wrong index and not another way to say that there
        // is none.
        std::optional<qsizetype> index;
        std::optional<QString> sat;
        QStringList after;
        bool changed;
    };
    // Valid indexes run from 0 to size - 1: with two members, index 2 is the first one past the
    // end and changes nothing. The last member cannot be removed. When a second member joins one
    // with a blank name, the first is named "agent" so that the two can be told apart.
    const Case cases[] = {
        {"replace", {"a", "b"}, 1, QString("c"), {"a", "c"}, true},
        {"remove", {"a", "b"}, 0, std::nullopt, {"b"}, true},
        {"remove the only one", {"a"}, 0, std::nullopt, {"a"}, false},
        {"add to a blank single", {"  "}, std::nullopt, QString("b"), {"agent", "b"}, true},
        {"add to a named single", {"a"}, std::nullopt, QString("b"), {"a", "b"}, true},
        {"add to none", {}, std::nullopt, QString("b"), {"b"}, true},
        {"nothing", {"a"}, std::nullopt, std::nullopt, {"a"}, false},
        {"stale index replace", {"a"}, 3, QString("c"), {"a"}, false},
        {"stale index remove", {"a", "b"}, 2, std::nullopt, {"a", "b"}, false},
        {"negative index", {"a", "b"}, -1, QString("c"), {"a", "b"}, false},
    };
    for (const Case& c : cases) {
        QList<Mission::Satellite> list;
        for (const QString& n : c.before)
            list.append(sat(n));
        // The list is changed in place and the result tells whether it was. Both are checked,
        // since a refused edit must leave the names alone and also report false.
        const bool changed = HubRules::applyEdit(list, c.index, c.sat ? std::optional(sat(*c.sat)) : std::nullopt);
        EXPECT_EQ(names(list), c.after) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
    }
    EXPECT_TRUE(HubRules::commitKeepsState);
}
