#pragma once
// Where the `claude` command-line agent is: the first executable of the usual install places,
// else what the user's login shell finds with "command -v claude".
#include <QString>
#include <QStringList>
#include <optional>

namespace ClaudeLocator {

std::optional<QString> find();
// The same with its inputs passed in; the shell gets `shellTimeoutMs` to answer.
std::optional<QString> find(const QStringList& candidates, const QString& shell, int shellTimeoutMs);
// The usual install places under a user's home.
QStringList candidates(const QString& userHome);

} // namespace ClaudeLocator
