// The agents window's two sheets, the agent editor and the call-a-meeting sheet, up exactly
// while their request is set and clearing it when dismissed; the write-back of an edited agent
// to the saved mission or the draft; and a meeting started, or turned down, from its sheet.
#include "base/agents/agent_test_support.h"
#include "gui/agent_window/hub_window.h"
#include "gui/agent_window/sidebar_view.h"
#include "gui/conversation/meeting_setup.h"
#include "gui/mission_editor/agent_editor.h"
#include "platform/defaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A window over a scratch copy of the basic data home. The order of the members matters: defaults
// takes its file path from settings, and state takes a pointer to defaults, so each must be built
// after the one it leans on. The window is declared last and so is destroyed first, while the
// store and state it was given still exist.
struct SheetRig {
    agenttest::Rig rig;
    std::unique_ptr<AgentStore> store;
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.sheets"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    std::unique_ptr<HubWindow> window;

    SheetRig()
    {
        // The copy comes before the store is made, so the store finds the missions there, and what
        // the tests save lands in the temporary folder and not in the fixture.
        agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
        store = rig.make();
        HubWindow::Env env;
        env.missionsOn = [] { return true; };
        env.persona = [] { return QStringLiteral("Pim"); };
        env.look = [] { return qint64(0); };
        env.chatArchived = [](const Conversation&) { return false; };
        // A fixed noon, so nothing the window works out from its clock depends on the day the test
        // runs.
        env.now = [] { return QDateTime(QDate(2026, 1, 3), QTime(12, 0)); };
        env.appActive = [] { return false; };
        env.keyWindowTitle = [] { return std::optional<QString>(); };
        window = std::make_unique<HubWindow>(*store, state, env);
        window->show();
    }
    // Brings the window in line with the state. The first pass delivers what the test's own action
    // queued, the refresh draws from the state, and the second pass delivers what the refresh
    // queued in turn. Tests call it between changing a request and looking at its sheet.
    void settle()
    {
        QCoreApplication::processEvents();
        window->refresh();
        QCoreApplication::processEvents();
    }
    QString missionFile() const { return rig.home() + "/mission-news/mission.json"; }
    // What the mission page's roster opens for a member: the stored agent as the editor's start.
    AgentEditTarget member(const QString& mission, qsizetype index) const
    {
        // The mission must be in the store and index within its team, as neither is checked here.
        // A mission saved without a satellites list still has one entry in its draft, so index 0
        // works for it.
        AgentEditTarget t;
        t.mission = mission;
        t.index = index;
        t.initial = MissionDraft(*store->agentNamed(mission)).satellites.at(index);
        return t;
    }
};

// Null both for no sheet and for a dialog of another type, so one ASSERT_NE on the result covers
// the two.
AgentEditor* editor(QDialog* d) { return qobject_cast<AgentEditor*>(d); }

MeetingSetup* meeting(QDialog* d) { return qobject_cast<MeetingSetup*>(d); }

// Each source row as "kind:value", in the order shown, such as "hn:claude". A row without a field
// named "value" gives its kind and a bare colon.
QStringList rowValues(AgentEditor* e)
{
    QStringList out;
    for (QWidget* r : e->sourceRows()) {
        const auto* field = r->findChild<QLineEdit*>("value");
        out.append(r->property("kind").toString() + ':' + (field ? field->text() : QString()));
    }
    return out;
}

// A target without the agent's starting values. A null index means a new agent is added rather
// than one replaced, and a null mission means the edit belongs to the draft.
AgentEditTarget editOf(std::optional<QString> mission, std::optional<qsizetype> index)
{
    AgentEditTarget t;
    t.mission = std::move(mission);
    t.index = index;
    return t;
}

MissionDraft::Satellite named(const QString& name)
{
    MissionDraft::Satellite s;
    s.name = name;
    return s;
}

} // namespace

TEST(HubSheets, EachSheetIsUpWhileItsRequestIsSetAndDismissalClearsIt)
{
    SheetRig w;
    EXPECT_EQ(w.window->editSheet(), nullptr);
    EXPECT_EQ(w.window->meetingSheet(), nullptr);

    // Both requests are set before a single settle, so the two sheets are up together and the
    // dismissal of one can be checked against the other.
    w.state.setAgentEdit(w.member(QStringLiteral("mission-news"), 0));
    w.state.setMeetingSetup(MeetingInvite{QUuid::createUuid(), QStringLiteral("Research")});
    w.settle();
    QDialog* edit = w.window->editSheet();
    QDialog* meeting = w.window->meetingSheet();
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(meeting, nullptr);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->windowModality(), Qt::WindowModal);
    ASSERT_NE(editor(edit), nullptr);
    EXPECT_EQ(editor(edit)->target().mission, "mission-news");
    EXPECT_EQ(rowValues(editor(edit)),
              (QStringList{"web:https://news.ycombinator.com", "reddit:ClaudeAI", "hn:claude"}));
    EXPECT_EQ(editor(edit)->nameField(), nullptr) << "the only agent of a one-agent mission has no name field";
    // The local variable hides the helper of the same name, hence the leading colons.
    ASSERT_NE(::meeting(meeting), nullptr);
    EXPECT_EQ(::meeting(meeting)->invite().team, "Research");
    EXPECT_EQ(::meeting(meeting)->model().picked, QSet<QString>{"mission-news"});

    // Redraws keep the same sheet up.
    w.settle();
    // The same pointer, not just some editor: a sheet made again on each redraw would lose what
    // was typed in it.
    EXPECT_EQ(w.window->editSheet(), edit);

    // The test touches only the dialog. The window itself has to clear the request, or the next
    // refresh would find it still set and put the sheet up again.
    edit->reject();
    w.settle();
    EXPECT_FALSE(w.state.agentEdit());
    EXPECT_EQ(w.window->editSheet(), nullptr);
    EXPECT_TRUE(w.state.meetingSetup()) << "the other sheet is left alone";

    meeting->reject();
    w.settle();
    EXPECT_FALSE(w.state.meetingSetup());
    EXPECT_EQ(w.window->meetingSheet(), nullptr);
}

TEST(HubSheets, AReplacedOrWithdrawnRequestClosesTheSheetWithoutClearingTheNewOne)
{
    SheetRig w;
    w.state.setAgentEdit(editOf(std::nullopt, std::nullopt));
    w.settle();
    // The sheet may be deleted once its request is replaced, and a QPointer then turns null where
    // a plain pointer would dangle. That is why the later check accepts either a null or a hidden
    // first sheet.
    QPointer<QDialog> first = w.window->editSheet();
    ASSERT_TRUE(first);
    ASSERT_NE(editor(first), nullptr);
    EXPECT_EQ(editor(first)->target().mission, std::nullopt);
    EXPECT_EQ(editor(first)->confirmButton()->text(), "Add");

    const AgentEditTarget next = editOf(QStringLiteral("mission-news"), 1);
    w.state.setAgentEdit(next);
    w.settle();
    ASSERT_NE(w.window->editSheet(), nullptr);
    EXPECT_NE(w.window->editSheet(), first.data());
    EXPECT_TRUE(!first || !first->isVisible());
    // Closing the old sheet must not count as a dismissal, which would wipe the request that has
    // just replaced it.
    EXPECT_EQ(w.state.agentEdit(), next);

    w.state.setAgentEdit(std::nullopt);
    w.settle();
    EXPECT_EQ(w.window->editSheet(), nullptr);
    EXPECT_FALSE(w.state.agentEdit());
}

TEST(HubSheets, CommitRewritesTheSavedMissionKeepingItPausedOrEditsTheDraft)
{
    SheetRig w;
    // A paused mission: editing one of its agents must not resume it.
    const QString paused = w.rig.home() + "/mission-news/done";
    {
        // An empty file is enough, since its presence is the mark. The block closes it before the
        // commit runs.
        QFile f(paused);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    w.window->commit(editOf(QStringLiteral("mission-news"), std::nullopt), named("critic"));
    QFile file(w.missionFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray team = saved.value("satellites").toArray();
    // The mission had one agent, not listed under a name of its own. Adding a second makes the
    // save write both out: the first as "agent", then "critic".
    ASSERT_EQ(team.size(), 2);
    EXPECT_EQ(team.at(0).toObject().value("name").toString(), "agent");
    EXPECT_EQ(team.at(1).toObject().value("name").toString(), "critic");
    EXPECT_EQ(saved.value("title").toString(), "Daily AI News");
    EXPECT_TRUE(QFile::exists(paused));
    // A fresh draft already holds one agent, so 1 means nothing was added. The commit to the
    // missing mission below takes it to 2.
    EXPECT_EQ(w.state.draft().satellites.size(), 1) << "the draft is not touched";

    // A mission that went away meanwhile: the edit lands in the draft.
    w.window->commit(editOf(QStringLiteral("mission-gone"), std::nullopt), named("critic"));
    ASSERT_EQ(w.state.draft().satellites.size(), 2);
    EXPECT_EQ(w.state.draft().satellites.at(0).name, "agent");
    EXPECT_EQ(w.state.draft().satellites.at(1).name, "critic");
}

TEST(HubSheets, TurningToTheNewMissionRowStartsAFreshDraftOnlyFromElsewhere)
{
    SheetRig w;
    SidebarView* sidebar = w.window->sidebar();
    // The draft of a saved mission's edit is not a new mission: the new-mission row starts over.
    MissionDraft editing;
    // The name is what ties a draft to a saved mission; the typed draft further down has a title
    // but no name, and so counts as new.
    editing.name = QStringLiteral("mission-news");
    editing.title = QStringLiteral("Edited");
    w.state.setDraft(editing);
    // The signal is emitted directly, as a click on the row would cause, and the state is checked
    // at once without a settle.
    emit sidebar->chosen(HubState::Selection::editMission());
    EXPECT_TRUE(w.state.draft().title.isEmpty());
    EXPECT_FALSE(w.state.draft().name);

    // A half-typed new mission is kept, from elsewhere and when the row is chosen again.
    MissionDraft typed;
    typed.title = QStringLiteral("Typed");
    w.state.setDraft(typed);
    emit sidebar->chosen(HubState::Selection::mission(QStringLiteral("mission-news")));
    emit sidebar->chosen(HubState::Selection::editMission());
    EXPECT_EQ(w.state.draft().title, "Typed") << "a look elsewhere keeps the draft";
    emit sidebar->chosen(HubState::Selection::editMission());
    EXPECT_EQ(w.state.draft().title, "Typed") << "choosing the row again keeps the draft";
}

TEST(HubSheets, TheEditorsSaveRewritesTheSavedMissionAndClosesTheSheet)
{
    SheetRig w;
    w.state.setAgentEdit(w.member(QStringLiteral("mission-news"), 0));
    w.settle();
    AgentEditor* e = editor(w.window->editSheet());
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->sourceRows().size(), 3);
    auto* hn = e->sourceRows().last()->findChild<QLineEdit*>("value");
    ASSERT_NE(hn, nullptr);
    // Selecting first makes the typing replace "claude" instead of adding to it.
    hn->selectAll();
    QTest::keyClicks(hn, "anthropic");
    QTest::mouseClick(e->confirmButton(), Qt::LeftButton);
    w.settle();

    EXPECT_FALSE(w.state.agentEdit());
    EXPECT_EQ(w.window->editSheet(), nullptr);
    QFile file(w.missionFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject sources = saved.value("sources").toObject();
    EXPECT_EQ(sources.value("hn").toString(), "anthropic");
    EXPECT_EQ(sources.value("reddit").toArray(), QJsonArray{"ClaudeAI"});
    EXPECT_EQ(sources.value("web").toArray(), QJsonArray{"https://news.ycombinator.com"});
    // A mission with one agent is written flat, its sources at the top level; the list appears
    // only with a second agent.
    EXPECT_FALSE(saved.contains("satellites"));

    // Cancel leaves the mission as it is.
    const QByteArray before = [&] {
        QFile f(w.missionFile());
        // A failed read gives empty bytes, which cannot match the saved file in the comparison at
        // the end.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    w.state.setAgentEdit(w.member(QStringLiteral("mission-news"), 0));
    w.settle();
    // Something is typed first, so that Cancel has a change to throw away.
    QTest::keyClicks(editor(w.window->editSheet())->sourceRows().first()->findChild<QLineEdit*>("value"), "x");
    QTest::mouseClick(editor(w.window->editSheet())->cancelButton(), Qt::LeftButton);
    w.settle();
    EXPECT_FALSE(w.state.agentEdit());
    QFile after(w.missionFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST(HubSheets, TheRosterKeepsTheFormsTeamRules)
{
    SheetRig w;
    // A team of two, as the roster edits it.
    w.window->commit(editOf(QStringLiteral("mission-news"), std::nullopt), named("critic"));
    const auto read = [&] {
        QFile f(w.missionFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = read();
    ASSERT_TRUE(before.contains("critic"));
    // member() below takes index 1 from the store, so the store has to have read the team of two,
    // or the index would be out of range.
    w.store->refresh();

    struct Case {
        const char* typed;
        QString reason;
    };
    // The first case clashes with the stored "agent" although only the capital differs: names are
    // compared without regard to case, and the message quotes the spelling typed.
    const Case cases[] = {
        {"Agent", QStringLiteral("Two agents are called \u201CAgent\u201D. Give each agent its own name.")},
        {"news, daily",
         QStringLiteral("An agent's name can't hold \u201C,\u201D or \u201C/\u201D: \u201Cnews, daily\u201D.")},
        {"a/b", QStringLiteral("An agent's name can't hold \u201C,\u201D or \u201C/\u201D: \u201Ca/b\u201D.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        w.state.setAgentEdit(w.member(QStringLiteral("mission-news"), 1));
        w.settle();
        AgentEditor* e = editor(w.window->editSheet());
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->nameField(), nullptr);
        EXPECT_FALSE(e->problemNote()->isVisibleTo(e));
        e->nameField()->selectAll();
        QTest::keyClicks(e->nameField(), c.typed);
        QTest::mouseClick(e->confirmButton(), Qt::LeftButton);
        w.settle();
        // The sheet stays with the reason, and nothing is written.
        EXPECT_EQ(w.window->editSheet(), e);
        EXPECT_TRUE(e->problemNote()->isVisibleTo(e));
        EXPECT_EQ(e->problemNote()->text(), c.reason);
        EXPECT_EQ(read(), before);
        // Cancelling clears the request, so the next case opens a new editor on the stored
        // "critic" with no note showing.
        QTest::mouseClick(e->cancelButton(), Qt::LeftButton);
        w.settle();
        EXPECT_FALSE(w.state.agentEdit());
    }

    // A name of its own goes through.
    w.state.setAgentEdit(w.member(QStringLiteral("mission-news"), 1));
    w.settle();
    AgentEditor* e = editor(w.window->editSheet());
    ASSERT_NE(e, nullptr);
    // The stored name is replaced whole; typed without this, the new letters would join "critic".
    e->nameField()->selectAll();
    QTest::keyClicks(e->nameField(), "reviewer");
    QTest::mouseClick(e->confirmButton(), Qt::LeftButton);
    w.settle();
    EXPECT_EQ(w.window->editSheet(), nullptr);
    EXPECT_TRUE(read().contains("reviewer"));
}

TEST(HubSheets, StartingAMeetingShowsItsRoomAndARefusalKeepsTheSheet)
{
    SheetRig w;
    w.state.setSelection(HubState::Selection::mission("mission-news"));
    w.state.setMeetingSetup(MeetingInvite{QUuid::createUuid(), QStringLiteral("Research")});
    w.settle();
    QTest::keyClicks(meeting(w.window->meetingSheet())->agendaField(), "Budget");
    QTest::mouseClick(meeting(w.window->meetingSheet())->startButton(), Qt::LeftButton);
    w.settle();
    EXPECT_FALSE(w.state.meetingSetup());
    EXPECT_EQ(w.window->meetingSheet(), nullptr);
    EXPECT_EQ(w.state.selection(), HubState::Selection::room("Research"));
    ASSERT_EQ(w.rig.launcher.calls.size(), 1);
    // Nobody ticks a member in this test: "mission-news" follows --with because the sheet starts
    // with it picked.
    EXPECT_EQ(w.rig.launcher.calls.first().args,
              (QStringList{"board", "Research", "--with", "mission-news", "--agenda", "Budget"}));

    // A second call within the minute is turned down: the sheet stays up and says so.
    w.state.setSelection(HubState::Selection::mission("mission-news"));
    // This invite names no team, so the refusal does not depend on calling the same room twice.
    w.state.setMeetingSetup(MeetingInvite{QUuid::createUuid(), QString()});
    w.settle();
    MeetingSetup* again = meeting(w.window->meetingSheet());
    ASSERT_NE(again, nullptr);
    QTest::mouseClick(again->startButton(), Qt::LeftButton);
    w.settle();
    EXPECT_EQ(w.window->meetingSheet(), again);
    EXPECT_TRUE(w.state.meetingSetup());
    // isHidden asks whether the note itself was hidden, whatever the state of the widgets around
    // it.
    EXPECT_FALSE(again->failure()->isHidden());
    // The selection was put back on the mission before this try, so a turn to a room on a refused
    // start would show here.
    EXPECT_EQ(w.state.selection(), HubState::Selection::mission("mission-news"));
    // Still the one call from the first meeting: the refusal came before anything was launched.
    EXPECT_EQ(w.rig.launcher.calls.size(), 1);
}
