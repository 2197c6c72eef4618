#include "base/agents/claude_locator.h"

#include "base/foundation/process_runner.h"
#include "base/shell/zephle.h"
#include "platform/desktop.h"

#include <QFileInfo>
#include <QProcessEnvironment>

namespace ClaudeLocator {

QStringList candidates(const QString& userHome)
{
    return {QStringLiteral("/opt/homebrew/bin/claude"), QStringLiteral("/usr/local/bin/claude"),
            userHome + "/.local/bin/claude", userHome + "/.claude/local/claude"};
}

std::optional<QString> find(const QStringList& candidates, const QString& shell, int shellTimeoutMs)
{
    for (const QString& c : candidates) {
        const QFileInfo fi(c);
        if (fi.isFile() && fi.isExecutable())
            return c;
    }
    // The answer is needed before the first launch can go on, so the shell is waited for here;
    // a login shell that hangs (a prompt in a profile script) is ended at the limit, with
    // everything it started.
    foundation::ProcessRunner::Request request;
    request.program = shell;
    request.args = {QStringLiteral("-lc"), QStringLiteral("command -v claude")};
    request.timeLimitMs = shellTimeoutMs;
    request.ownGroup = true;
    const auto result = foundation::ProcessRunner::runNow(request);
    if (!result.started || result.timedOut)
        return std::nullopt;
    const QString text = QString::fromUtf8(result.out);
    if (text.toUtf8() != result.out) // not valid UTF-8
        return std::nullopt;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> find()
{
    auto& desktop = platform::Desktop::current();
    // The usual install places, then the PATH the desktop session handed us, then the login
    // shell; the engine's search path carries the same folders (Zephle::engineEnv).
    QStringList places = candidates(desktop.folders().home);
    const QString inherited = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"));
    for (const QString& dir : Zephle::searchPathWith(QString(), inherited).split(u':', Qt::SkipEmptyParts))
        places << dir + QStringLiteral("/claude");
    return find(places, desktop.processes().loginShell(), 5000);
}

} // namespace ClaudeLocator
