// The agents window's state without a window: its initial values, what survives a restart
// through the user defaults, and the two operations other parts steer the window with.
#include "base/agent_window/hub_state.h"
#include "base/agents/agent.h"
#include "platform/defaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>

#include <memory>

using Selection = HubState::Selection;

namespace {

// A defaults file of its own; reopen() reads it afresh, as the next launch would.
struct Settings {
    // Declared before `defaults`, whose initializer calls reopen() and needs the path of this
    // directory. Members are built in declaration order, so swapping the two would read a
    // directory that does not exist yet. Destruction runs the other way, so the defaults go before
    // their folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<platform::Defaults> defaults = reopen();

    std::unique_ptr<platform::Defaults> reopen() const
    {
        // Every call opens the same file under the same domain, so a new object sees just what an
        // earlier one has written out, not what that one holds in memory.
        return std::make_unique<platform::Defaults>(QStringLiteral("com.example.hub"), dir.path() + "/defaults.json");
    }
    // The state gets a bare pointer and its setters write through it later, so a Settings must
    // outlive each state made from it. The tests declare `s` first for that reason.
    std::unique_ptr<HubState> state() { return std::make_unique<HubState>(HubState::Deps{defaults.get()}); }
};

// An agent with no mission. That absence, not the name "chat", is what sets it apart from
// missionAgent() in select() and showing().
Agent assistant() { return Agent{"chat", Agent::defaultIcon, "", "/home/agents/chat", std::nullopt}; }

// An agent that has a mission. Its name is what Selection::mission() carries, so the two texts
// must match exactly.
Agent missionAgent(const QString& name)
{
    Mission m;
    m.title = name;
    return Agent{name, Agent::defaultIcon, "", "/home/agents/" + name, m};
}

// The hidden filters are a QSet, which has no fixed order, so the stored list may come out in any
// order. Sorting makes it comparable with a literal list.
QStringList sortedTexts(const QVariant& list)
{
    QStringList out;
    for (const QVariant& v : list.toList())
        out.append(v.toString());
    out.sort();
    return out;
}

} // namespace

TEST(HubState, AFirstLaunchStartsFromTheDefaultsAndWritesNothing)
{
    Settings s;
    const auto state = s.state();
    EXPECT_FALSE(state->selection());
    EXPECT_EQ(state->message(), "");
    EXPECT_EQ(state->missionMessage(), "");
    EXPECT_FALSE(state->missionChatOpen());
    EXPECT_FALSE(state->missionNewChat());
    EXPECT_TRUE(state->toggled().isEmpty());
    EXPECT_EQ(state->goal(), "");
    EXPECT_EQ(state->galleryTab(), "Follow");
    EXPECT_FALSE(state->drafting());
    EXPECT_FALSE(state->draftError());
    EXPECT_FALSE(state->showChart());
    EXPECT_FALSE(state->chartFull());
    EXPECT_FALSE(state->inspect());
    EXPECT_FALSE(state->quickEdit());
    EXPECT_EQ(state->status(), "active");
    EXPECT_TRUE(state->hidden().isEmpty());
    EXPECT_EQ(state->tick(), 0);
    // Building the state and reading every field above must not store the initial values: an
    // untouched setting stays absent from the defaults.
    EXPECT_TRUE(s.defaults->keys().isEmpty());
}

TEST(HubState, TheChartAndTheSidebarFiltersSurviveARestartTheRestDoesNot)
{
    Settings s;
    {
        // The inner scope ends this state before the file is read again, as quitting would.
        const auto state = s.state();
        state->setShowChart(true);
        state->setStatus(QStringLiteral("archived"));
        state->setHidden({"reports", "chats"});
        // Selection, message and full chart get values other than their initial ones, so the
        // checks on the next state can tell a field that was reset from one that was never
        // changed.
        state->setSelection(Selection::mission("mission-news"));
        state->setMessage(QStringLiteral("half a question"));
        state->setChartFull(true);
    }
    // A second Defaults object is asked instead of `s.defaults`, which proves that the values
    // reached the file.
    const auto reopened = s.reopen();
    EXPECT_EQ(reopened->object("hub.chart"), QVariant(true));
    EXPECT_EQ(reopened->object("hub.status"), QVariant(QStringLiteral("archived")));
    EXPECT_EQ(sortedTexts(*reopened->object("hub.hidden")), (QStringList{"chats", "reports"}));

    // The keys checked above are the writing half. This state checks the reading half, from the
    // stored values back to the fields.
    const HubState next(HubState::Deps{reopened.get()});
    EXPECT_TRUE(next.showChart());
    EXPECT_EQ(next.status(), "archived");
    EXPECT_EQ(next.hidden(), (QSet<QString>{"reports", "chats"}));
    EXPECT_FALSE(next.selection());
    EXPECT_EQ(next.message(), "");
    EXPECT_FALSE(next.chartFull());
}

TEST(HubState, ClearingTheFiltersStoresActiveAndAnEmptyList)
{
    Settings s;
    const auto state = s.state();
    // Both filters first get a value that hides something, so the later calls have stored values
    // to overwrite.
    state->setStatus(QStringLiteral("all"));
    state->setHidden({"missions"});
    state->setStatus(QStringLiteral("active"));
    state->setHidden({});
    const auto reopened = s.reopen();
    EXPECT_EQ(reopened->object("hub.status"), QVariant(QStringLiteral("active")));
    // An empty filter is stored as a key with an empty list, not by removing the key. This is an
    // assertion because the next two lines dereference the result.
    ASSERT_TRUE(reopened->object("hub.hidden"));
    // The type is checked on its own because toList() also gives an empty list for a value that is
    // no list at all, such as an invalid variant.
    EXPECT_EQ(reopened->object("hub.hidden")->typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(reopened->object("hub.hidden")->toList().isEmpty());
}

TEST(HubState, SavedValuesOfTheWrongTypeCountAsUnset)
{
    struct Case {
        const char* name;
        QVariant chart, status, hidden;
        bool wantChart;
        QString wantStatus;
        QSet<QString> wantHidden;
    };
    // Each key is judged alone: the number 1 for the chart falls back to false while "all" beside
    // it is kept. The hidden list is taken whole or not at all, so one number in {"chats", 3}
    // leaves the set empty and does not save "chats".
    const QList<Case> cases = {
        {"wrong types", QStringLiteral("yes"), qint64(5), QStringLiteral("missions"), false, "active", {}},
        {"a chart number is not a Bool", qint64(1), QStringLiteral("all"), QVariantList{}, false, "all", {}},
        {"a list holding a number",
         true,
         QStringLiteral("archived"),
         QVariantList{QStringLiteral("chats"), qint64(3)},
         true,
         "archived",
         {}},
        // Any text is kept as it is; the sidebar decides what it shows.
        {"an unknown filter text",
         false,
         QStringLiteral("starred"),
         QVariantList{QStringLiteral("chats")},
         false,
         "starred",
         {"chats"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        // The raw values go in before the state is made, as if an earlier launch had left them.
        s.defaults->set("hub.chart", c.chart);
        s.defaults->set("hub.status", c.status);
        s.defaults->set("hub.hidden", c.hidden);
        const auto state = s.state();
        EXPECT_EQ(state->showChart(), c.wantChart);
        EXPECT_EQ(state->status(), c.wantStatus);
        EXPECT_EQ(state->hidden(), c.wantHidden);
    }
}

TEST(HubState, EveryAssignmentPublishesAndTheSavedOnesWriteEvenWhenUnchanged)
{
    Settings s;
    const auto state = s.state();
    // The spy is attached after construction, so it counts the signals of the setters below and
    // nothing else.
    QSignalSpy changed(state.get(), &HubState::changed);
    state->setShowChart(false); // the value it already has
    EXPECT_EQ(s.defaults->object("hub.chart"), QVariant(false));
    state->setStatus(QStringLiteral("active"));
    EXPECT_EQ(s.defaults->object("hub.status"), QVariant(QStringLiteral("active")));
    state->setHidden({});
    EXPECT_TRUE(s.defaults->contains("hub.hidden"));
    // Nothing was selected before, so this too assigns the value already held, and it still counts
    // as a change.
    state->setSelection(std::nullopt);
    state->setTick(state->tick() + 1);
    state->setToggled({"20260105-090000"});
    state->setDraftError(QStringLiteral("Couldn't draft that."));
    // Three saved fields and four unsaved ones were assigned, with one signal for each call: 3 + 4
    // = 7.
    EXPECT_EQ(changed.count(), 7);
    // The fields that are not saved leave the settings alone.
    EXPECT_EQ(s.defaults->keys().size(), 3);
}

TEST(HubState, SelectPointsTheWindowAtAnAgent)
{
    Settings s;
    const auto state = s.state();
    // Starting from another selection shows that select() replaces what was there.
    state->setSelection(Selection::briefs());
    state->select(missionAgent("mission-news"));
    EXPECT_EQ(state->selection(), Selection::mission("mission-news"));
    // An agent without a mission has no selection of its own: selecting it clears the current one,
    // and showing() reads that as the assistant being shown.
    state->select(assistant());
    EXPECT_FALSE(state->selection());
}

TEST(HubState, ShowingFollowsTheSelection)
{
    const Agent chat = assistant();
    const Agent news = missionAgent("mission-news");
    const Agent other = missionAgent("mission-other");
    struct Case {
        const char* name;
        std::optional<Selection> selection;
        bool chat, news, other;
    };
    // A mission agent is shown only when the selection is a mission of exactly its name, case
    // included. The assistant is shown for everything but a mission or the mission form, so
    // "Mission-News" shows none of the three, and neither does the form opened on "mission-news".
    const QList<Case> cases = {
        {"nothing selected", std::nullopt, true, false, false},
        {"a mission", Selection::mission("mission-news"), false, true, false},
        {"a mission of a name only like it", Selection::mission("Mission-News"), false, false, false},
        {"the new-mission form", Selection::editMission(), false, false, false},
        {"a mission in the form", Selection::editMission(QStringLiteral("mission-news")), false, false, false},
        {"a conversation", Selection::chat("20260105-090000"), true, false, false},
        {"a new chat", Selection::newChat(), true, false, false},
        {"the team", Selection::fleet(), true, false, false},
        {"the shelf", Selection::shelf(), true, false, false},
        {"the briefs", Selection::briefs(), true, false, false},
        {"the meeting room", Selection::room(""), true, false, false},
        {"a channel", Selection::channel("Telegram"), true, false, false},
    };
    Settings s;
    const auto state = s.state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->setSelection(c.selection);
        EXPECT_EQ(state->showing(chat), c.chat);
        EXPECT_EQ(state->showing(news), c.news);
        EXPECT_EQ(state->showing(other), c.other);
    }
}

TEST(HubState, SelectionsAreEqualByCaseAndPayload)
{
    // The entries differ in kind alone (the payload "a" under chat, mission, room and channel), in
    // payload alone (chat "a" and "b"), or in having one: editMission() without a name is not
    // editMission() with an empty name.
    const QList<Selection> distinct = {
        Selection::chat("a"),
        Selection::mission("a"),
        Selection::room("a"),
        Selection::channel("a"),
        Selection::room(""),
        Selection::editMission(),
        Selection::editMission(QString("")),
        Selection::editMission(QString("a")),
        Selection::newChat(),
        Selection::fleet(),
        Selection::shelf(),
        Selection::briefs(),
        Selection::chat("b"),
    };
    // Both indexes run over the full list, so each value is compared with itself and each pair in
    // both directions.
    for (qsizetype i = 0; i < distinct.size(); ++i)
        for (qsizetype j = 0; j < distinct.size(); ++j)
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " vs " << j;
    // Two values taken for equal would collapse here and make the set smaller than the list.
    QSet<Selection> set(distinct.begin(), distinct.end());
    EXPECT_EQ(set.size(), distinct.size());
    EXPECT_TRUE(set.contains(Selection::room("a")));
    // Equal selections must hash alike, or a lookup in a QSet could miss an entry that is there.
    EXPECT_EQ(qHash(Selection::mission("x")), qHash(Selection::mission("x")));
    EXPECT_EQ(Selection::room("Ops").text(), "Ops");
    EXPECT_EQ(Selection::editMission().payload(), std::nullopt);
}

TEST(HubState, TheWindowsStateIsOneInstanceForTheProcess)
{
    HubState& first = AgentWindows::state();
    EXPECT_EQ(&first, &AgentWindows::state());
    // What the window shows stays there while it is closed and opened again.
    first.setSelection(Selection::channel("Phone"));
    EXPECT_EQ(AgentWindows::state().selection(), Selection::channel("Phone"));
    // The instance outlives this test, so the selection is cleared for whatever runs later in the
    // same process.
    first.setSelection(std::nullopt);
}
