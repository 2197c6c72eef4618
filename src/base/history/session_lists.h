#pragma once
// Which sessions the sidebar shows, in which order and under which headings. Pure functions of
// the loaded sessions, the pins and folders and the user's choices; nothing is kept between
// calls, so every read follows the latest state.
#include "base/history/history_folder.h"
#include "base/history/history_session.h"
#include "base/history/session_filters.h"
#include "base/history/session_group.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

namespace SessionLists {

// The grouping in force: "date", "project" or "none".
QString group(const SessionFilters& f);
// The order in force: "recency" or "alpha".
QString sort(const SessionFilters& f);
// True when the status or not-in-the-app filter differs from its default.
bool filtered(const SessionFilters& f);

// The search test: the shown name or the first prompt contains the search text, any case.
bool matches(const HistorySession& s, const QString& search);
// The status and the not-in-the-app test.
bool passes(const HistorySession& s, const SessionFilters& f);

// Newest first (no date counts as the earliest), then, under "alpha", by name; both stable.
void sortSessions(QList<HistorySession>& sessions, const QString& sort);

// The date heading of a moment seen at `now` in `zone`: "Today", "Yesterday", "Previous 7 days",
// "Previous 30 days", the month and year, or "Older" without a date.
QString bucket(const std::optional<QDateTime>& date, const QDateTime& now,
               const QTimeZone& zone = QTimeZone::systemTimeZone());

// The folder that holds the session: its entry in `inFolder` when that names an existing folder.
std::optional<HistoryFolder> folderOf(const HistorySession& s, const QList<HistoryFolder>& folders,
                                      const QHash<QString, QString>& inFolder);

// The main list: not pinned, in no existing folder, headless only with `showRuns`, through the
// search and the status test; in the loaded order.
QList<HistorySession> shown(const QList<HistorySession>& sessions, const QStringList& pinned,
                            const QList<HistoryFolder>& folders, const QHash<QString, QString>& inFolder,
                            const SessionFilters& f);
// `shown` sorted and cut into headings.
QList<SessionGroup> groups(const QList<HistorySession>& shown, const SessionFilters& f, const QDateTime& now,
                           const QTimeZone& zone = QTimeZone::systemTimeZone());
// The sorted sessions filed in `folder` (not pinned, through the search and the status test;
// headless ones too).
QList<HistorySession> inFolder(const HistoryFolder& folder, const QList<HistorySession>& sessions,
                               const QStringList& pinned, const QHash<QString, QString>& inFolder,
                               const SessionFilters& f);
// The pinned sessions in pin order that are loaded and pass the search (no other filter).
QList<HistorySession> pinnedShown(const QList<HistorySession>& sessions, const QStringList& pinned,
                                  const QString& search);

} // namespace SessionLists
