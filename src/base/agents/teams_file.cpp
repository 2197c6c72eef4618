/*
 * Keeps each team's objective in one JSON object keyed by team name. The short forms add the data
 * home's path and the shell's log to the forms that take a file. Reading and saving share one
 * loader: a missing file counts as an empty object, one that cannot be read or parsed stops the
 * save. A save rereads the map and changes only its own team's entry.
 */
#include "base/agents/teams_file.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/strict_json.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

// Something is there, a dangling link included.
bool occupied(const QString& path)
{
    // lstat does not follow links, so a dangling link counts as present; the read then fails and
    // no save replaces the link.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

std::optional<QJsonObject> teamsObject(const QString& file, bool* unreadable)
{
    *unreadable = false;
    if (!occupied(file))
        return QJsonObject();
    const auto bytes = foundation::readFile(file);
    const auto object = bytes ? foundation::parseObject(*bytes) : std::nullopt;
    if (!object) {
        *unreadable = true;
        return std::nullopt;
    }
    return object;
}

} // namespace

namespace TeamsFile {

QString path()
{
    static const QString f = Zephle::home() + "/teams.json";
    return f;
}

QString besideAgents(const QString& agentsHome)
{
    // Cleaning drops a trailing slash: "/a/agents/" becomes "/a/agents", whose parent gives
    // "/a/teams.json". Uncleaned, the parent would be "/a/agents" itself.
    return QFileInfo(QDir::cleanPath(agentsHome)).path() + QStringLiteral("/teams.json");
}

QString objective(const QString& team) { return objective(path(), team); }

void setObjective(const QString& team, const QString& objective)
{
    setObjective(path(), team, objective, [](const QString& line) { Log::line(line); });
}

QString objective(const QString& file, const QString& team)
{
    bool unreadable = false;
    const auto teams = teamsObject(file, &unreadable);
    if (!teams)
        return {};
    // Only this team's entry matters: another team's odd entry does not hide this one.
    const QJsonValue objective = teams->value(team).toObject().value(QStringLiteral("objective"));
    return objective.isString() ? objective.toString() : QString();
}

bool setObjective(const QString& file, const QString& team, const QString& objective,
                  const std::function<void(const QString&)>& log)
{
    if (team.isEmpty())
        return false;
    bool unreadable = false;
    auto teams = teamsObject(file, &unreadable);
    if (!teams) {
        // Writing a fresh map would lose whatever the file holds.
        log(QStringLiteral("teams: teams.json cannot be read; not saving the objective of ") + team);
        return false;
    }
    if (objective.isEmpty())
        teams->remove(team);
    else
        teams->insert(team, QJsonObject{{QStringLiteral("objective"), objective}});
    return foundation::writeFileAtomically(file, foundation::toSortedPrettyJson(*teams));
}

} // namespace TeamsFile
