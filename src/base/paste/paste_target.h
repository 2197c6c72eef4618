#pragma once
// Where pastes go: the user's choice under "pasteTarget".
#include <QList>
#include <QString>
#include <optional>

namespace platform {
class Defaults;
}

enum class PasteTarget { claude, grok, chat, front, clipboard };

namespace PasteTargets {
// Every target, in the settings picker's order.
const QList<PasteTarget>& all();
QString rawValue(PasteTarget t);
std::optional<PasteTarget> fromRawValue(const QString& raw);
// The picker's label; `appName` is this application's shown name, `chatAllowed` whether the
// edition has the assistant's chat.
QString label(PasteTarget t, const QString& appName, bool chatAllowed);
// The stored choice; absent, of another type or no raw value: claude.
PasteTarget current(const platform::Defaults& defaults);
void store(platform::Defaults& defaults, PasteTarget t);
// "Grok Bot" for the second chat app's target, "Claude" for every other.
QString chatAppName(PasteTarget t);
} // namespace PasteTargets
