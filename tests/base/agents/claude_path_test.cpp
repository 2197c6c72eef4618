// The store's kept claude path: a claude installed after the first look, or one removed since,
// is found by the next launch that asks, without a restart.
#include "base/agents/agent_store.h"
#include "base/agents/agent_test_support.h"
#include "base/agents/claude_locator.h"
#include "base/shell/zephle.h"
#include "support/files.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ClaudePath, SearchedAgainUntilFoundAndWhenItGoes)
{
    agenttest::Rig rig;
    const QString claude = rig.dir.path() + "/tools/claude";
    int searches = 0;
    AgentStore::Deps d = rig.deps();
    d.findClaude = [&] {
        ++searches;
        return QFile::exists(claude) ? std::optional<QString>(claude) : std::nullopt;
    };
    AgentStore store(std::move(d));

    // Not installed yet: every launch that needs it looks again.
    EXPECT_EQ(store.claudePath(), std::nullopt);
    EXPECT_EQ(store.claudePath(), std::nullopt);
    EXPECT_EQ(searches, 2);

    // Installed meanwhile: found, then kept while it is there.
    support::touch(claude, true);
    EXPECT_EQ(store.claudePath(), claude);
    EXPECT_EQ(store.claudePath(), claude);
    EXPECT_EQ(searches, 3);

    // Gone (uninstalled, or moved by an update): searched for again.
    ASSERT_TRUE(QFile::remove(claude));
    EXPECT_EQ(store.claudePath(), std::nullopt);
    EXPECT_EQ(searches, 4);
}

TEST(ClaudePath, FoundOnThePathTheSessionHandedUs)
{
    // A desktop session's PATH names a folder none of the usual install places are in, and a
    // login shell may reset PATH in its profile: the session's own PATH is searched before it.
    QTemporaryDir dir;
    const QString claude = dir.path() + "/bin/claude";
    support::touch(claude, true);
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path() + "/bin:") + saved);
    const auto found = ClaudeLocator::find();
    qputenv("PATH", saved);
    EXPECT_EQ(found, claude);
    // The engine's search path carries the same folder, after the fixed ones.
    EXPECT_EQ(Zephle::searchPathWith("/a:/b", dir.path() + "/bin:relative"), "/a:/b:" + dir.path() + "/bin");
}
