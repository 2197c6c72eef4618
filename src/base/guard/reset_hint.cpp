/*
 * Supplies the hint's wording with the caller's application name put in, and copies a command the
 * caller has built.
 */
#include "base/guard/reset_hint.h"

#include "platform/pasteboard.h"

namespace ResetHint {

// Ends in a colon, so the command belongs directly after it.
QString explanation(const QString& app)
{
    return QStringLiteral("Switch on, but still not working? macOS is holding an old switch from an earlier ") + app
           + QStringLiteral(". Reset it in Terminal, then reopen and turn ") + app + QStringLiteral(" on again:");
}

QString reopenLabel(const QString& app) { return QStringLiteral("Reopen ") + app; }

void copy(platform::Pasteboard& pasteboard, const QString& command)
{
    pasteboard.clearContents();
    pasteboard.setString(command);
}

} // namespace ResetHint
