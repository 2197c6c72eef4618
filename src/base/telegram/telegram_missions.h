#pragma once
// The owner's view of the missions on Telegram: one plain-text message with a header of counts
// and a short card per mission (what it is, when it runs, how it last went, what it reads, the
// two commands that act on it), and the lookup that turns a name typed in a command into the
// mission it means, forgiving case, spaces and punctuation and taking a prefix. Both read the
// agent store as it is at the call.
#include "base/agents/agent.h"

#include <QDateTime>
#include <QString>
#include <optional>

class AgentStore;

namespace telegram_missions {

// How replies name an agent: its mission's title; without a mission, the persona's name for
// "chat" and the folder name capitalised word by word for any other.
QString displayName(const Agent& agent, const QString& persona);
// The folder name without its leading "mission-".
QString shortName(const Agent& agent);
// What typed names are compared by: lower case, letters and digits only (of any script).
QString key(const QString& text);

// The list message; `now` is what the last pulls are told relative to, `appName` how the
// empty list's advice names this application.
QString list(const AgentStore& store, const QString& appName, const QDateTime& now);

// The mission a typed name means: the first whose display, short or folder name matches it
// exactly, else the first whose display or short name begins with it; none for a name
// without letters or digits.
std::optional<Agent> named(const AgentStore& store, const QString& typed, const QString& persona);

} // namespace telegram_missions
