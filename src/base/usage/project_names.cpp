/*
 * Turns folder keys into readable project names by replacing known parts of the text. The order
 * matters: agent folders return early, then the home part becomes "~/", and the last step looks
 * for that "~/".
 */
#include "base/usage/project_names.h"

#include "base/shell/app_name.h"

#include <QDir>

namespace ProjectNames {

// "/home/ann/my.app" becomes "-home-ann-my-app". The way back is lost, since "my-app" gives the
// same key.
QString folderKey(const QString& path)
{
    QString key = path;
    for (QChar& c : key) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            c = u'-';
    }
    return key;
}

QString project(const QString& key, const QString& appName, const QString& homeFolder)
{
    const QString agents = QStringLiteral("-agents-");
    // For an application called App, "-x-agents-topic-3" reads "App: topic 3".
    if (const qsizetype at = key.indexOf(agents); at >= 0)
        return appName + QStringLiteral(": ")
               + key.mid(at + agents.size()).replace(QStringLiteral("topic-"), QStringLiteral("topic "));
    QString name = key;
    // A home of "/" would make every "-" a home folder: only a real folder counts.
    const QString home = QDir::cleanPath(homeFolder);
    if (home.size() > 1)
        name.replace(folderKey(home) + u'-', QStringLiteral("~/"));
    const QString worktree = QStringLiteral("--claude-worktrees-");
    // "~/app--claude-worktrees-fix" reads "~/app (worktree fix)".
    if (const qsizetype at = name.indexOf(worktree); at >= 0)
        name = name.left(at) + QStringLiteral(" (worktree ") + name.mid(at + worktree.size()) + u')';
    // "~/repos-app" becomes "app"; without the home replacement above there would be nothing to
    // match.
    return name.remove(QStringLiteral("~/repos-"));
}

QString source(const QString& key, const QString& appName)
{
    return key == QLatin1String("zephle") ? appName + QStringLiteral("'s agents")
                                          : QStringLiteral("Claude Code sessions");
}

QString project(const QString& key) { return project(key, AppName::shown(), QDir::homePath()); }

QString source(const QString& key) { return source(key, AppName::shown()); }

} // namespace ProjectNames
