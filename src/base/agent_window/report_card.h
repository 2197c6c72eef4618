#pragma once
// What a report card in a mission's run list shows, as rules over the run folder: the report's
// lines, its subject and snippet, the markdown body without the subject line, the kind chip,
// the details rows, which parts of the opened card show, the fuel texts and the batch section.
// Everything is read from the run folder on each call; nothing is kept.
#include "base/agents/run.h"
#include "base/look/fuel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ReportCard {

// Cuts in user-perceived characters; no ellipsis is added.
inline constexpr qsizetype subjectLimit = 140;
inline constexpr qsizetype snippetLimit = 220;

// The tooltip of every fuel text.
inline const QString& fuelHelp = Fuel::help;

// ---- text ----
// The report's non-empty lines, each trimmed of horizontal white space (and a carriage return,
// so a report written with CRLF line ends gives the same lines).
QStringList lines(const std::optional<QString>& result);
// One line without its leading markdown markers (and leading numbers), bold markers, links
// (their text stays) and bare web addresses. Lossy on purpose: "3 things" gives "things".
QString clean(const QString& line);
// The cleaned first line, cut to 140; none without lines, empty when it cleans to nothing.
std::optional<QString> subject(const QStringList& lines);
// The cleaned second and third lines joined by " · ", cut to 220; none when that is empty.
std::optional<QString> snippet(const QStringList& lines);
// `text` without its leading blank lines and without the line that is the subject of `lines`.
QString bodyWithoutSubject(const QString& text, const QStringList& lines);
// The header's title: the subject, else the kind label.
QString title(const std::optional<QString>& subject, const QString& label);

// ---- kind, author, time ----
// The kind chip: the member's name, else "Report", "Done"/"Changed"/"Check" for a check by its
// watch state, else "Pull". Exact, case-sensitive comparisons.
QString label(const std::optional<QString>& satellite, const std::optional<QString>& kind,
              const std::optional<QString>& watchStatus);
QString label(const Run& run);
// The author as shown: "Agent" for the empty name.
QString authorShown(const QString& author);
// The sender tile's symbol.
QString authorSymbol(const QString& author);
// "14:05 (2 hours ago)"; the clock style decides the time.
QString timeText(const QDateTime& date, const QDateTime& now);
// The locale's long date and the time: the time text's tooltip. (The details' date row is the
// run's reportLabel, the name a reply gives the report.)
QString fullDateText(const QDateTime& date);

// ---- fuel ----
// The run's own cost and tokens, 0 where meta.json has none.
Fuel fuelOf(const Run& run);
// The details' fuel: the run and all its members, " with its agents" appended when it has any.
QString fuelText(const Run& run, const QList<Run>& members, bool inTokens);
// "fuel 12k tokens" or "fuel $0.42 at API prices", for the run alone.
QString runFuelText(const Run& run, bool inTokens);

// ---- details ----
struct DetailRow {
    QString name; // "from", "to", "date", "subject", "model", "fuel", "run"
    QString value;
    QString note; // shown after the value in the secondary colour ("  (Daily news)")
    QString tooltip;
    bool operator==(const DetailRow&) const = default;
};
QList<DetailRow> details(const Run& run, const QList<Run>& members, const QString& author, const QString& mission,
                         bool inTokens);

// ---- the opened card ----
enum class Status { done, working, failed };
Status status(const QString& status);
// The working run's notice.
QString workingLabel(const std::optional<QString>& kind);
inline const QString failedLabel = QStringLiteral("This run failed");
inline const QString stoppedLabel = QStringLiteral("Stopped");

// What a card says of a run that has no report to quote, in the line under its header when
// collapsed and beside the spinner when open: a working run's label, its newest step and how
// long it has been at it ("Pulling… · Searching the web · 1:05"); a failed run's failure with
// the last line of its error ("This run failed: rate limited"), or "Stopped" when the user
// stopped it. None for a finished run. `steps` are the run's steps so far (a working run's
// line names the last one); the caller keeps them, so a tick never reads the event stream whole.
struct StatusLine {
    QString text;
    bool failed = false;
    bool operator==(const StatusLine&) const = default;
};
std::optional<StatusLine> statusLine(const Run& run, const QDateTime& now, const QStringList& steps);

// Which parts of the opened card show.
struct Parts {
    bool report = false;  // a finished run with a readable result: report and footer row
    bool batch = false;   // the team's fuel bar and the members' reports
    bool replies = false; // quick replies, Reply and Forward
    bool rating = false;  // Useful / Not
    bool fuel = false;    // the run's fuel text in the footer
    bool operator==(const Parts&) const = default;
};
// A member's run shown as its own card and a heartbeat run are not replied to or rated.
Parts parts(const Run& run, bool hasMembers, bool canReply);
// The same over the facts it depends on.
Parts parts(Status status, bool hasResult, bool hasMembers, bool canReply, bool isMember, bool heartbeat, bool hasCost);
bool isHeartbeat(const Run& run);

inline const QStringList quickReplies{QStringLiteral("Go deeper on the top item"), QStringLiteral("Only what changed"),
                                      QStringLiteral("Turn this into tasks")};
inline const QString useful = QStringLiteral("useful");
inline const QString notUseful = QStringLiteral("not");
// The rating button's symbol: filled when the stored verdict is the button's.
QString ratingSymbol(const QString& verdict, const std::optional<QString>& stored);

// What goes to the owner's phone: the subject (else "Report"), a blank line, the whole report.
QString telegramMessage(const std::optional<QString>& subject, const QString& report);

// ---- the batch section ----
// "From 2 agents: scout, critic": every member counted, only readable names listed.
QString batchTitle(const QList<Run>& members);
// One part of the team's fuel bar: the lead (the card's run) first, then each member.
struct Share {
    QString id; // "lead", the member's name, or "agent" when it cannot be read
    Fuel fuel;
    bool lead = false;
    QString colorKey; // the name the member colour is asked for ("" when unreadable)
    bool operator==(const Share&) const = default;
};
QList<Share> shares(const Run& run, const QList<Run>& members);
// A member entry's label and content.
struct Member {
    QString name;                  // its name, or "agent"
    QString colorKey;              // its name, or ""
    std::optional<QString> fuel;   // the run fuel text, only when the run has a cost
    std::optional<QString> report; // its result, else none (the status word shows)
    QString status;
    bool operator==(const Member&) const = default;
};
Member member(const Run& run, bool inTokens);

} // namespace ReportCard
