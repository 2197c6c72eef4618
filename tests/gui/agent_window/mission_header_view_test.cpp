// The mission page header as a person meets it: its lines for solo, watch, team and plain
// agents, the popovers the window state drives (information, quick edit, roster chips) and
// their dismissal, the run button against the real engine (working, then done; a stop; a launch
// that cannot start), and the agents window opened the way "--mission" opens it, as a screenshot.
#include "gui/agent_window/mission_header_view.h"
#include "base/agent_window/hub_state.h"
#include "base/agent_window/shelf_model.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_test_support.h"
#include "base/agents/engine_launcher.h"
#include "base/foundation/private_temp.h"
#include "base/shell/zephle.h"
#include "gui/agent_window/hub_window.h"
#include "gui/agent_window/mission_info_view.h"
#include "gui/agent_window/mission_parts_view.h"
#include "gui/agent_window/reading_pane.h"
#include "gui/agent_window/roster_view.h"
#include "gui/agent_window/run_control_view.h"
#include "gui/look/fuel_bar.h"
#include "gui/mission_editor/mission_form.h"
#include "gui/mission_editor/mission_quick_edit.h"
#include "gui/shell/popover.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "support/shots.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <csignal>

using agenttest::Files;

namespace {

// The page's clock is fixed here, so predicted runs come out the same on any day. A pull stamped
// 20261215-080000 counts as one hour old against it.
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0));
// An upper bound, not a delay: QTest::qWaitFor returns as soon as its condition holds, so a
// passing test spends only the time the real processes take.
constexpr int kWaitMs = 20000;

// A file that cannot be opened reads as empty, so the polls below that look for some text in a
// file take a file not written yet as "not yet" instead of failing.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A store over a data home of the test's own, the window state, and one header shown in a
// window the way the page frame refreshes it: on every publish of either.
struct HeaderRig {
    // Members are destroyed in reverse order of declaration, so the rig, whose folder the others
    // work in, goes last. The same order matters further down: settings comes before defaults,
    // which reads its path, and defaults before state, which keeps its address.
    agenttest::Rig rig;
    // Null unless useEngine() ran; open() looks at it to decide which launcher and process probe
    // the store gets.
    std::unique_ptr<EngineLauncher> engine; // the real engine launcher, when asked for
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentEngine> agentEngine;
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.header"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link and null until open() has run. It must not be
    // used once the window is reset.
    MissionHeaderView* header = nullptr;
    QString name;

    // Writes the agent's files only. A store that is already open shows them after its next
    // refresh, which is how the tests change a mission under an open header by calling this again
    // with the same name.
    void mission(const QString& agent, const QByteArray& json, const QStringList& markers = {})
    {
        Files files{{"mission.json", json}};
        // The marker "done" holds the word paused and any other marker holds digits. The tests use
        // "done" for a paused mission and "archived" for an archived one.
        for (const QString& m : markers)
            files.insert(m, m == "done" ? "paused\n" : "1700000000");
        rig.agent(agent, "# " + agent.toUtf8() + "\n", files);
    }

    // The engine of the build with the scripted fake claude playing `script`.
    void useEngine(const QByteArray& script, std::optional<QString> root = support::engineRoot())
    {
        // Call this before open(): open() picks the launcher when it builds the store's
        // dependencies, and rig.deps() is read there too, after the root has been set below.
        const QString claude = rig.dir.path() + "/tools/claude";
        QDir().mkpath(QFileInfo(claude).absolutePath());
        QFile::copy(support::fixture("/fake_claude/fake_claude"), claude);
        // Sets the owner's permissions outright, so the copied program can be executed whatever
        // permissions came along with the fixture.
        QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        agenttest::write(rig.dir.path() + "/script", script);
        const QString temp = rig.dir.path() + "/private";
        foundation::ensurePrivateFolder(temp);
        // The rig and the launcher get the same root. A test passes a folder without an engine
        // here to make the launch itself fail.
        rig.root = root;
        EngineLauncher::Deps l;
        l.root = root;
        l.environment = [this] {
            return agenttest::engineEnvironment(rig.dir.path(), rig.dir.path() + "/script", rig.dir.path() + "/home");
        };
        l.claudePath = [claude] { return std::optional<QString>(claude); };
        l.tempFolder = [temp] { return std::optional<QString>(temp); };
        l.log = [this](const QString& line) { rig.logs.append(line); };
        // The store does not exist yet at this point. The lambda reads the pointer when a run
        // ends, by which time open() has created it, so a finished run reaches the header through
        // the store's refresh.
        l.ended = [this] { store->refresh(); };
        // The launcher shares the rig's scheduler, so refreshUntil() moves time for the launcher
        // and the store together.
        l.scheduler = &rig.scheduler;
        engine = std::make_unique<EngineLauncher>(std::move(l));
    }

    // Builds the store over whatever is on disk by now, then the header in a window of its own,
    // and wires both publishers to redraw(). The agent's files have to be written first, because
    // the agent is looked up as soon as the store exists. The returned reference holds until the
    // window is replaced or destroyed.
    MissionHeaderView& open(const QString& agent)
    {
        name = agent;
        AgentStore::Deps d = rig.deps();
        if (engine) {
            d.launcher = engine.get();
            d.probe = {}; // real processes: the store's own probe
        }
        // The agent engine keeps a reference to the store, so it has to go before the store is
        // replaced.
        agentEngine.reset();
        store = std::make_unique<AgentStore>(d);
        const std::optional<Agent> a = store->agentNamed(agent);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void. With no agent found, a blank one lets the test go on and report its
        // failures.
        EXPECT_TRUE(a) << agent.toStdString() << rig.logs.join('\n').toStdString();
        window = std::make_unique<QWidget>();
        auto* v = new QVBoxLayout(window.get());
        agentEngine = std::make_unique<AgentEngine>(*store);
        // The persona given here is why the "chat" agent is titled "Pim" further down, and the
        // last lambda is what puts the page at kNow.
        const PageContext context{*store, *agentEngine, state, [] { return QStringLiteral("Pim"); },
                                  [] { return kNow; }};
        header = new MissionHeaderView(a.value_or(Agent{}), context, window.get());
        v->addWidget(header);
        // The stretch takes the spare height, so the header keeps its own height at the top of the
        // window.
        v->addStretch(1);
        window->resize(760, 320);
        window->show();
        // The header is the context object of both connections, so they end with it and a later
        // publish cannot redraw a deleted header.
        QObject::connect(store.get(), &AgentStore::changed, header, [this] { redraw(); });
        QObject::connect(&state, &HubState::changed, header, [this] { redraw(); });
        QCoreApplication::processEvents();
        return *header;
    }
    // Looks the agent up afresh, since a refresh may have replaced what the store holds. If the
    // agent is no longer there, the header keeps what it last showed.
    void redraw()
    {
        if (const auto a = store->agentNamed(name))
            header->refresh(*a);
    }
    // The store's refresh timer, ticking while the engine works, until `done` holds.
    bool refreshUntil(const std::function<bool()>& done)
    {
        // Each poll moves the rig's scheduler on by one refresh interval while the worker
        // processes run in real time, so the store looks again far more often than its timer
        // would. False means `done` did not hold within kWaitMs.
        return QTest::qWaitFor(
            [&] {
                rig.scheduler.advance(AgentStore::refreshIntervalMs(Flavor::hobbet));
                return done();
            },
            kWaitMs);
    }
    // Titles in the roster's own order, so a comparison with a list checks the order of the team
    // as well as its members.
    QStringList chipTitles() const
    {
        QStringList out;
        for (const auto& c : header->roster()->chips())
            out << c.title;
        return out;
    }
    QString shot(const QString& file)
    {
        const QString path = testshots::folder(settings.path()) + u'/' + file + ".png";
        // A resize just before the call is only laid out once the pending events are handled.
        // Without this, the narrow picture could show the wide layout.
        QCoreApplication::processEvents();
        const QImage img = window->grab().toImage();
        EXPECT_FALSE(img.isNull());
        EXPECT_TRUE(img.save(path)) << path.toStdString();
        return path;
    }

    // Takes things down from user to used: the window's header draws from the store and the agent
    // engine, the agent engine refers to the store, and the store starts runs through the
    // launcher. Doing it by hand, rather than leaving it to the members, has everything gone
    // before the leftover processes are killed and while the home folder still exists.
    ~HeaderRig()
    {
        window.reset();
        agentEngine.reset();
        store.reset();
        engine.reset();
        // A worker or fake agent of this home still running belongs to a test that failed early.
        agenttest::killProcessesOf(rig.dir.path() + "/home");
    }
};

// Texts in the order the tags are held, so the comparisons also pin that the kind comes first and
// the circle after it.
QStringList tagTexts(const MissionTagsView* tags)
{
    QStringList out;
    for (const auto& t : tags->tags())
        out << t.text;
    return out;
}

TEST(MissionHeaderView, ShowsEachKindOfMissionItsLines)
{
    struct Case {
        const char* name;
        QString agent;
        QByteArray json; // empty: an agent without a mission
        QStringList markers;
        QString title;
        QString status;
        // True in the rows whose status begins with "Active", the archived one included, and false
        // for the paused one. Archiving shows in the run button here, not in the dot.
        bool dot;
        QStringList tags;
        std::optional<QString> brief;
        std::optional<QString> until;
        // Only the team row expects the bar; a mission with a single agent goes without it.
        bool fuelBar;
        QStringList chips; // empty: no roster
        bool runEnabled;
        QString runTip;
    };
    const QString dot = QStringLiteral(" \u00B7 ");
    // The first row shows the rule for a mission that has not been pulled: kNow is 09:00, past the
    // daily 08:00, and the next run is still today's 08:00, written as a time alone because it
    // falls today. In the team row the lead's chip carries the role "CFO", followed by the
    // satellites in the order of the JSON.
    const Case cases[] = {
        {"solo routine",
         "mission-news",
         R"({"title": "Morning news", "brief": "What happened overnight", "schedule": {"dailyAt": "08:00"}})",
         {},
         "Morning news",
         "Active" + dot + "Every day at 08:00" + dot + "next run 08:00",
         true,
         {"Routine"},
         QString("What happened overnight"),
         {},
         false,
         {"agent"},
         true,
         "Run now"},
        {"paused watch with a condition",
         "mission-w",
         R"({"title": "Ship watch", "kind": "watch", "watch": {"until": "it ships"}, "circle": "Home"})",
         {"done"},
         "Ship watch",
         "Paused",
         false,
         {"Watch", "Home"},
         {},
         QString("Until: it ships"),
         false,
         {"watcher"},
         false,
         "Paused. Turn it on in its settings (click the status line) to run it"},
        {"archived team with a role",
         "mission-t",
         R"({"title": "Desk", "role": "CFO", "satellites": [{"name": "scout", "sources": {"reddit": ["x"]}}, {"name": "ranger", "sources": {}}]})",
         {"archived"},
         "Desk",
         "Active" + dot + QStringLiteral("Runs when you press \u25B6"),
         true,
         {"Routine"},
         {},
         {},
         true,
         {"CFO", "scout", "ranger"},
         false,
         "Paused. Turn it on in its settings (click the status line) to run it"},
        {"the assistant without a mission",
         "chat",
         {},
         {},
         "Pim",
         "Active" + dot + QStringLiteral("Runs when you press \u25B6"),
         true,
         {"Routine"},
         {},
         {},
         false,
         {},
         true,
         "Run now"},
        {"another agent without a mission",
         "daily helper",
         {},
         {},
         "Daily Helper",
         "Active" + dot + QStringLiteral("Runs when you press \u25B6"),
         true,
         {"Routine"},
         {},
         {},
         false,
         {},
         true,
         "Run now"},
    };
    // A new rig for each row gives it a home, settings and window state of its own, so no marker
    // or open popover carries over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderRig h;
        if (c.json.isEmpty())
            h.rig.agent(c.agent);
        else
            h.mission(c.agent, c.json, c.markers);
        MissionHeaderView& v = h.open(c.agent);
        EXPECT_EQ(v.titleText(), c.title);
        EXPECT_EQ(v.statusText(), c.status);
        EXPECT_EQ(v.dotOn(), c.dot);
        EXPECT_EQ(tagTexts(v.tags()), c.tags);
        // No row writes a run, so the same line of zeros is expected from all of them, agents
        // without a mission included.
        EXPECT_EQ(
            v.worthLine()->text(),
            QStringLiteral(
                "0 reports \u00B7 0 read \u00B7 0 useful, 0 not \u00B7 fuel 0 tokens \u00B7 no useful report yet"));
        // isVisibleTo() asks whether the line would show if the header did. The answer depends on
        // the header's choice alone, not on whether the test window is really on screen.
        EXPECT_EQ(v.briefLine()->isVisibleTo(&v), c.brief.has_value());
        if (c.brief) {
            EXPECT_EQ(v.briefLine()->text(), *c.brief);
        }
        EXPECT_EQ(v.untilLine()->isVisibleTo(&v), c.until.has_value());
        if (c.until) {
            EXPECT_EQ(v.untilLine()->text(), *c.until);
        }
        EXPECT_EQ(v.teamFuel()->isVisibleTo(&v), c.fuelBar);
        EXPECT_EQ(v.roster()->isVisibleTo(&v), !c.chips.isEmpty());
        if (!c.chips.isEmpty()) {
            EXPECT_EQ(h.chipTitles(), c.chips);
        }
        EXPECT_EQ(v.runControl()->runButton()->isEnabled(), c.runEnabled);
        EXPECT_EQ(v.runControl()->runButton()->toolTip(), c.runTip);
        EXPECT_FALSE(v.runControl()->stopButton()->isEnabled());
        EXPECT_FALSE(v.failureNote()->isVisibleTo(&v));
        // The team has the most to fit, a fuel bar and three chips, so it is the one pictured,
        // first at the usual width of 760 and then at 430.
        if (c.agent == "mission-t") {
            h.shot("mission_header_team");
            h.window->resize(430, 320);
            h.shot("mission_header_narrow");
        }
    }
}

TEST(MissionHeaderView, ItsSymbolsShowWholeInTheirLabels)
{
    // Once here and once more at twice the pixels per point.
    testshots::rerunAt(2);
    HeaderRig h;
    h.mission("mission-news", R"({"title": "Morning news", "schedule": {"everyHours": 4}})");
    MissionHeaderView& v = h.open("mission-news");
    for (const char* name : {"symbol:info.circle", "symbol:chevron.down"}) {
        SCOPED_TRACE(name);
        auto* label = v.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        const QImage drawn = label->pixmap().toImage();
        // A pixmap drawn at one pixel per point would be scaled up on a screen with two and look
        // blurred, so its ratio has to equal the label's.
        EXPECT_DOUBLE_EQ(drawn.devicePixelRatio(), label->devicePixelRatioF()) << "drawn for the screen it is on";
        // The alignment goes along because it decides where the picture sits in the label, and so
        // which edge would be cut if the label were too small.
        testshots::showsWhole(label, drawn, label->alignment());
    }
    // The two passes save under different names, so the second does not overwrite the picture of
    // the first.
    h.shot(testshots::ratio() > 1 ? "mission_header_symbols@2x" : "mission_header_symbols");
}

TEST(MissionHeaderView, ARedrawKeepsWhatDidNotChange)
{
    HeaderRig h;
    h.mission("mission-t", R"({"title": "Desk", "satellites": [{"name": "scout", "sources": {}}]})");
    MissionHeaderView& v = h.open("mission-t");
    const QWidget* chip = v.roster()->chip("mission-t/scout");
    ASSERT_NE(chip, nullptr);
    // A changed tick makes the window state publish, and the next line refreshes the store.
    // Neither touches the team, so the chip at the same key must still be the same widget, which
    // is why its address was kept.
    h.state.setTick(h.state.tick() + 1);
    h.store->refresh();
    EXPECT_EQ(v.roster()->chip("mission-t/scout"), chip) << "an unchanged team is not rebuilt";

    // A finished member run moves the fuel bar and the worth line; a new member rebuilds the chips.
    h.rig.run("mission-t", "20261215-080000",
              {{"kind", "pull\n"},
               {"status", "done\n"},
               {"satellite", "scout\n"},
               {"input.md", "go\n"},
               {"meta.json", R"({"total_cost_usd": 0.5, "usage": {"input_tokens": 1200, "output_tokens": 300}})"}});
    h.store->refresh();
    // The run's 1200 input and 300 output tokens make 1500, shown as 1.5k. The run belongs to the
    // member scout, so this also shows that members' runs count towards the mission's fuel.
    EXPECT_TRUE(v.worthLine()->text().contains("fuel 1.5k tokens")) << v.worthLine()->text().toStdString();
    h.mission("mission-t",
              R"({"title": "Desk", "satellites": [{"name": "scout", "sources": {}}, {"name": "owl", "sources": {}}]})");
    h.store->refresh();
    // This mission has no role, so its first chip reads "lead" where the team with a role showed
    // "CFO". The new member comes last, as in the JSON.
    EXPECT_EQ(h.chipTitles(), (QStringList{"lead", "scout", "owl"}));
}

TEST(MissionHeaderView, SettingsAndThePredictedNextRunShowOnTheNextRedraw)
{
    // These are the desktop's standard defaults, not the rig's own file: the two settings below
    // are read from here. They are shared by the whole process, so anything set here has to be
    // taken out again.
    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    HeaderRig h;
    h.mission("mission-w",
              R"({"title": "Ship watch", "kind": "watch", "schedule": {"everyHours": 4}, "sources": {"hn": "ships"}})");
    MissionHeaderView& v = h.open("mission-w");
    // The key of a mission's own chip is its name and a slash with nothing after it; a team member
    // adds its name, as in "mission-t/scout".
    MissionClickRow* chip = v.roster()->chip("mission-w/");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->width(), 60);
    EXPECT_EQ(chip->findChild<QLabel*>("chipNote"), nullptr);

    defaults.set("roster.notes", true);
    defaults.set("fuel.unit", QStringLiteral("api"));
    // The rig redraws only when the store or the window state publishes, and setting a default is
    // neither, so the redraw is asked for by hand.
    h.redraw();
    // Removed straight after the redraw and before any assertion, because a failing ASSERT leaves
    // the test at once and would leave the settings to later tests. The header keeps what that
    // redraw drew, so the checks below still see the notes and prices.
    defaults.remove("roster.notes");
    defaults.remove("fuel.unit");
    // Looked up again, since turning the notes on may have rebuilt the chips and the pointer from
    // before could then be dangling.
    chip = v.roster()->chip("mission-w/");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->width(), 84);
    ASSERT_NE(chip->findChild<QLabel*>("chipNote"), nullptr);
    EXPECT_EQ(chip->findChild<QLabel*>("chipNote")->text(), QStringLiteral("reads HN \u201Cships\u201D"));
    // Only the chips widen for their notes, from 60 to 84; the add button has none and stays at
    // 60.
    EXPECT_EQ(v.roster()->addButton()->width(), 60);
    EXPECT_TRUE(v.worthLine()->text().contains("fuel $0.00 at API prices")) << v.worthLine()->text().toStdString();

    // The predicted next run, from the schedule and the newest pull: the time alone when it falls
    // today, else the weekday and the time; nothing for a mission that runs by hand.
    const Clock::Context clock = [] {
        // Takes the machine's own time format but sets today to the test's day. Otherwise the
        // expected text would be worked out against the real date and could name a day where the
        // header does not.
        Clock::Context c = Clock::Context::current();
        c.today = kNow.date();
        return c;
    }();
    EXPECT_EQ(v.statusText(),
              QStringLiteral("Active \u00B7 Every 4 hours \u00B7 next check ") + Clock::time(kNow, clock))
        << "never pulled: due now";
    // A pull at 08:00 plus the schedule's four hours makes 12:00, which is kNow plus three hours.
    // Before this pull the answer was kNow itself.
    h.rig.run("mission-w", "20261215-080000", {{"kind", "pull\n"}, {"status", "done\n"}, {"input.md", "go\n"}});
    h.store->refresh();
    EXPECT_EQ(v.statusText(), QStringLiteral("Active \u00B7 Every 4 hours \u00B7 next check ")
                                  + Clock::time(kNow.addSecs(3 * 3600), clock));
    h.mission("mission-w", R"({"title": "Ship watch", "kind": "watch", "schedule": {"dailyAt": "07:30"}})");
    h.store->refresh();
    // Today's 07:30 is already covered by the pull at 08:00, so the next one is on 16 December.
    // That is not today, hence the weekday in front of the time.
    const QDateTime tomorrow(kNow.date().addDays(1), QTime(7, 30));
    EXPECT_EQ(v.statusText(),
              QStringLiteral("Active \u00B7 Every day at 07:30 \u00B7 next check ") + Clock::dayTime(tomorrow, clock));
    h.mission("mission-w", R"({"title": "Ship watch", "kind": "watch"})");
    h.store->refresh();
    EXPECT_EQ(v.statusText(), QStringLiteral("Active \u00B7 Runs when you press \u25B6"));
}

// Follows one round trip: a click writes a key into the window state, the state publishes, the
// redraw opens the popover that matches the key, and closing the popover clears the key again. The
// popovers can therefore be driven from either end, and the test uses both.
TEST(MissionHeaderView, PopoversFollowTheWindowStateAndDismissingClearsIt)
{
    HeaderRig h;
    h.mission("mission-news", R"({"title": "Morning news", "brief": "What happened", "schedule": {"everyHours": 4}})");
    MissionHeaderView& v = h.open("mission-news");
    EXPECT_FALSE(v.infoPopover()->isVisible());

    // The title button opens the information card.
    QTest::mouseClick(v.titleButton(), Qt::LeftButton);
    // The header's own key is "mission:" and the name, which keeps it apart from the chip keys
    // with their slash. Both kinds share the one inspect field.
    EXPECT_EQ(h.state.inspect(), QString("mission:mission-news"));
    ASSERT_TRUE(v.infoPopover()->isVisible());
    ASSERT_NE(v.info(), nullptr);
    QStringList labels;
    for (const auto& r : v.info()->rows())
        labels << r.label;
    EXPECT_EQ(labels, (QStringList{"For", "Runs", "Next", "Team", "History"}));
    // Never pulled, every 4 hours: the prediction says now.
    const Clock::Context clock = [] {
        Clock::Context c = Clock::Context::current();
        c.today = kNow.date();
        return c;
    }();
    // Row 2 is "Next" in the list checked above. The card formats the moment with dayTime even
    // when it falls today, where the status line gives the time alone.
    EXPECT_EQ(v.info()->rows().at(2).value, Clock::dayTime(kNow, clock));
    EXPECT_EQ(v.info()->title(), "Morning news");
    EXPECT_FALSE(v.info()->checklistButton()->isVisibleTo(v.info())) << "no checklist board in this build";
    EXPECT_FALSE(v.info()->memory()->isVisibleTo(v.info()));
    // The open card follows the store: a memory written since shows without reopening it.
    QPointer<MissionInfoView> card = v.info();
    agenttest::write(h.rig.home() + "/mission-news/memory.md", "Readers like short items.\n");
    h.store->refresh();
    // Only a file inside the agent's folder changed, so the redraw is asked for by hand and the
    // check does not depend on whether the refresh published anything.
    h.redraw();
    // The card must be brought up to date in place: a rebuilt one would lose its scroll position
    // or focus under the user.
    EXPECT_EQ(v.info(), card.data());
    EXPECT_TRUE(v.info()->memory()->isVisibleTo(v.info()));
    const QString shot = testshots::folder(h.settings.path()) + "/mission_info_popover.png";
    EXPECT_TRUE(v.infoPopover()->grab().toImage().save(shot));

    // Escape dismisses it and clears the key; opening again and "Edit mission" hands over to
    // the quick edit.
    QTest::keyClick(v.infoPopover(), Qt::Key_Escape);
    EXPECT_FALSE(v.infoPopover()->isVisible());
    EXPECT_EQ(h.state.inspect(), std::nullopt);
    // Setting the key directly opens the card just as the click did, with no click involved.
    h.state.setInspect(QStringLiteral("mission:mission-news"));
    ASSERT_TRUE(v.infoPopover()->isVisible());
    ASSERT_NE(v.info()->editButton(), nullptr);
    v.info()->editButton()->click();
    EXPECT_EQ(h.state.inspect(), std::nullopt);
    EXPECT_EQ(h.state.quickEdit(), QString("mission-news"));
    EXPECT_FALSE(v.infoPopover()->isVisible());
    ASSERT_TRUE(v.quickPopover()->isVisible());
    QPointer<MissionQuickEdit> quick = v.quickEdit();
    ASSERT_NE(quick, nullptr);

    // A redraw while it is open keeps the same quick edit (its typing survives).
    h.store->refresh();
    // A second publish, this time from the window state, so the quick edit is shown to survive a
    // redraw from either source.
    h.state.setTick(5);
    EXPECT_EQ(v.quickEdit(), quick.data());

    // The user dismisses it: the field clears and the quick edit goes (saving as it goes).
    v.quickPopover()->close();
    EXPECT_EQ(h.state.quickEdit(), std::nullopt);
    // The quick edit is deleted with deleteLater(), and such deletions wait for the event loop.
    // Sending them here makes the QPointer check below certain instead of a matter of timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(quick.isNull());

    // Another mission's quick edit, or a key of another view, opens nothing here.
    h.state.setQuickEdit(QStringLiteral("mission-other"));
    h.state.setInspect(QStringLiteral("mission:mission-other"));
    EXPECT_FALSE(v.quickPopover()->isVisible());
    EXPECT_FALSE(v.infoPopover()->isVisible());

    // The status row opens the quick edit; the host closing it (the field changed) is no dismissal.
    QTest::mouseClick(v.statusRow(), Qt::LeftButton);
    EXPECT_EQ(h.state.quickEdit(), QString("mission-news"));
    EXPECT_TRUE(v.quickPopover()->isVisible());
    // The inspect and quick edit fields are independent, so both can be set at once. This sets the
    // first while the second popover is open, so that clearing the quick edit next would reveal a
    // close handler that wrongly cleared the inspect key as well.
    h.state.setInspect(QStringLiteral("mission:mission-news"));
    h.state.setQuickEdit(std::nullopt);
    EXPECT_FALSE(v.quickPopover()->isVisible());
    EXPECT_EQ(h.state.inspect(), QString("mission:mission-news")) << "closing one popover leaves the other's key";
    EXPECT_TRUE(v.infoPopover()->isVisible());
}

TEST(MissionHeaderView, RosterChipsOpenTheirInspectorAndEdit)
{
    HeaderRig h;
    h.mission(
        "mission-t",
        R"({"title": "Desk", "satellites": [{"name": "scout", "sources": {"reddit": ["cooking"]}}, {"name": "ranger", "sources": {"hn": "agents"}}]})");
    MissionHeaderView& v = h.open("mission-t");
    RosterView* roster = v.roster();

    struct Case {
        QString key;
        QString role;
        QString does;
        bool edit;
        // The agent's place among the mission's satellites, counted from 0: scout is 0 and ranger
        // 1. The lead is not one of the satellites, so it has no index and its inspector no edit
        // button.
        std::optional<qsizetype> index;
        QString initialName;
    };
    const Case cases[] = {
        {"mission-t/",
         QStringLiteral("Lead \u00B7 writes one report from the team's pulls"),
         "writes the report",
         false,
         {},
         {}},
        {"mission-t/scout", QStringLiteral("Team agent \u00B7 pulls its own sources; the lead writes the report"),
         "r/cooking", true, 0, "scout"},
        {"mission-t/ranger", QStringLiteral("Team agent \u00B7 pulls its own sources; the lead writes the report"),
         QStringLiteral("HN \u201Cagents\u201D"), true, 1, "ranger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        MissionClickRow* chip = roster->chip(c.key);
        ASSERT_NE(chip, nullptr);
        QTest::mouseClick(chip, Qt::LeftButton);
        EXPECT_EQ(h.state.inspect(), c.key);
        EXPECT_EQ(roster->openKey(), c.key);
        QWidget* content = roster->popover()->content();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->findChild<QLabel*>("inspectorRole")->text(), c.role);
        // The line is drawn from the member's sources: {"reddit": ["cooking"]} becomes r/cooking,
        // and {"hn": "agents"} becomes HN with the words in quotes. The lead's says what it does
        // instead.
        EXPECT_EQ(content->findChild<QLabel*>("inspectorDoes")->text(), c.does);
        auto* edit = content->findChild<QPushButton*>("inspectorEdit");
        EXPECT_EQ(edit != nullptr, c.edit);
        if (edit) {
            // Edit clears the inspect key, which closes the inspector, and sets the agent edit,
            // which names the mission, the index and the values to start from. The roster only
            // asks; no editor is part of this rig.
            edit->click();
            EXPECT_EQ(h.state.inspect(), std::nullopt);
            EXPECT_FALSE(roster->popover()->isVisible());
            ASSERT_TRUE(h.state.agentEdit());
            EXPECT_EQ(h.state.agentEdit()->mission, QString("mission-t"));
            EXPECT_EQ(h.state.agentEdit()->index, c.index);
            EXPECT_EQ(h.state.agentEdit()->initial.name, c.initialName);
            // Cleared so that the next row's check for an agent edit cannot pass on the one left
            // by this row.
            h.state.setAgentEdit(std::nullopt);
        }
    }

    h.state.setInspect(QStringLiteral("mission-t/scout"));
    const QString card = testshots::folder(h.settings.path()) + "/mission_chip_popover.png";
    EXPECT_TRUE(roster->popover()->grab().toImage().save(card));

    // One key at a time: the header's own key closes every chip popover.
    h.state.setInspect(QStringLiteral("mission-t/scout"));
    EXPECT_TRUE(roster->popover()->isVisible());
    // The roster compares the shared field with its chip keys, so a key it does not own closes its
    // popover just as an empty field would.
    h.state.setInspect(QStringLiteral("mission:mission-t"));
    EXPECT_FALSE(roster->popover()->isVisible());
    EXPECT_TRUE(v.infoPopover()->isVisible());

    // Add asks for a blank new agent of this mission.
    h.state.setInspect(std::nullopt);
    QTest::mouseClick(roster->addButton(), Qt::LeftButton);
    ASSERT_TRUE(h.state.agentEdit());
    // No index is what tells a new agent from an existing one, whose index was 0 or 1 above.
    EXPECT_EQ(h.state.agentEdit()->index, std::nullopt);
    EXPECT_EQ(h.state.agentEdit()->initial.name, QString());
}

TEST(MissionHeaderView, ActionsMenuAndSideChatToggle)
{
    HeaderRig h;
    h.mission("mission-news", R"({"title": "Morning news"})");
    MissionHeaderView& v = h.open("mission-news");
    QMenu* menu = v.actionsButton()->menu();
    ASSERT_NE(menu, nullptr);
    // Sent by hand in place of opening the menu, which would block on a real popup. The entries
    // are read only after this signal, as they are filled in for each showing.
    emit menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Edit\u2026"), "Show in File Manager", "Archive", "Move to Trash"}));
    // "Edit…" points the window at the mission and its quick edit, which the header opens.
    menu->actions().first()->trigger();
    // The entry sets both the selection and the quick edit. No agents window is open here, and the
    // header opens the card anyway because the quick edit names its own mission.
    EXPECT_EQ(h.state.selection(), HubState::Selection::mission("mission-news"));
    EXPECT_TRUE(v.quickPopover()->isVisible());
    ASSERT_NE(v.quickEdit(), nullptr);
    v.quickPopover()->close();
    EXPECT_EQ(h.state.quickEdit(), std::nullopt);
    // "Archive" writes the marker; the run button then cannot run it.
    emit menu->aboutToShow();
    QCoreApplication::processEvents();
    QAction* archive = nullptr;
    // Found by its text in the menu as it stands now: the signal may have refilled it, so an
    // action kept from the first showing could be gone.
    for (QAction* a : menu->actions())
        if (a->text() == "Archive")
            archive = a;
    ASSERT_NE(archive, nullptr);
    archive->trigger();
    EXPECT_TRUE(QFileInfo::exists(h.rig.home() + "/mission-news/archived"));
    // The test refreshes nothing itself, so the action has to make the store notice the marker for
    // the button to change.
    EXPECT_FALSE(v.runControl()->runButton()->isEnabled());

    EXPECT_FALSE(h.state.missionChatOpen());
    v.chatToggle()->click();
    EXPECT_TRUE(h.state.missionChatOpen());
    // The button's checked state has to agree with the field in the window state, which is where
    // the open side chat is remembered.
    EXPECT_TRUE(v.chatToggle()->isChecked());
    v.chatToggle()->click();
    EXPECT_FALSE(h.state.missionChatOpen());
}

// A tool call, a pause long enough that the run is seen working, then the answer.
const QByteArray kSlowAnswer
    = "tool WebSearch {\"query\":\"news\"}\ntool-result Three results.\nsleep 2\ntext Done.\nresult\n";

TEST(MissionHeaderView, RunButtonPullsThroughTheEngineAndFollowsTheRunToDone)
{
    HeaderRig h;
    h.useEngine(kSlowAnswer);
    h.mission("mission-news", R"({"title": "Morning news", "brief": "Look around."})");
    MissionHeaderView& v = h.open("mission-news");
    RunControlView* control = v.runControl();
    ASSERT_TRUE(control->runButton()->isEnabled());

    QTest::mouseClick(control->runButton(), Qt::LeftButton);
    // The scheduler is not moved here, so the header has to learn of the start from the launch
    // itself and not from the refresh timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->stopButton()->isEnabled(); }, kWaitMs))
        << h.rig.logs.join('\n').toStdString();
    EXPECT_EQ(v.statusText(), QStringLiteral("Running now\u2026"));
    // Run and stop are opposites while a run is in progress: one pull at a time, with the button's
    // tip giving the reason.
    EXPECT_FALSE(control->runButton()->isEnabled());
    EXPECT_EQ(control->runButton()->toolTip(), "Running");
    EXPECT_TRUE(control->look().border);

    // The end of the run is the work of another process, so time is moved on until the store has
    // seen it. The script sleeps for two real seconds, well inside the twenty of kWaitMs.
    ASSERT_TRUE(h.refreshUntil([&] { return !control->stopButton()->isEnabled(); }))
        << h.rig.logs.join('\n').toStdString();
    EXPECT_TRUE(control->runButton()->isEnabled());
    EXPECT_EQ(v.statusText(), QStringLiteral("Active \u00B7 Runs when you press \u25B6"));
    // The finished run counts as a report at once, and as unread until someone opens it.
    EXPECT_TRUE(v.worthLine()->text().startsWith(QStringLiteral("1 report \u00B7 0 read")))
        << v.worthLine()->text().toStdString();
    // The leading :: is needed because a TEST body is a member of a class derived from
    // testing::Test, whose own Run would otherwise be found first.
    const QList<::Run> runs = h.store->pulls(*h.store->agentNamed("mission-news"));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().status, "done");
    EXPECT_FALSE(v.failureNote()->isVisibleTo(&v));
}

TEST(MissionHeaderView, StopButtonEndsTheRunInProgress)
{
    HeaderRig h;
    // With "hang" the scripted agent does not finish by itself, so the run can only end through
    // the stop button.
    h.useEngine("text Still working\nhang\n");
    h.mission("mission-news", R"({"title": "Morning news"})");
    MissionHeaderView& v = h.open("mission-news");
    RunControlView* control = v.runControl();
    QTest::mouseClick(control->runButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->stopButton()->isEnabled(); }, kWaitMs))
        << h.rig.logs.join('\n').toStdString();
    // Read while the run is still working, because its folder is needed twice: for the event file
    // that shows the agent has begun, and for the marker the stop leaves.
    const QList<::Run> working = h.store->pulls(*h.store->agentNamed("mission-news"));
    ASSERT_EQ(working.size(), 1);
    // The agent has begun: a live run is stopped, not one still starting.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return readFile(working.first().dir + "/events.jsonl").contains("\"init\""); }, kWaitMs));

    QTest::mouseClick(control->stopButton(), Qt::LeftButton);
    // The stop's own refresh shows it, without the refresh timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control->stopButton()->isEnabled(); }, kWaitMs))
        << h.rig.logs.join('\n').toStdString();
    EXPECT_TRUE(control->runButton()->isEnabled());
    // Only that the run is no longer "working" is pinned, not which status a stopped run ends
    // with; the marker checked next is what says it was stopped.
    EXPECT_NE(h.store->pulls(*h.store->agentNamed("mission-news")).first().status, "working");
    EXPECT_TRUE(QFileInfo::exists(working.first().dir + "/stopped"));
    EXPECT_TRUE(v.statusText().startsWith("Active")) << v.statusText().toStdString();
}

TEST(MissionHeaderView, APullThatCannotStartSaysSo)
{
    HeaderRig h;
    // The folder exists but holds no engine, so the run button is still enabled and the failure
    // comes only when the launch is tried.
    const QString empty = h.rig.dir.path() + "/no-engine";
    QDir().mkpath(empty);
    h.useEngine(kSlowAnswer, empty);
    h.mission("mission-news", R"({"title": "Morning news"})");
    MissionHeaderView& v = h.open("mission-news");
    // Kept so the end of the test can show that a failed launch does not leave the status at
    // "Running now".
    const QString before = v.statusText();
    QTest::mouseClick(v.runControl()->runButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.failureNote()->isVisibleTo(&v); }, kWaitMs));
    EXPECT_EQ(v.failureNote()->text(), MissionHeaderModel::pullFailed);
    EXPECT_EQ(v.statusText(), before);
    EXPECT_TRUE(v.runControl()->runButton()->isEnabled()) << "the user may try again";
}

TEST(MissionHeaderView, TheMissionFlagOpensTheWindowAtTheHeader)
{
    agenttest::Rig rig;
    // A copy, because the test adds a second mission to this home and the fixture has to stay as
    // it is.
    agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
    auto store = rig.make();
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.flag"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    std::unique_ptr<HubWindow> window;
    // The window is made inside the callback, so it stays null if the flag finds nothing to open.
    // Both the returned answer and the pointer are asserted before the window is used.
    const bool shown = MissionFlag::apply("mission-news", store->allMissions(), store->archived(), state, [&] {
        HubWindow::Env env;
        env.missionsOn = [] { return true; };
        env.persona = [] { return QStringLiteral("Pim"); };
        env.look = [] { return qint64(0); };
        env.chatArchived = [](const Conversation&) { return false; };
        env.now = [] { return QDateTime(QDate(2026, 1, 3), QTime(12, 0)); };
        env.appActive = [] { return true; };
        env.keyWindowTitle = [] { return std::optional<QString>(QStringLiteral("Roziruvo")); };
        window = std::make_unique<HubWindow>(*store, state, env);
        window->resize(980, 620);
        window->show();
    });
    ASSERT_TRUE(shown);
    ASSERT_TRUE(window);
    QCoreApplication::processEvents();
    window->refresh();
    // The pane's content is a different widget for each kind of page, and the cast gives null when
    // it is not a mission's page.
    auto* frame = qobject_cast<MissionFrame*>(window->reading()->content());
    ASSERT_NE(frame, nullptr);
    MissionHeaderView* header = frame->header();
    EXPECT_EQ(header->titleText(), "Daily AI News");
    // Saturday noon: the next weekday's time is Monday's.
    const Clock::Context clock = [] {
        Clock::Context c = Clock::Context::current();
        c.today = QDate(2026, 1, 3);
        return c;
    }();
    EXPECT_EQ(header->statusText(), QStringLiteral("Active \u00B7 Weekdays at 07:30 \u00B7 next run ")
                                        + Clock::dayTime(QDateTime(QDate(2026, 1, 5), QTime(7, 30)), clock));
    EXPECT_EQ(tagTexts(header->tags()), (QStringList{"Routine", "Research"}));
    EXPECT_EQ(header->briefLine()->text(), "Look for model releases.");

    // "Edit…" of another mission selects its page and opens its quick edit there, once shown.
    agenttest::write(rig.home() + "/mission-two/persona.md", "# two\n");
    agenttest::write(rig.home() + "/mission-two/mission.json", R"({"title": "Second"})");
    // The new mission has to be in the store before it is selected, or the window would have no
    // page to show for it.
    store->refresh();
    state.setSelection(HubState::Selection::mission("mission-two"));
    state.setQuickEdit(QStringLiteral("mission-two"));
    MissionHeaderView* second = nullptr;
    // Selecting another mission gives the pane another page, so each poll asks for the content
    // again instead of keeping a pointer. The name is checked first, since the old page may still
    // be there for the first polls.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* f = qobject_cast<MissionFrame*>(window->reading()->content());
            second = f && f->name() == "mission-two" ? f->header() : nullptr;
            return second && second->quickPopover()->isVisible();
        },
        kWaitMs));
    EXPECT_NE(second->quickEdit(), nullptr);
    second->quickPopover()->close();
    EXPECT_EQ(state.quickEdit(), std::nullopt);
    // Back to the first mission, so the picture saved below shows the header that the flag opened.
    state.setSelection(HubState::Selection::mission("mission-news"));
    QCoreApplication::processEvents();
    window->refresh();

    const QString path = testshots::folder(settings.path()) + "/mission_flag_header.png";
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().toImage().save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 0);
}

// In the agents window: ⋮ › Edit… hangs the quick edit under the ⋮ button, and its "More
// options…" takes the card away and leaves the full form in front with what was typed, which
// stays as the user goes on typing and pressing Escape in it.
TEST(MissionHeaderView, MoreOptionsLeavesTheFormInFrontAndTheCardUnderTheButtonThatOpenedIt)
{
    agenttest::Rig rig;
    agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
    auto store = rig.make();
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.more"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    HubWindow::Env env;
    env.missionsOn = [] { return true; };
    env.persona = [] { return QStringLiteral("Pim"); };
    env.look = [] { return qint64(0); };
    env.chatArchived = [](const Conversation&) { return false; };
    env.now = [] { return QDateTime(QDate(2026, 1, 3), QTime(12, 0)); };
    env.appActive = [] { return true; };
    env.keyWindowTitle = [] { return std::optional<QString>(QStringLiteral("Roziruvo")); };
    state.setSelection(HubState::Selection::mission("mission-news"));
    HubWindow window(*store, state, env);
    // Within the test screen, so the card is placed where the button is, not kept on screen.
    window.setGeometry(QRect(QPoint(0, 0), window.minimumSizeHint().expandedTo(QSize(790, 560))));
    window.show();
    // The card's place is compared in screen coordinates below, and those are only reliable once
    // the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.refresh();
    auto* frame = qobject_cast<MissionFrame*>(window.reading()->content());
    ASSERT_NE(frame, nullptr);
    QPointer<MissionHeaderView> header = frame->header();

    QMenu* menu = header->actionsButton()->menu();
    emit menu->aboutToShow();
    QAction* edit = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Edit\u2026"))
            edit = a;
    ASSERT_NE(edit, nullptr);
    edit->trigger();
    Popover* card = header->quickPopover();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isVisible(); }, kWaitMs));
    // Its arrow points up at the ⋮ button, right under it.
    QToolButton* button = header->actionsButton();
    // The button's rectangle is moved into screen coordinates, because the card is a window of its
    // own and its geometry is given in those.
    const QRect under(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QRect placed = card->geometry();
    // The x of the first point of the card's outline, brought to screen coordinates. It is used
    // only in the failure message, to help tell a misplaced card from a misplaced arrow.
    const int tip = placed.left() + int(card->outline().pointAtPercent(0).x());
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below it:
    // a button at 10 with height 24 ends at 33, and the card starts at 34.
    EXPECT_EQ(placed.top(), under.bottom() + 1);
    EXPECT_TRUE(placed.left() <= under.center().x() && under.center().x() <= placed.right())
        << placed.left() << ".." << placed.right() << " button " << under.center().x() << " tip " << tip;
    EXPECT_GT(placed.right(), under.center().x());
    // The status row opens the same quick edit from the left side of the header. Being more than
    // 100 points right of it shows that the card hangs from the button that was used.
    EXPECT_GT(placed.left(), header->statusRow()->mapToGlobal(QPoint(0, 0)).x() + 100)
        << "not at the header's left edge";

    auto* quickTitle = header->quickEdit()->findChild<QLineEdit*>("title");
    ASSERT_NE(quickTitle, nullptr);
    // Selecting the old title first makes the typed words replace it instead of adding to it.
    quickTitle->selectAll();
    QTest::keyClicks(quickTitle, "Morning briefing");
    auto* more = header->quickEdit()->findChild<QPushButton*>("moreOptions");
    ASSERT_NE(more, nullptr);
    QTest::mouseClick(more, Qt::LeftButton);

    MissionForm* form = nullptr;
    // The form takes the place of the mission's page in the reading pane, so the content is asked
    // for again on each poll and counts only once the form is visible too.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            form = qobject_cast<MissionForm*>(window.reading()->content());
            return form && form->isVisible();
        },
        kWaitMs));
    EXPECT_FALSE(card->isVisible()) << "the card stays over the form";
    EXPECT_EQ(state.quickEdit(), std::nullopt);
    auto* formTitle = form->findChild<QLineEdit*>("title");
    ASSERT_NE(formTitle, nullptr);
    EXPECT_EQ(formTitle->text(), "Morning briefing");
    // The quick edit saves what was typed as it goes away, so the words reach the mission's file
    // as well as the form. The wait allows for a save that comes a little later.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return readFile(rig.home() + "/mission-news/mission.json").contains("Morning briefing"); }, kWaitMs));

    // Typing on in the form and pressing Escape there keeps the form and its words.
    QTest::mouseClick(formTitle, Qt::LeftButton);
    // The click lands in the middle of the field. With the short title that is past the end of the
    // text, so the cursor goes to the end and the words are added there.
    QTest::keyClicks(formTitle, " daily");
    QTest::keyClick(formTitle, Qt::Key_Escape);
    QCoreApplication::processEvents();
    window.refresh();
    // The same form must still be there after Escape and a refresh: a new one, even with the same
    // title, would have lost the cursor and whatever was being typed.
    EXPECT_EQ(window.reading()->content(), form);
    EXPECT_EQ(state.selection(), HubState::Selection::editMission("mission-news"));
    EXPECT_EQ(formTitle->text(), "Morning briefing daily");
    // The form's text is kept in the window state's draft too, so both are checked: the field for
    // what the user sees and the draft for what the state holds.
    EXPECT_EQ(state.draft().title, "Morning briefing daily");
}

} // namespace
