/*
 * Checks how `find` gets the path of the claude program, using files and shell scripts made in a
 * temporary folder. The candidate list, the shell and the time limit are passed in, so the results
 * do not depend on what the machine has installed. A candidate that can be run wins; with none,
 * the shell's trimmed output is the answer.
 */
#include "base/agents/claude_locator.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using support::touch;

namespace {

void script(const QString& path, const QByteArray& body)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    // Closed before it is run: Linux refuses to execute a file still open for writing.
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
}

} // namespace

TEST(ClaudeLocator, TakesTheFirstExecutableCandidate)
{
    QTemporaryDir dir;
    const QString a = dir.path() + "/a/claude", b = dir.path() + "/b/claude";
    touch(a, false); // not executable: skipped
    touch(b, true);
    EXPECT_EQ(ClaudeLocator::find({a, b}, "/bin/false", 2000), b);
    EXPECT_EQ(ClaudeLocator::candidates("/home/ann"),
              (QStringList{"/opt/homebrew/bin/claude", "/usr/local/bin/claude", "/home/ann/.local/bin/claude",
                           "/home/ann/.claude/local/claude"}));
}

TEST(ClaudeLocator, AsksTheLoginShellLast)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray body;
        std::optional<QString> want;
    };
    const Case cases[] = {
        {"echo '  /srv/bin/claude  '\n", QString("/srv/bin/claude")},
        {"printf ' \\n\\t\\n'\n", std::nullopt},
        {"exit 1\n", std::nullopt},
        {"printf '\\377\\376'\n", std::nullopt}, // not UTF-8
        {"[ \"$1\" = -lc ] && [ \"$2\" = 'command -v claude' ] && echo ok\n", QString("ok")},
        {"sleep 30\n", std::nullopt}, // a hanging shell is given up
    };
    int i = 0;
    for (const Case& c : cases) {
        const QString shell = dir.path() + QStringLiteral("/sh%1").arg(i++);
        script(shell, c.body);
        // The one candidate does not exist, so what comes back is the script's doing.
        EXPECT_EQ(ClaudeLocator::find({dir.path() + "/none/claude"}, shell, 1500), c.want) << c.body.constData();
    }
    EXPECT_EQ(ClaudeLocator::find({}, dir.path() + "/no-such-shell", 1000), std::nullopt);
}
