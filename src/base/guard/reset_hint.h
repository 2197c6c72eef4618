#pragma once
// The reset hint's words and its copy: when the accessibility switch is on but does not take,
// macOS may hold an earlier copy's entry, which the user removes in Terminal. The application
// never runs the command itself.
#include <QString>

namespace platform {
class Pasteboard;
}

namespace ResetHint {

QString explanation(const QString& appName);
// "Reopen " and the application's name.
QString reopenLabel(const QString& appName);
// Replaces everything on the pasteboard with exactly the command, as plain text.
void copy(platform::Pasteboard& pasteboard, const QString& command);

} // namespace ResetHint
