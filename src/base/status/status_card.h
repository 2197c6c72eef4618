#pragma once
// The texts of the live status card, from what the model publishes.
#include "base/status/status_row.h"
#include "base/status/status_session.h"

#include <QList>
#include <QString>
#include <optional>

namespace StatusCard {

// The session menu's label: the followed session's title, or "Pick a session".
QString pickerLabel(const std::optional<StatusSession>& session);
// "Task" over a task list, "Step" over this turn's steps.
QString columnTitle(bool tasks);
// "3 earlier steps done"; none for 0.
std::optional<QString> earlierLine(int earlier);
// What an empty card says: no session followed, or nothing yet in the followed one.
QString emptyLine(bool followed);
QString footnote(bool tasks);
// The render mode's one line: "task list" or "steps this turn", then the rows shown, how many
// of them are done, and the first 60 characters of the ask.
QString summary(bool taskList, const QList<StatusRow>& rows, const QString& ask);

} // namespace StatusCard
