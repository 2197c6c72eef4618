// The agents window's two sheets, up exactly while their request is set and clearing it when
// dismissed, and the write-back of an edited agent to the saved mission or the draft.
#include "base/agents/agent_test_support.h"
#include "gui/agent_window/hub_window.h"
#include "gui/agent_window/sidebar_view.h"
#include "platform/defaults.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

struct SheetRig {
    agenttest::Rig rig;
    std::unique_ptr<AgentStore> store;
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.sheets"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    std::unique_ptr<HubWindow> window;

    SheetRig()
    {
        agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
        store = rig.make();
        HubWindow::Env env;
        env.missionsOn = [] { return true; };
        env.persona = [] { return QStringLiteral("Pim"); };
        env.look = [] { return qint64(0); };
        env.chatArchived = [](const Conversation&) { return false; };
        env.now = [] { return QDateTime(QDate(2026, 1, 3), QTime(12, 0)); };
        env.appActive = [] { return false; };
        env.keyWindowTitle = [] { return std::optional<QString>(); };
        window = std::make_unique<HubWindow>(*store, state, env);
        window->show();
    }
    void settle()
    {
        QCoreApplication::processEvents();
        window->refresh();
        QCoreApplication::processEvents();
    }
    QString missionFile() const { return rig.home() + "/mission-news/mission.json"; }
};

QString sheetText(QDialog* d)
{
    const auto* label = d->findChild<QLabel*>();
    return label ? label->text() : QString();
}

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

    w.state.setAgentEdit(editOf(QStringLiteral("mission-news"), 0));
    w.state.setMeetingSetup(MeetingInvite{QUuid::createUuid(), QStringLiteral("Research")});
    w.settle();
    QDialog* edit = w.window->editSheet();
    QDialog* meeting = w.window->meetingSheet();
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(meeting, nullptr);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheetText(edit).contains("mission-news")) << sheetText(edit).toStdString();
    EXPECT_TRUE(sheetText(meeting).contains("Research")) << sheetText(meeting).toStdString();

    // Redraws keep the same sheet up.
    w.settle();
    EXPECT_EQ(w.window->editSheet(), edit);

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
    QPointer<QDialog> first = w.window->editSheet();
    ASSERT_TRUE(first);
    EXPECT_TRUE(sheetText(first).contains("new mission")) << sheetText(first).toStdString();

    const AgentEditTarget next = editOf(QStringLiteral("mission-news"), 1);
    w.state.setAgentEdit(next);
    w.settle();
    ASSERT_NE(w.window->editSheet(), nullptr);
    EXPECT_NE(w.window->editSheet(), first.data());
    EXPECT_TRUE(!first || !first->isVisible());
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
        QFile f(paused);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    w.window->commit(editOf(QStringLiteral("mission-news"), std::nullopt), named("critic"));
    QFile file(w.missionFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray team = saved.value("satellites").toArray();
    ASSERT_EQ(team.size(), 2);
    EXPECT_EQ(team.at(0).toObject().value("name").toString(), "agent");
    EXPECT_EQ(team.at(1).toObject().value("name").toString(), "critic");
    EXPECT_EQ(saved.value("title").toString(), "Daily AI News");
    EXPECT_TRUE(QFile::exists(paused));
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
    MissionDraft typed;
    typed.title = QStringLiteral("Typed");
    w.state.setDraft(typed);
    emit sidebar->chosen(HubState::Selection::editMission());
    EXPECT_TRUE(w.state.draft().title.isEmpty());

    w.state.setDraft(typed);
    emit sidebar->chosen(HubState::Selection::editMission());
    EXPECT_EQ(w.state.draft().title, "Typed") << "choosing the row again keeps the draft";
}
