#pragma once
// What one turn of a conversation shows, as text and kinds, read from its run folder: the
// question with its screenshot and meta line, and under the agent's symbol the answer, the
// progress or the failure. The widgets only draw this.
#include "base/agents/run.h"

#include <QString>
#include <optional>

namespace TurnText {

// What the answer column shows for a run's status (compared exactly, case included).
enum class Column : quint8 { answer, working, interrupted, failure };
Column column(const QString& status);
// The failure block's title: "Stopped unexpectedly" for "died", else "Something went wrong".
QString failureTitle(const QString& status);

inline const QString workingText = QStringLiteral("Working\u2026");
inline const QString interruptedText = QStringLiteral("Interrupted");
inline const QString showFiles = QStringLiteral("Show files");
inline const QString openScreenshot = QStringLiteral("Open the screenshot");

// The heard text and the mode followed by " mode", those present, joined by " · "; none when
// neither is there.
std::optional<QString> metaLine(const std::optional<QString>& heard, const std::optional<QString>& mode);
// The model without any "claude-", then " · %.1f s" when the duration is known; none without a
// model.
std::optional<QString> statusLine(const std::optional<QString>& model, const std::optional<double>& seconds);

// Everything one turn shows, read once from its folder.
struct Shown {
    QString question;
    std::optional<QString> image; // the screenshot's path when the file is there
    std::optional<QString> meta;
    Column column = Column::failure;
    // answer: the cleaned answer (none when result.md cannot be read) and its status line.
    std::optional<QString> answer;
    std::optional<QString> status;
    // failure: the title and the error output's tail.
    QString failure;
    std::optional<QString> error;
    bool operator==(const Shown&) const = default;
};
Shown read(const Run& run);

// A finished run's folder no longer changes, so what it shows can be kept; a working one (and
// one whose record changed) is read again.
bool needsReading(const Run& shown, const Run& now);

} // namespace TurnText
