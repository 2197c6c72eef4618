#pragma once
// The agents feature's single store. This file holds the store's static members: the agents
// folder, the team objectives file and the search for the `claude` agent.
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class AgentStore : public QObject {
    Q_OBJECT
public:
    // agents/ in the data home: one folder per agent.
    static QString home();
    // teams.json in the data home.
    static QString teamsFile();

    // The `claude` agent: the first executable of the usual install places, else what the
    // user's login shell finds with "command -v claude".
    static std::optional<QString> findClaude();
    // The same with its inputs passed in; the shell gets `shellTimeoutMs` to answer.
    static std::optional<QString> findClaude(const QStringList& candidates, const QString& shell, int shellTimeoutMs);
    static QStringList claudeCandidates(const QString& userHome);
};
