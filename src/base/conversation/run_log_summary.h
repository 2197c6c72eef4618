#pragma once
// The texts of a run's step list and tool log: the step list's title and the log's one-line
// summary of the run (its model, status, turns, duration, exit code and fuel).
#include "base/agents/run.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

namespace RunLogText {

inline const QString logTitle = QStringLiteral("Log");
inline const QString noCalls = QStringLiteral("No tool calls.");
inline const QString showFolder = QStringLiteral("Show run folder in Finder");
// A call shows at most this many lines, its result at most this many.
inline constexpr int callLines = 2;
inline constexpr int resultLines = 12;

// "1 step", "2 steps".
QString stepsTitle(qsizetype count);

// What the summary is made of; `meta` is meta.json's object (empty when missing or unreadable).
struct SummaryInputs {
    std::optional<QString> model;
    QString status;
    QJsonObject meta;
    bool inTokens = true;
};
// The parts joined by " · ": the model's label (or "default model"), the status, "N turns",
// "12.3 s", "exit N" for a code other than 0, then the fuel in the chosen unit. A key that is
// absent or not a whole number leaves its part out.
QString summary(const SummaryInputs& in, const std::function<QString(const QString&)>& modelLabel);
// The same for a run folder as it is now: meta.json is read once for every part.
QString summary(const Run& run);

// The first `lines` lines of a text.
QString firstLines(const QString& text, int lines);

// `text` with a break chance (a zero-width space) every `every` characters (whole graphemes)
// inside each run of more than `longest` without white space, so a wrapped label can break a
// long path, address or token instead of growing as wide as it. Shorter runs are unchanged.
inline constexpr int longestRun = 40;
QString breakable(const QString& text, int longest = longestRun, int every = 20);

} // namespace RunLogText
