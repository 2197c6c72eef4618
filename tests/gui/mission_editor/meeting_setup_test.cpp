// The call-a-meeting sheet against the real engine program and the scripted fake claude: the
// people listed per team, the default pick, the board run it starts with the picked people and
// the agenda, a second meeting within the minute turned down in the sheet, and an engine that
// cannot hold the meeting reported.
#include "gui/conversation/meeting_setup.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/agents/agent_test_support.h"
#include "base/agents/engine_launcher.h"
#include "base/foundation/clock.h"
#include "base/foundation/private_temp.h"
#include "base/shell/zephle.h"
#include "editor_test_support.h"
#include "support/files.h"
#include "support/test_paths.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// An upper limit in milliseconds for the real processes to get somewhere. The waits end as soon as
// their condition holds, so only a failing test takes this long.
constexpr int kWaitMs = 20000;

// A data home with three missions in two teams plus the assistant, the engine's environment
// over a throwaway HOME, and a store over both with the real engine launcher.
struct MeetingRig : editortest::StateRig {
    // The paths below are built from one another in declaration order, so each must stay after
    // those it uses.
    QTemporaryDir dir;
    QString userHome = dir.path() + "/home";
    QString dataHome = userHome + "/.zephle";
    QString agents = dataHome + "/agents";
    QString claude = dir.path() + "/tools/claude";
    QString temp = dir.path() + "/private";
    QString script = dir.path() + "/script";
    // Time starts at the real present but moves only when a test advances it, which makes "within
    // the minute" exact. The scheduler below refers to this clock and so is declared after it.
    foundation::ManualClock clock{QDateTime::currentMSecsSinceEpoch()};
    foundation::ManualScheduler scheduler{clock};
    QStringList logs;
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentEngine> engine;

    MeetingRig()
    {
        // QFile::copy does not create missing folders, so the tools folder is made first.
        QDir().mkpath(QFileInfo(claude).absolutePath());
        QFile::copy(support::fixture("/fake_claude/fake_claude"), claude);
        // The copy must be executable by its owner, since it is started as a program.
        QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        foundation::ensurePrivateFolder(temp);
        agenttest::write(script, "text Notes of the meeting.\nresult\n");
        // An empty mission means no mission.json is written, so the assistant has only its
        // persona.
        agent("chat", {});
        // The three missions differ in what the sheet must tell apart: this one has a role and two
        // team agents, the blog has neither, and the parcel is a watch without a team.
        agent("mission-cto", R"({"title": "Tech radar", "brief": "b", "circle": "Home", "role": "CTO",
                                 "satellites": [{"name": "scout", "sources": {"reddit": [], "web": ["a.com"]}},
                                                {"name": "critic", "sources": {"reddit": [], "web": ["b.com"]}}],
                                 "sources": {"reddit": [], "web": []}})");
        agent("mission-blog",
              R"({"title": "Blog", "brief": "b", "circle": "Home", "sources": {"reddit": [], "web": []}})");
        agent("mission-parcel", R"({"title": "Parcel", "brief": "b", "kind": "watch", "watch": {"until": "delivered"},
                                    "sources": {"reddit": [], "web": []}})");
        // The store is made only after the folders are written, because the tests open a sheet
        // without a refresh first.
        make();
    }
    // The engine refers to the store and the store holds a plain pointer to the launcher, so they
    // go in that order. Leftover processes are killed while the temporary folder still exists, as
    // the members are destroyed after this body.
    ~MeetingRig()
    {
        engine.reset();
        store.reset();
        launcher.reset();
        // Whatever still runs from this home belongs to a test that failed early.
        agenttest::killProcessesOf(dataHome);
    }
    void agent(const QString& name, const QByteArray& mission)
    {
        agenttest::write(agents + u'/' + name + "/persona.md", "# " + name.toUtf8() + "\n\n> Looks around.\n");
        if (!mission.isEmpty())
            agenttest::write(agents + u'/' + name + "/mission.json", mission);
    }
    QProcessEnvironment environment() const { return agenttest::engineEnvironment(userHome, script, dataHome); }
    // Launcher and store need each other. The launcher comes first, and its functions look up the
    // store member only when called, by which time it has been set.
    void make()
    {
        EngineLauncher::Deps l;
        l.root = support::engineRoot();
        l.environment = [this] { return environment(); };
        l.claudePath = [this] { return store->claudePath(); };
        l.tempFolder = [this] { return std::optional<QString>(temp); };
        l.log = [this](const QString& line) { logs.append(line); };
        // When a process ends the store reads the folders again, so finished runs show up.
        l.ended = [this] { store->refresh(); };
        l.scheduler = &scheduler;
        launcher = std::make_unique<EngineLauncher>(std::move(l));

        AgentStore::Deps d;
        d.home = agents;
        d.engineRoot = [] { return std::optional<QString>(support::engineRoot()); };
        d.modeFile = dataHome + "/mode";
        d.clock = &clock;
        d.scheduler = &scheduler;
        d.launcher = launcher.get();
        d.flavor = Flavor::hobbet;
        d.featureOn = [](Feature) { return true; };
        d.personaName = [] { return QStringLiteral("Pim"); };
        d.log = [this](const QString& line) { logs.append(line); };
        d.findClaude = [this] { return std::optional<QString>(claude); };
        // The engine holds a reference to the store, so it must be gone before the store is
        // replaced.
        engine.reset();
        store = std::make_unique<AgentStore>(std::move(d));
        engine = std::make_unique<AgentEngine>(*store);
    }
    // Meetings are stored as runs of kind "board" under the assistant, "chat". The list shows the
    // store's last refresh, so callers waiting for a new run refresh first.
    QList<Run> boards() const
    {
        QList<Run> out;
        for (const Run& r : store->runs().value("chat"))
            if (r.kind == u"board")
                out.append(r);
        return out;
    }
};

// An open sheet with a count of the meetings it reported started and the messages it passed on.
// The callbacks capture this object's address, so it must not be moved. The sheet is declared last
// and therefore destroyed before the list it writes to.
struct Sheet {
    int opened = 0;
    QStringList told;
    std::unique_ptr<MeetingSetup> sheet;
    Sheet(MeetingRig& rig, const QString& team)
    {
        sheet = std::make_unique<MeetingSetup>(MeetingInvite{QUuid::createUuid(), team}, *rig.engine,
                                               [this](const QString& t) { told.append(t); });
        QObject::connect(sheet.get(), &MeetingSetup::meetingStarted, [this] { ++opened; });
        sheet->show();
    }
    // Gives the keys of the ticked people in the order the sheet lists them. A team's agent has
    // its mission's key with its own name after a slash, as in "mission-cto/scout".
    QStringList picked() const
    {
        QStringList out;
        for (QCheckBox* b : sheet->people())
            if (b->isChecked())
                out.append(b->property("key").toString());
        return out;
    }
};

} // namespace

TEST(MeetingSetup, ListsTeamsAndPicksTheInvitedTeamsLeads)
{
    MeetingRig rig;
    Sheet home(rig, "Home");
    EXPECT_EQ(home.sheet->teamHeaders(), (QStringList{"Home", "No team"}));
    QStringList rows;
    for (QCheckBox* b : home.sheet->people())
        rows.append(b->property("key").toString() + " " + b->text());
    // The text is the role where there is one, "watcher" for a watch, "agent" for a mission
    // without a role, and the agent's own name inside a team.
    EXPECT_EQ(rows, (QStringList{"mission-blog agent", "mission-cto CTO", "mission-cto/scout scout",
                                 "mission-cto/critic critic", "mission-parcel watcher"}));
    // Only the leads of the invited team are ticked: the two agents inside the CTO mission and the
    // parcel outside the team are not.
    EXPECT_EQ(home.picked(), (QStringList{"mission-blog", "mission-cto"}));
    EXPECT_TRUE(home.sheet->startButton()->isEnabled());

    home.sheet->person("mission-cto/critic")->click();
    // The button sets the selection and does not add to it: the critic ticked just above is
    // dropped, and the parcel outside the team is ticked.
    QTest::mouseClick(home.sheet->allLeadsButton(), Qt::LeftButton);
    EXPECT_EQ(home.picked(), (QStringList{"mission-blog", "mission-cto", "mission-parcel"})) << "team agents drop out";
    QTest::mouseClick(home.sheet->noOneButton(), Qt::LeftButton);
    EXPECT_TRUE(home.picked().isEmpty());
    EXPECT_FALSE(home.sheet->startButton()->isEnabled());

    // An empty team name invites the leads of every team, the parcel included.
    Sheet everyone(rig, "");
    EXPECT_EQ(everyone.picked(), (QStringList{"mission-blog", "mission-cto", "mission-parcel"}));
    everyone.sheet->person("mission-cto")->click();
    rig.shot(everyone.sheet.get(), "meeting_setup");
}

TEST(MeetingSetup, StartsTheBoardRunAndTurnsDownASecondWithinTheMinute)
{
    MeetingRig rig;
    Sheet first(rig, "Home");
    // Home starts with the blog and the CTO ticked, so these two clicks leave the CTO and the
    // scout.
    first.sheet->person("mission-cto/scout")->click();
    first.sheet->person("mission-blog")->click();
    // The leading spaces and the line break from Return must both be gone from the agenda file,
    // which should hold "Budget" alone.
    QTest::keyClicks(first.sheet->agendaField(), "  Budget");
    QTest::keyClick(first.sheet->agendaField(), Qt::Key_Return);
    QTest::mouseClick(first.sheet->startButton(), Qt::LeftButton);
    EXPECT_EQ(first.opened, 1);
    EXPECT_EQ(first.sheet->result(), QDialog::Accepted);
    EXPECT_TRUE(first.sheet->failure()->isHidden());

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The run is made by a separate process, so the store must read the folders again on
            // every poll.
            rig.store->refresh();
            return !rig.boards().isEmpty();
        },
        kWaitMs))
        << rig.logs.join('\n').toStdString();
    // The :: is needed because testing::Test has a member named Run, which hides the global type
    // inside a test body.
    const ::Run board = rig.boards().first();
    EXPECT_EQ(support::readAll(board.dir + "/circle"), "Home");
    EXPECT_EQ(support::readAll(board.dir + "/agenda"), "Budget");
    const QString attendees = QString::fromUtf8(support::readAll(board.dir + "/attendees"));
    EXPECT_TRUE(attendees.contains("CTO")) << attendees.toStdString();
    EXPECT_TRUE(attendees.contains("scout")) << attendees.toStdString();
    EXPECT_FALSE(attendees.contains("Blog")) << attendees.toStdString();
    EXPECT_TRUE(first.told.isEmpty());

    // Within the minute: the sheet stays, says why, and nothing else starts.
    rig.clock.advance(20'000);
    // Only 20 of the 60 seconds have passed on the manual clock. This sheet has the default picks,
    // so the start button is enabled and the refusal comes from the click.
    Sheet second(rig, "");
    QTest::mouseClick(second.sheet->startButton(), Qt::LeftButton);
    EXPECT_EQ(second.opened, 0);
    EXPECT_TRUE(second.sheet->isVisible());
    EXPECT_FALSE(second.sheet->failure()->isHidden());
    EXPECT_EQ(second.sheet->failure()->text(), MeetingSetupModel::refusedText());
    EXPECT_TRUE(rig.logs.contains("meeting: skipped, one is already running"));
    rig.shot(second.sheet.get(), "meeting_setup_refused");
}

TEST(MeetingSetup, AMeetingTheEngineCannotHoldIsReported)
{
    MeetingRig rig;
    // Everyone picked is archived behind the sheet's back: the engine finds no one to meet.
    Sheet sheet(rig, "");
    // The store is not refreshed after this, so the sheet still offers everyone and starts
    // normally.
    for (const QString m : {"mission-cto", "mission-blog", "mission-parcel"})
        agenttest::write(rig.agents + u'/' + m + "/archived", "1");
    QTest::mouseClick(sheet.sheet->startButton(), Qt::LeftButton);
    // The start itself counts as done, and the sheet reports a meeting. The failure arrives later,
    // through the message callback and not in the sheet.
    EXPECT_EQ(sheet.opened, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.told.isEmpty(); }, kWaitMs)) << rig.logs.join('\n').toStdString();
    EXPECT_EQ(sheet.told, QStringList{MeetingSetupModel::failedText()});
}
