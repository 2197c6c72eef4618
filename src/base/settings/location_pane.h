#pragma once
// What the Location and Chief of Staff panes say beside the states their services give.
#include <QString>

namespace LocationPane {

inline const QString allowLabel = QStringLiteral("Allow Location\u2026");
inline const QString shareLabel = QStringLiteral("Tell agents where I am");
inline const QString footer = QStringLiteral(
    "For \"closest Chipotle\" and the like. While on, your neighbourhood and coordinates go into each agent's "
    "instructions (so to Claude with the request), refreshed every 10 minutes. Off, and the file is deleted.");
// Where no location service answers (a Linux desktop: the platform says restricted), the pane
// says so and asks for nothing.
inline const QString unavailable = QStringLiteral(
    "Location is not available on this computer: no location service answers here, so agents are never told "
    "where you are.");
inline constexpr int restrictedStatus = 1;
// The switch can always be turned off: sharing that is on while the permission is gone must
// still be stoppable, so only turning it on needs the permission.
inline bool shareEnabled(bool allowed, bool sharing) { return allowed || sharing; }

inline const QString chiefHeader = QStringLiteral("Chief of staff");
inline const QString calendarAllow = QStringLiteral("Allow Calendar\u2026");
inline const QString mailAllow = QStringLiteral("Allow Mail\u2026");
inline const QString mailUnasked = QStringLiteral("Asked the first time Chief reads mail");
inline QString mailRow(const QString& note) { return note.isEmpty() ? mailUnasked : note; }
inline const QString chiefFooter = QStringLiteral("Agents can read your calendar and inbox on this Mac, and open "
                                                  "drafts in Mail for you to send. Nothing is ever sent for you.");

} // namespace LocationPane
