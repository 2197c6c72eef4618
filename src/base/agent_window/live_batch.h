#pragma once
// What the live card of a team batch under way shows: the lead's line (writing the report,
// waiting for whom, or done without a report) and one row per team agent (what it does now,
// for how long, its steps, its model and what it cost). Worked out afresh on every draw from
// the runs and their folders; the card redraws once a second so elapsed times move.
#include "base/agents/run.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace LiveBatch {

inline const QString starting = QStringLiteral("starting\u2026");
inline const QString noSteps = QStringLiteral("No steps yet.");
inline const QString leadSymbol = QStringLiteral("person.2.fill");
inline const QString doneSymbol = QStringLiteral("checkmark.circle.fill");
inline const QString failedSymbol = QStringLiteral("xmark.circle.fill");

// The last piece of a text split at line feeds (the whole text when it holds none).
QString lastLine(const QString& text);

// A member's run: the first of `pulls` whose "satellite" file names the member exactly.
std::optional<Run> memberRun(const QString& member, const QList<Run>& pulls);

// The members of `team` still at work, in team order: those without a run and those whose run
// is "working".
QStringList waiting(const QStringList& team, const QList<Run>& pulls);

// The time since `since` as minutes and seconds, "62:05"; a start after `now` gives "0:00".
QString elapsed(const QDateTime& since, const QDateTime& now);

// What the card's texts depend on besides the runs.
struct Context {
    QDateTime now;
    bool inTokens = true;                                             // Fuel::inTokens
    std::function<QString(const std::optional<QString>&)> modelLabel; // ModelChoices::label when unset
};

// The lead's line and whether its spinner turns.
QString leadStatus(const std::optional<Run>& report, const QStringList& team, const QList<Run>& pulls);
bool leadSpins(const std::optional<Run>& report, const QStringList& team, const QList<Run>& pulls);

struct Member {
    enum class Mark { none, working, done, failed };
    QString name;
    QString letter; // the badge: the name's first character, upper-cased
    QString status; // one line
    Mark mark = Mark::none;
    std::optional<QString> elapsed; // working runs with a date
    QStringList steps;              // oldest first, as written
    std::optional<QString> model;   // "on Sonnet 4.5"; only for a run that names a model
    bool operator==(const Member&) const = default;
};
Member member(const QString& name, const std::optional<Run>& run, const Context& context);

struct Card {
    QString lead;
    bool spinning = false;
    QList<Member> members; // one per team agent, in team order
    bool operator==(const Card&) const = default;
};
Card card(const QList<Run>& pulls, const std::optional<Run>& report, const QStringList& team, const Context& context);

} // namespace LiveBatch
