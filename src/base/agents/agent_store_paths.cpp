/*
 * Names the store's two places under the data home and finds the `claude` executable. The search
 * tries the candidate files in order and starts a login shell only when none is an executable
 * file, blocking the caller while the shell answers. The overload without arguments feeds it the
 * desktop's home folder and login shell.
 */
#include "base/agents/agent_store.h"

#include "base/shell/zephle.h"
#include "platform/desktop.h"

#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <unistd.h>

QString AgentStore::home()
{
    // Worked out on the first call and kept, so a later change of Zephle::home() does not show
    // here.
    static const QString h = Zephle::home() + "/agents";
    return h;
}

QString AgentStore::teamsFile()
{
    static const QString f = Zephle::home() + "/teams.json";
    return f;
}

QStringList AgentStore::claudeCandidates(const QString& userHome)
{
    return {QStringLiteral("/opt/homebrew/bin/claude"), QStringLiteral("/usr/local/bin/claude"),
            userHome + "/.local/bin/claude", userHome + "/.claude/local/claude"};
}

std::optional<QString> AgentStore::findClaude(const QStringList& candidates, const QString& shell, int shellTimeoutMs)
{
    for (const QString& c : candidates) {
        const QFileInfo fi(c);
        if (fi.isFile() && fi.isExecutable())
            return c;
    }
    QProcess sh;
    // Profile scripts' error text goes to the app's own standard error and cannot mix with the
    // path read below.
    sh.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Its own process group, so a shell that hangs is ended with everything it started.
    sh.setChildProcessModifier([] { ::setpgid(0, 0); });
    sh.start(shell, {QStringLiteral("-lc"), QStringLiteral("command -v claude")});
    // The limit counts anew for the start and for the finish: with 5000 ms, plus the 2 s after a
    // kill, a call can block for almost 12 s.
    if (!sh.waitForStarted(shellTimeoutMs))
        return std::nullopt;
    // A login shell that hangs (a prompt in a profile script) must not hold the app for ever.
    if (!sh.waitForFinished(shellTimeoutMs)) {
        ::kill(-static_cast<pid_t>(sh.processId()), SIGKILL);
        sh.waitForFinished(2000);
        return std::nullopt;
    }
    const QByteArray out = sh.readAllStandardOutput();
    const QString text = QString::fromUtf8(out);
    if (text.toUtf8() != out)   // not valid UTF-8
        return std::nullopt;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> AgentStore::findClaude()
{
    auto& desktop = platform::Desktop::current();
    return findClaude(claudeCandidates(desktop.folders().home), desktop.processes().loginShell(), 5000);
}
