// The mission page's run list over run folders read by a real store: a team mission with a
// finished batch and one under way, the live card updating on its timeline and on store
// refreshes without new widgets, a batch turning into its report card, the cards' open state,
// rating and reply, the solo and empty lists, and the whole agents window with a screenshot
// (ZEPHLE_LOOK_SHOTS keeps it).
#include "gui/agent_window/run_list_view.h"
#include "base/agent_window/hub_state.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_test_support.h"
#include "gui/agent_window/hub_window.h"
#include "gui/agent_window/in_flight_view.h"
#include "gui/agent_window/reading_pane.h"
#include "gui/agent_window/report_view.h"
#include "platform/defaults.h"
#include "support/shots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using agenttest::Files;

namespace {

// Two satellites, so a batch of this mission is complete with two member runs plus one run that
// has no "satellite" file, which the cards treat as the lead's.
const QByteArray teamMission
    = R"({"title": "Launch Watch", "kind": "orbit", "satellites": [{"name": "scout"}, {"name": "critic"}]})";

// Builds the content of an events.jsonl: one compact JSON object per query, each ended by a
// newline so that the file reads line by line. A query becomes one WebSearch step, which a card
// shows as "Searched: " and the query. The query doubles as the step's id, so two equal queries in
// one list would share an id.
QByteArray searches(const QStringList& queries)
{
    QByteArray out;
    for (const QString& q : queries) {
        const QJsonArray content{
            QJsonObject{{"type", "tool_use"}, {"id", q}, {"name", "WebSearch"}, {"input", QJsonObject{{"query", q}}}}};
        out += QJsonDocument(QJsonObject{{"type", "assistant"}, {"message", QJsonObject{{"content", content}}}})
                   .toJson(QJsonDocument::Compact)
               + '\n';
    }
    return out;
}

// All tokens go into input_tokens, so the total a card shows is the number passed in: 1200 appears
// as "1.2k tokens" and 15000 as "15k tokens".
QByteArray meta(double cost, qint64 tokens)
{
    return R"({"total_cost_usd": )" + QByteArray::number(cost) + R"(, "usage": {"input_tokens": )"
           + QByteArray::number(tokens) + "}}";
}

// The order of the fields matters, because members are initialised in the order they are declared.
// The initialiser of context fills store and agentEngine through store_() and engine_(), so both
// pointers, and rig, settings, defaults and state, must stand before it. The lambdas in context
// hold this, so a ListRig has to stay where it was made.
struct ListRig {
    agenttest::Rig rig;
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentEngine> agentEngine;
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.runlist"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    // A fixed clock, 65 seconds after the start that the id 20260103-115900 names. The context
    // reads this field anew on each call, so a test moves time by assigning to it.
    QDateTime now{QDate(2026, 1, 3), QTime(12, 0, 5)};
    // Braces evaluate their items from left to right, so store_() has made the store before
    // engine_() dereferences it. Plain constructor parentheses would not promise that order.
    PageContext context{*store_(), *engine_(), state, [] { return QStringLiteral("Pim"); }, [this] { return now; }};

    // The store is made first so the context can point at it; runs written later come in
    // with refresh().
    AgentEngine* engine_()
    {
        agentEngine = std::make_unique<AgentEngine>(*store);
        return agentEngine.get();
    }
    AgentStore* store_()
    {
        // The copied fixture also brings mission-news with its run 20260101-073000, which the solo
        // and long history tests count on.
        agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
        rig.agent("mission-team", "# Team\n", {{"mission.json", teamMission}});
        // The finished batch of yesterday: both members done, the lead's report written.
        run("20260102-080000", {{"batch", "b1"},
                                {"satellite", "scout"},
                                {"status", "done"},
                                {"events.jsonl", searches({"rocket news"})},
                                {"meta.json", meta(0.05, 3100)}});
        run("20260102-080010",
            {{"batch", "b1"}, {"satellite", "critic"}, {"status", "done"}, {"meta.json", meta(0.02, 900)}});
        // No "satellite" here, which makes this the batch's lead run. The finished card takes its
        // id from it and lists the other two as members.
        run("20260102-081000", {{"batch", "b1"},
                                {"status", "done"},
                                {"result.md", "# Launches\n\nTwo launches.\n"},
                                {"meta.json", meta(0.1, 8000)}});
        // Today's batch under way: the scout is searching, the critic has not started.
        run("20260103-115900", {{"batch", "b2"},
                                {"satellite", "scout"},
                                {"status", "working"},
                                {"events.jsonl", searches({"launch schedule"})},
                                {"model", "sonnet"}});
        store = rig.make();
        return store.get();
    }
    // Takes files by value so the defaults can be added without touching the caller's map.
    // input.md is set in all cases, while "kind" is filled in just when the caller gave none. The
    // folder is written to disk alone: a list sees it after store->refresh() and a fresh agent().
    void run(const QString& id, Files files, const QString& agent = "mission-team")
    {
        files.insert("input.md", "go\n");
        if (!files.contains("kind"))
            files.insert("kind", "pull\n");
        rig.run(agent, id, files);
    }
    // Looks the agent up again on each call, so call it after a store refresh to get the new runs.
    // An unknown name gives a default Agent, which shows up as failed expectations and not as a
    // crash.
    Agent agent(const QString& name = "mission-team") const { return store->agentNamed(name).value_or(Agent{}); }
};

// The cast gives null when the entry is of the other kind, so live() and card() also tell which
// kind of card a batch has at the moment.
InFlightView* live(RunListView& list, const QString& id) { return qobject_cast<InFlightView*>(list.entry(id)); }
ReportView* card(RunListView& list, const QString& id) { return qobject_cast<ReportView*>(list.entry(id)); }

TEST(RunListView, ShowsTheBatchUnderWayAsLiveProgressAboveTheFinishedReport)
{
    ListRig r;
    RunListView list(r.agent(), r.context);
    EXPECT_EQ(list.order(), (QStringList{"b2", "b1"}));
    // isVisibleTo asks whether the widget would show if the list did. The list is never shown in
    // this test, so isVisible() would be false for all of its children.
    EXPECT_FALSE(list.emptyState()->isVisibleTo(&list));

    InFlightView* now = live(list, "b2");
    ASSERT_NE(now, nullptr);
    // The team comes from mission.json in its written order and includes the critic, who has no
    // run in this batch yet.
    EXPECT_EQ(now->input().team, (QStringList{"scout", "critic"}));
    EXPECT_EQ(now->leadStatus()->text(), "waiting for scout, critic \u00B7 0 of 2 done");
    EXPECT_TRUE(now->leadSpinner()->isVisibleTo(now));
    ASSERT_EQ(now->rows().size(), 2);
    const InFlightView::MemberRow* scout = now->rows()[0];
    const InFlightView::MemberRow* critic = now->rows()[1];
    EXPECT_EQ(scout->status()->text(), "Searched: launch schedule");
    // From 11:59:00, taken from the run's id, to the rig's clock at 12:00:05 is 65 seconds, so
    // 1:05.
    EXPECT_EQ(scout->elapsed()->text(), "1:05");
    EXPECT_TRUE(scout->spinner()->isVisibleTo(now));
    EXPECT_FALSE(scout->mark()->isVisibleTo(now));
    EXPECT_EQ(critic->status()->text(), "starting\u2026");
    EXPECT_FALSE(critic->elapsed()->isVisibleTo(now));
    EXPECT_FALSE(critic->spinner()->isVisibleTo(now));

    ReportView* done = card(list, "b1");
    ASSERT_NE(done, nullptr);
    const ReportView::Fields& f = done->fields();
    EXPECT_EQ(f.run.id, "20260102-081000");
    // Members are listed newest first, and the lead's own run is not among them.
    EXPECT_EQ(agenttest::ids(f.members), (QStringList{"20260102-080010", "20260102-080000"}));
    EXPECT_EQ(f.author, "Lead");
    EXPECT_EQ(f.mission, "Launch Watch");
    EXPECT_FALSE(f.open); // entry 0 is the live card, so the first report starts closed
    // The next line calls the function, so an empty one has to stop the test here.
    ASSERT_TRUE(f.memberColor);
    EXPECT_NE(f.memberColor("scout"), f.memberColor("critic"));
}

// Follows batch b2 through its whole life: a member step, a second member finishing, the lead
// writing, the report done. Pointers to the card, its rows and labels are taken at the start and
// compared after each change, so a list that rebuilt the card while it is live would fail here
// even with the right texts.
TEST(RunListView, TheLiveCardKeepsItsWidgetsAcrossTicksAndRefreshes)
{
    ListRig r;
    RunListView list(r.agent(), r.context);
    InFlightView* now = live(list, "b2");
    ASSERT_NE(now, nullptr);
    ASSERT_NE(now->timer(), nullptr);
    EXPECT_TRUE(now->timer()->isActive());
    // The interval is in milliseconds. The test calls tick() itself below and does not wait for
    // the timer.
    EXPECT_EQ(now->timer()->interval(), 1000);
    InFlightView::MemberRow* scout = now->rows()[0];
    InFlightView::MemberRow* critic = now->rows()[1];
    QLabel* elapsed = scout->elapsed();
    QLabel* status = scout->status();
    QLabel* lead = now->leadStatus();
    ReportView* older = card(list, "b1");

    // A tick of the timeline: the clock moved and the scout wrote a step.
    r.now = r.now.addSecs(62);
    agenttest::write(r.rig.runDir("mission-team", "20260103-115900") + "/events.jsonl",
                     searches({"launch schedule", "pad weather"}));
    // The store is not refreshed before this, so the tick alone has to pick up the new step from
    // the run's folder.
    now->tick();
    EXPECT_EQ(elapsed->text(), "2:07");
    EXPECT_EQ(status->text(), "Searched: pad weather");
    EXPECT_EQ(now->rows()[0], scout);
    EXPECT_EQ(scout->elapsed(), elapsed);

    // A store refresh with the critic's run: same card, same rows, new texts.
    r.run("20260103-120000",
          {{"batch", "b2"}, {"satellite", "critic"}, {"status", "done"}, {"meta.json", meta(0.03, 1200)}});
    // The order counts: the store rereads the folders, agent() then fetches the updated runs, and
    // the list gets them last. Without the store refresh the list would be handed the old runs
    // again.
    r.store->refresh();
    list.refresh(r.agent());
    EXPECT_EQ(live(list, "b2"), now);
    EXPECT_EQ(card(list, "b1"), older);
    EXPECT_EQ(now->rows()[1], critic);
    EXPECT_EQ(now->leadStatus(), lead);
    EXPECT_EQ(lead->text(), "waiting for scout \u00B7 1 of 2 done");
    // This run has no events.jsonl, hence 0 steps, and its 1200 tokens are shortened to 1.2k.
    EXPECT_EQ(critic->status()->text(), "done \u00B7 0 steps \u00B7 1.2k tokens");
    EXPECT_TRUE(critic->mark()->isVisibleTo(now));

    // The lead starts writing: still live, its line says so.
    r.run("20260103-120100", {{"batch", "b2"}, {"status", "working"}});
    // The run just written has no satellite, so it is the lead's. While its status is "working"
    // the batch stays a live card, although the scout's run has not finished either.
    r.store->refresh();
    list.refresh(r.agent());
    EXPECT_EQ(live(list, "b2"), now);
    EXPECT_EQ(lead->text(), "writing the report");

    // The report is done: the batch becomes its report card, now the open newest; the older
    // card is untouched.
    agenttest::write(r.rig.runDir("mission-team", "20260103-120100") + "/status", "done\n");
    agenttest::write(r.rig.runDir("mission-team", "20260103-120100") + "/result.md", "# Today\n\nOne launch.\n");
    r.store->refresh();
    list.refresh(r.agent());
    // The entry keeps its key b2 but changes its widget type, so the first cast now gives null and
    // card() finds the new one.
    EXPECT_EQ(live(list, "b2"), nullptr);
    ReportView* fresh = card(list, "b2");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->fields().run.id, "20260103-120100");
    // With the live card gone, entry 0 is a report, and the newest report starts open.
    EXPECT_TRUE(fresh->fields().open);
    EXPECT_EQ(agenttest::ids(fresh->fields().members), (QStringList{"20260103-120000", "20260103-115900"}));
    EXPECT_EQ(card(list, "b1"), older);
    EXPECT_EQ(list.order(), (QStringList{"b2", "b1"}));
}

TEST(RunListView, MemberRowsOpenToTheirStepsAndModel)
{
    ListRig r;
    RunListView list(r.agent(), r.context);
    list.resize(600, 400);
    // The list is shown here because the checks below use isVisible(), which stays false inside a
    // hidden window.
    list.show();
    InFlightView* now = live(list, "b2");
    ASSERT_NE(now, nullptr);
    InFlightView::MemberRow* scout = now->rows()[0];
    InFlightView::MemberRow* critic = now->rows()[1];
    EXPECT_FALSE(scout->details()->isVisible());
    QTest::mouseClick(scout->disclosure(), Qt::LeftButton);
    EXPECT_TRUE(scout->details()->isVisible());
    // One line for the single search and a last one for the model.
    ASSERT_EQ(scout->detailTexts().size(), 2);
    EXPECT_EQ(scout->detailTexts()[0], "Searched: launch schedule");
    EXPECT_TRUE(scout->detailTexts()[1].startsWith("on ")) << scout->detailTexts()[1].toStdString();
    EXPECT_NE(scout->detailTexts()[1], "on sonnet"); // the model's label, not its id
    QTest::mouseClick(critic->disclosure(), Qt::LeftButton);
    // The critic has no run, so there is neither a step nor a model to name.
    EXPECT_EQ(critic->detailTexts(), QStringList{"No steps yet."});
    // The open state survives a tick; closing hides the steps again.
    now->tick();
    EXPECT_TRUE(scout->details()->isVisible());
    QTest::mouseClick(scout->disclosure(), Qt::LeftButton);
    EXPECT_FALSE(scout->details()->isVisible());
}

// Builds the live card directly, without a list, to put five member states side by side: working,
// done, died, stopped and not started.
TEST(InFlightView, MarksSpinnersAndLongTextsOfEachMemberState)
{
    ListRig r;
    const QString runs = r.rig.home() + "/mission-team/runs/";
    // Writes a run folder and returns a Run filled by hand with id, dir and status. The store is
    // not refreshed, so the view must read the steps, tokens and the "stopped" file from dir.
    // Entries in more replace the defaults of the same name.
    auto folder = [&](const QString& id, const QString& status, const QString& member, const Files& more = {}) {
        Files files{{"batch", "b9"}, {"satellite", member.toUtf8()}, {"status", status.toUtf8()}};
        files.insert(more);
        r.run(id, files);
        ::Run run;
        run.id = id;
        run.dir = runs + id;
        run.status = status;
        return run;
    };
    const QString longQuery = "every rocket launch scheduled from every spaceport on the planet for the next month";
    // The leading :: is needed: inside a TEST body the plain name finds the Run() method of
    // gtest's Test class first.
    const QList<::Run> pulls{
        folder("20260103-115000", "working", "scout", {{"events.jsonl", searches({longQuery})}}),
        folder("20260103-114000", "done", "critic",
               {{"events.jsonl", searches({"a", "b"})}, {"meta.json", meta(0.2, 15000)}}),
        folder("20260103-113000", "died", "cook"),
        folder("20260103-112000", "died", "baker", {{"stopped", ""}}),
    };
    // "editor" is in the team but has no run among the pulls, which gives the row that is still
    // starting.
    InFlightView::Input input{pulls, std::nullopt, {"scout", "critic", "cook", "baker", "editor"}, [](const QString&) {
                                  return QColor(Qt::darkCyan);
                              }};
    InFlightView view(input, r.context);
    view.resize(520, 10);
    view.resize(520, view.sizeHint().height());
    view.show();
    // Lets the show and layout events run, so that the geometry checked below is the real one.
    QCoreApplication::processEvents();

    struct Want {
        QString status;
        bool elapsed, spinner, mark;
    };
    // In team order. Two runs have the status "died": the one with a "stopped" file reads
    // "stopped", the other "failed". A row has a spinner or a mark but not both, and the member
    // without a run has neither.
    const Want want[] = {
        {"Searched: " + longQuery, true, true, false},
        {"done · 2 steps · 15k tokens", false, false, true},
        {"failed", false, false, true},
        {"stopped", false, false, true},
        {"starting…", false, false, false},
    };
    // An assertion, since the loop below indexes five rows.
    ASSERT_EQ(view.rows().size(), 5);
    for (int i = 0; i < 5; ++i) {
        const InFlightView::MemberRow* row = view.rows()[i];
        EXPECT_EQ(row->status()->text(), want[i].status) << i;
        EXPECT_EQ(row->elapsed()->isVisible(), want[i].elapsed) << i;
        EXPECT_EQ(row->spinner()->isVisible(), want[i].spinner) << i;
        EXPECT_EQ(row->mark()->isVisible(), want[i].mark) << i;
    }
    // Done counts the members whose run is over, however it ended: critic, cook and baker make 3
    // of 5. The working scout and the absent editor are still waited for.
    EXPECT_EQ(view.leadStatus()->text(), "waiting for scout, editor · 3 of 5 done");
    // The long status fits the row: it is cut, not allowed to widen the card.
    EXPECT_LE(view.rows()[0]->status()->geometry().right(), view.rows()[0]->width());
    view.rows()[0]->setOpen(true);
    // The opened row needs more room, so the height is taken from the size hint once more before
    // the picture.
    view.resize(520, view.sizeHint().height());
    QCoreApplication::processEvents();

    EXPECT_TRUE(view.grab().toImage().save(testshots::folder(r.settings.path()) + "/live_batch_card.png"));
}

TEST(RunListView, CardsOpenRateAndReplyThroughTheStoreAndTheWindowState)
{
    ListRig r;
    RunListView list(r.agent(), r.context);
    ReportView* done = card(list, "b1");
    ASSERT_NE(done, nullptr);
    // A copy, because the card's fields are updated by the refreshes below.
    const QString reportId = done->fields().run.id;

    // The card's own header click, then its footer's and replies' buttons, as the user has them.
    done->toggleOpen();
    // The state holds the ids of reports whose open state was flipped from its default, keyed by
    // the lead run's id and not by the batch. This card starts closed, so being in the set means
    // open, and a second toggle takes it out again.
    EXPECT_EQ(r.state.toggled(), QSet<QString>{reportId});
    list.refresh(r.agent());
    EXPECT_EQ(card(list, "b1"), done);
    EXPECT_TRUE(done->fields().open);
    done->toggleOpen();
    list.refresh(r.agent());
    EXPECT_TRUE(r.state.toggled().isEmpty());
    EXPECT_FALSE(done->fields().open);
    // Leaves the card open for the button checks that follow.
    done->toggleOpen();
    QCoreApplication::processEvents();
    // Finds a button by object name, and by text too when several share the name, as the quick
    // replies may. Gives null when there is none, so each use asserts before it clicks.
    const auto button = [&](const QString& name, const QString& text = {}) -> QAbstractButton* {
        for (QAbstractButton* b : done->findChildren<QAbstractButton*>(name))
            if (text.isEmpty() || b->text() == text)
                return b;
        return nullptr;
    };

    ASSERT_TRUE(button("useful"));
    button("useful")->click();
    // The rating is kept as a small file in the report's own run folder.
    EXPECT_EQ(Run::readText(r.rig.runDir("mission-team", reportId) + "/rating"), "useful\n");

    ASSERT_TRUE(button("reply"));
    button("reply")->click();
    // Reply opens the mission chat with the start of a message and launches nothing. A quick
    // reply, further down, is sent at once and makes exactly one launcher call.
    EXPECT_TRUE(r.state.missionChatOpen());
    EXPECT_TRUE(r.state.missionMessage().startsWith("About your report of ")) << r.state.missionMessage().toStdString();
    EXPECT_TRUE(r.rig.launcher.calls.isEmpty());
    ASSERT_TRUE(button("quickReply", "Only what changed"));
    button("quickReply", "Only what changed")->click();
    ASSERT_EQ(r.rig.launcher.calls.size(), 1);
    const QStringList args = r.rig.launcher.calls[0].args;
    // Stops the test before the three arguments are indexed.
    ASSERT_GE(args.size(), 3);
    EXPECT_EQ(args[0], "run");
    EXPECT_EQ(args[1], "mission-team");
    EXPECT_TRUE(args[2].startsWith("About your report of ") && args[2].endsWith(": Only what changed"))
        << args[2].toStdString();
    // Removes the temporary files recorded with the call, so the test leaves none behind.
    for (const QString& t : r.rig.launcher.calls[0].temps)
        QFile::remove(t);
}

TEST(RunListView, SoloAndEmptyLists)
{
    ListRig r;
    // The news mission has no team: one card per run, a working one too.
    r.run("20260103-110000", {{"status", "working"}}, "mission-news");
    // Brings in the run written above; agent() would otherwise return the mission without it.
    r.store->refresh();
    RunListView solo(r.agent("mission-news"), r.context);
    // Without a team the entries are keyed by run id, not by batch, and still go newest first.
    EXPECT_EQ(solo.order(), (QStringList{"20260103-110000", "20260101-073000"}));
    // A working run of a solo mission is a report card, where a team's batch under way would be a
    // live card.
    ASSERT_NE(card(solo, "20260103-110000"), nullptr);
    EXPECT_TRUE(card(solo, "20260103-110000")->fields().open);
    EXPECT_FALSE(card(solo, "20260101-073000")->fields().open);
    EXPECT_TRUE(card(solo, "20260101-073000")->fields().members.isEmpty());
    // No members, so there is no colour function either; a caller has to test it before calling.
    EXPECT_FALSE(card(solo, "20260101-073000")->fields().memberColor);
    EXPECT_EQ(card(solo, "20260101-073000")->fields().author, "Agent");

    struct Case {
        QByteArray mission;
        QString words;
    };
    // A mission without a "kind" gets the pull wording, and "watch" swaps in checks.
    const Case cases[] = {
        {R"({"title": "Quiet"})", "No pulls yet. Press Pull now, or set a schedule."},
        {R"({"title": "Door", "kind": "watch"})", "No checks yet. Press Check now, or set a schedule."},
    };
    for (const Case& c : cases) {
        // Both passes write the same agent, so the second mission.json takes the place of the
        // first, and the refresh is needed for the new kind to be seen.
        r.rig.agent("mission-quiet", "# q\n", {{"mission.json", c.mission}});
        r.store->refresh();
        RunListView empty(r.agent("mission-quiet"), r.context);
        EXPECT_TRUE(empty.order().isEmpty());
        EXPECT_TRUE(empty.emptyState()->isVisibleTo(&empty));
        EXPECT_EQ(empty.emptyText()->text(), c.words);
    }
    // The empty state goes once a run exists.
    r.run("20260103-113000", {{"status", "done"}}, "mission-quiet");
    r.store->refresh();
    RunListView one(r.agent("mission-quiet"), r.context);
    EXPECT_FALSE(one.emptyState()->isVisibleTo(&one));
}

// The 40 runs written here and the fixture's one make 41. Counting up from 100000 keeps the time
// part at six digits, so ids run from 20251201-100000 to 20251201-100039 and all sort before the
// fixture's run of January.
TEST(RunListView, LongHistoriesBuildTheNewestCardsFirst)
{
    ListRig r;
    for (int i = 0; i < 40; ++i)
        r.run(QStringLiteral("20251201-%1").arg(100000 + i), {{"status", "done"}}, "mission-news");
    r.store->refresh();
    RunListView many(r.agent("mission-news"), r.context);
    const int first = many.built();
    // The first pass must leave some cards unbuilt, or buildMore() would have nothing to add.
    ASSERT_LT(first, 41);
    EXPECT_EQ(many.order().size(), first);
    EXPECT_EQ(many.order().first(), "20260101-073000");
    many.buildMore();
    // built() may run past the number of runs, so it is capped at the 41 that exist.
    EXPECT_EQ(many.order().size(), std::min(41, many.built()));
    EXPECT_GT(many.order().size(), first);
}

TEST(RunListView, TheAgentsWindowShowsAFinishedAndAWorkingBatch)
{
    ListRig r;
    // Chosen before the window is made, so its reading pane opens on this mission's page.
    r.state.setSelection(HubState::Selection::mission("mission-team"));
    HubWindow::Env env;
    env.missionsOn = [] { return true; };
    env.persona = [] { return QStringLiteral("Pim"); };
    env.look = [] { return qint64(0); };
    env.chatArchived = [](const Conversation&) { return false; };
    // Holds r by reference. The window is declared after r and is therefore destroyed first, so
    // the clock outlives it.
    env.now = [&r] { return r.now; };
    env.appActive = [] { return true; };
    env.keyWindowTitle = [] { return std::optional<QString>(QStringLiteral("Roziruvo")); };
    HubWindow win(*r.store, r.state, env);
    win.resize(980, 620);
    auto* frame = qobject_cast<MissionFrame*>(win.reading()->content());
    ASSERT_NE(frame, nullptr);
    RunListView* list = frame->runs();
    ASSERT_NE(list, nullptr);
    InFlightView* now = live(*list, "b2");
    ASSERT_NE(now, nullptr);
    ASSERT_NE(card(*list, "b1"), nullptr);
    // Opens the scout's row, so the screenshot also shows a member's steps.
    QTest::mouseClick(now->rows()[0]->disclosure(), Qt::LeftButton);

    // A redraw of the window keeps the live card.
    r.state.setTick(r.state.tick() + 1);
    win.refresh();
    // Asks the same frame for its list again: the frame, and not just the card, has to survive the
    // refresh.
    EXPECT_EQ(live(*frame->runs(), "b2"), now);

    testshots::save(win, r.settings.path(), QStringLiteral("agents_window_team_batches"));
}

} // namespace
