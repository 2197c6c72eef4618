#pragma once
// The agents window over a copy of the basic data home, with the assistant's briefs, meetings
// and channel conversations written as run folders, for the tests of the lists of those.
#include "base/agents/agent_test_support.h"
#include "base/conversation/chat_archive.h"
#include "base/conversation/report_list.h"
#include "gui/agent_window/hub_window.h"
#include "gui/agent_window/reading_pane.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "support/shots.h"

#include <QApplication>
#include <QMenu>
#include <QStandardPaths>

namespace panetest {

// A conversation of the chat agent: its turns as (id, files); the first starts the session,
// the others resume it.
inline void conversation(agenttest::Rig& rig, const QString& session,
                         const QList<std::pair<QString, agenttest::Files>>& turns)
{
    for (qsizetype i = 0; i < turns.size(); ++i) {
        agenttest::Files f = turns[i].second;
        f.insert("session_id", session.toUtf8());
        if (i > 0)
            f.insert("resume", session.toUtf8());
        if (!f.contains("status"))
            f.insert("status", "done");
        // The store skips a folder until its question is there.
        if (!f.contains("input.md"))
            f.insert("input.md", QStringLiteral("question %1").arg(i + 1).toUtf8());
        rig.run("chat", turns[i].first, f);
    }
}

struct PaneRig {
    agenttest::Rig rig;
    std::unique_ptr<AgentStore> store;
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.panes"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    std::unique_ptr<HubWindow> window;

    explicit PaneRig(const std::function<void(agenttest::Rig&)>& fill = {})
    {
        agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
        if (fill)
            fill(rig);
        store = rig.make();
        clearShelf();
    }
    ~PaneRig() { clearShelf(); }
    // The archive lists and the shared switch live in the standard defaults.
    static void clearShelf()
    {
        platform::Defaults& d = platform::Desktop::current().standardDefaults();
        for (const QString& k : {ChatShelf::archivedKey, ChatShelf::keptKey, ReportList::showArchivedKey})
            d.remove(k);
    }
    HubWindow& open(const HubState::Selection& selection)
    {
        state.setSelection(selection);
        HubWindow::Env env;
        env.missionsOn = [] { return true; };
        env.persona = [] { return QStringLiteral("Pim"); };
        env.look = [] { return qint64(0); };
        env.chatArchived = [](const Conversation& c) { return ChatShelf::isArchived(c); };
        env.now = [] { return QDateTime(QDate(2026, 1, 3), QTime(12, 0)); };
        env.appActive = [] { return false; };
        env.keyWindowTitle = [] { return std::optional<QString>(); };
        window = std::make_unique<HubWindow>(*store, state, env);
        window->resize(980, 640);
        return *window;
    }
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        window->refresh();
    }
    template <class Pane> Pane* pane() const { return qobject_cast<Pane*>(window->reading()->content()); }
    QString runDir(const QString& id) const { return rig.runDir("chat", id); }
    // The archive lists as a fresh reader of the settings file finds them.
    ChatShelf::Lists onDisk() const
    {
        const platform::Defaults& d = platform::Desktop::current().standardDefaults();
        platform::Defaults fresh(d.domain() + QStringLiteral(".reader"), d.filePath());
        return ChatShelf::read(fresh);
    }
    static QAction* action(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    QString shot(const QString& name) { return testshots::save(*window, settings.path(), name); }
    // Where the desktop's Trash keeps a folder moved there.
    static QString trashed(const QString& name)
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/" + name;
    }
};

} // namespace panetest
