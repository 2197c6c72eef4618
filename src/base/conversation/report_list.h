#pragma once
// What the lists of briefs, meetings and channel conversations show: which conversations are
// listed (the archived ones only while the shared switch says so), the archived count, and the
// texts of a report card and of a channel row. The panes only draw these.
#include "base/agents/conversation.h"
#include "base/conversation/conversation_settings.h"
#include "base/look/clock_style.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {
class Defaults;
}

namespace ReportList {

// One switch for the briefs, the meeting room and every channel place.
inline const QString& showArchivedKey = conversation_settings::showArchivedReports.key;
// False when unset or not a Boolean.
bool showArchived(const platform::Defaults& defaults);
void setShowArchived(platform::Defaults& defaults, bool show);

inline const QString nothingYet = QStringLiteral("Nothing here yet.");
inline const QString nothingHere = QStringLiteral("Nothing here.");
inline const QString writing = QStringLiteral("Writing\u2026");
inline const QString callMeeting = QStringLiteral("Call a meeting");
inline const QString open = QStringLiteral("Open");
inline const QString archive = QStringLiteral("Archive");
inline const QString unarchive = QStringLiteral("Unarchive");
inline const QString moveToTrash = QStringLiteral("Move to Trash");
inline constexpr double archivedOpacity = 0.55;

using Archived = std::function<bool(const Conversation&)>;

// The conversations named by `ids`, in that order; ids no longer there are skipped.
QList<Conversation> pick(const QList<Conversation>& all, const QStringList& ids);
// All of them while archived ones are shown, else those not archived, in their order.
QList<Conversation> shown(const QList<Conversation>& chats, bool showArchived, const Archived& archived);
qsizetype archivedCount(const QList<Conversation>& chats, const Archived& archived);
// "Archived (3)".
QString toggleTitle(qsizetype count);
// Every turn of every conversation, in order: what the pane marks seen when it comes on screen.
QList<Run> turns(const QList<Conversation>& chats);

// The card's date: the first turn's start as a brief date, " · " and the time on the user's
// clock; empty without a date.
QString cardDate(const Conversation& chat, const Clock::Context& clock);
// " · 3 messages" from two turns on, else empty.
QString messages(const Conversation& chat);
// "About: " and the agenda when the meeting has an agenda file (an empty one included).
std::optional<QString> agendaLine(const Conversation& chat);
// "In the room: " and the attendees when there are any.
std::optional<QString> attendeesLine(const Conversation& chat);
// The first turn's cleaned report; none without turns or a readable result.md.
std::optional<QString> report(const Conversation& chat);

// A channel row: the first turn's question (empty without turns), the last turn's cleaned answer
// run into one line, and the meta line: the last turn's start as a brief date with the locale's
// short time, then " · N messages" from two turns on.
QString question(const Conversation& chat);
std::optional<QString> preview(const Conversation& chat);
QString channelMeta(const Conversation& chat, const QLocale& locale, const QTimeZone& zone);

} // namespace ReportList
