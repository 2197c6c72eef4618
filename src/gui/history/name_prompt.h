#pragma once
// The modal prompt for a name (a new folder, a renamed one): the message over a field holding
// the proposed name, the confirming button and Cancel. Gives the name without blanks and tabs
// at its ends; none when cancelled or left blank.
#include <QString>
#include <functional>
#include <optional>

namespace NamePrompt {

using Ask = std::function<std::optional<QString>(const QString& message, const QString& name, const QString& button)>;
std::optional<QString> ask(const QString& message, const QString& name, const QString& button);

} // namespace NamePrompt
