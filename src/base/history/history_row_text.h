#pragma once
// The texts of the history window's rows and detail: a session's detail line, a turn's prompt
// line and time, the detail's count line, the segment titles. Pure, so the views only show them.
#include "base/history/history_session.h"
#include "base/history/history_turn.h"
#include "base/history/pinned_turn.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace HistoryRowText {

// The session's name on its row's one line: a custom title may hold line feeds or other
// control characters, which would break the row (the engine cuts only a prompt's title).
QString sessionName(const HistorySession& s);
// "shop · 3 prompts · 2 images · 3 hours ago": the project's folder name, then the prompt count
// (or "started by Claude"), the pictures when there are any and the end relative to `now`.
QString sessionDetail(const HistorySession& s, const QDateTime& now,
                      const QTimeZone& zone = QTimeZone::systemTimeZone());
// The pills after a session's name: "fork" for a fork, "archived" for an archived session
// while the list shows more than the active ones (`status` is the filter's).
QStringList sessionPills(const HistorySession& s, const QString& status);
// The prompt as a row shows it: "(an image)" for a prompt that was only a picture, behind
// "Started by Claude: " when another session wrote it.
QString turnPrompt(const HistoryTurn& t);
QString pinnedPrompt(const PinnedTurn& p);
// The turn's time in a row (short date) and in the detail (full date), both with the short time
// of day; empty when `at` is not a time with fractional seconds.
QString rowTime(const HistoryTurn& t, const QLocale& locale = QLocale(),
                const QTimeZone& zone = QTimeZone::systemTimeZone());
QString detailTime(const HistoryTurn& t, const QLocale& locale = QLocale(),
                   const QTimeZone& zone = QTimeZone::systemTimeZone());
// "12 tool calls · 999 tokens out · 12k in".
QString countLine(const HistoryTurn& t);
// Where Claude Code recorded far fewer output tokens than the answer's text holds: "Recorded as 3
// tokens out for 7899 characters of answer: …"; empty for a turn recorded plausibly.
QString shortOutLine(const HistoryTurn& t);
// "950 out".
QString outLine(const HistoryTurn& t);
// "Turns · 12" and "Images · 3", from the session record.
QString turnsSegment(const HistorySession& s);
QString imagesSegment(const HistorySession& s);
// "4 from all sessions".
QString pinnedAnswersLine(qsizetype count);
// "1 sessions in another account".
QString otherAccountLine(qint64 count);
// The first 120 characters of a prompt, the help text of its pictures in the grid.
QString pictureHelp(const HistoryTurn& t);

// The detail lays out only this much of a long prompt or answer: a label wrapping millions of
// characters holds the window for many seconds, and no one reads that far in a column.
inline constexpr qsizetype detailChars = 20'000;
// The first detailChars of `text`, never half a surrogate pair.
QString detailPart(const QString& text);
// "Showing the first 20,000 of 1,234,567 characters."; empty when the whole text shows.
QString detailCutLine(const QString& text);

} // namespace HistoryRowText
