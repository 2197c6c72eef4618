/*
 * Derives the path of teams.json, beside the home folder.
 */
#include "base/agents/agent_store.h"

#include <QDir>
#include <QFileInfo>

QString AgentStore::ownTeamsFile() const
{
    // Without cleanPath, a trailing slash, as in /a/agents/, would make path() give /a/agents
    // instead of /a.
    return QFileInfo(QDir::cleanPath(deps_.home)).path() + QStringLiteral("/teams.json");
}
