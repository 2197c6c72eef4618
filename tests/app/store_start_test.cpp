// The real app with agents in its data home and the built engine as its root: the agent store
// runs from the start, and the main menu lists the store's agents.
#include "app/app_process.h"
#include "support/test_paths.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QString kEngineRoot = support::engineRoot();

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
}

// A sandbox whose ~/.zephle holds a mission agent, a plain one and a hidden one, and whose
// engine root is the built engine.
struct AgentsSandbox : AppSandbox {
    AgentsSandbox()
    {
        const QString agents = home() + "/.zephle/agents";
        write(agents + "/scout/persona.md", "# Scout\n\n> Looks around.\n");
        write(agents + "/scout/mission.json", R"({"brief": "Look around.", "title": "Morning scan"})");
        write(agents + "/notes/persona.md", "# Notes\n");
        write(agents + "/quiet/persona.md", "# Quiet\n");
        write(agents + "/quiet/agent.json", R"({"hidden": true})");
    }

    std::unique_ptr<QProcess> launch(const QStringList& args) const
    {
        QProcessEnvironment e = env();
        e.insert("ZEPHLE_ROOT", kEngineRoot);
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(e);
        p->start(binary(), args);
        p->waitForStarted(10000);
        return p;
    }
};

} // namespace

TEST(StoreStart, TheStoreRunsFromTheStartOverTheDataHomeAndTheEngineRoot)
{
    AgentsSandbox box;
    auto app = box.launch({});
    ASSERT_TRUE(box.waitForLog("agents: store running, ")) << box.log().constData();

    const QString log = QString::fromUtf8(box.log());
    const QRegularExpression line(QStringLiteral("agents: store running, (\\d+) agents, engine root (.*)\n"));
    const auto m = line.match(log);
    ASSERT_TRUE(m.hasMatch()) << log.toStdString();
    EXPECT_EQ(m.captured(2), kEngineRoot);
    // The two visible agents of the data home, and the engine's own visible ones.
    EXPECT_GE(m.captured(1).toInt(), 2);
    EXPECT_LT(log.indexOf(" starting ("), m.capturedStart()) << "made after the start";
    EXPECT_EQ(log.count(QStringLiteral("agents: store running")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("agent list: not available"))) << log.toStdString();

    EXPECT_EQ(AppSandbox::stop(*app), 0);
}

TEST(StoreStart, TheMainMenuListsTheStoresAgentsInOrder)
{
    AgentsSandbox box;
    auto app = box.launch({"--menu-dump"});
    ASSERT_TRUE(app->waitForFinished(30000)) << box.log().constData();
    EXPECT_EQ(app->exitCode(), 0);
    const QString out = QString::fromUtf8(app->readAllStandardOutput());

    // A mission agent shows its mission's title, a plain one its capitalised name; a hidden
    // agent has no row. The rows follow the store's order, by folder name.
    const qsizetype notes = out.indexOf(QStringLiteral("Open Notes…"));
    const qsizetype scout = out.indexOf(QStringLiteral("Open Morning scan…"));
    EXPECT_GE(notes, 0) << out.toStdString();
    EXPECT_GT(scout, notes) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Quiet"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Open Scout"))) << out.toStdString();
}
