#pragma once
// The ask panel's rules that need no window: where the panel's top-left corner goes under a
// capture, what the log counts as words, and the texts it shows.
#include "platform/geometry.h"

#include <QString>

namespace AskRules {

// The panel's width and how far it keeps from the capture and the screen's edges.
inline constexpr int width = 420;

// The panel's top-left corner (y up) for a capture `under` on a screen whose free area is
// `visible`: 10 points under the capture when there is room below, else up to 150 points above
// its top, never closer than 8 points to the free area's edges across.
platform::NsPoint anchor(const platform::NsRect& under, const platform::NsRect& visible);

// The words of a trimmed question: pieces between space characters (a line break joins).
int words(const QString& question);

// The field's placeholder, by whether dictation listens.
QString placeholder(bool listening);
// The line under the field while asking.
QString hint(const QString& persona);
// Shown when the engine started no run.
QString notStarted(const QString& appName);
// Shown when the run ended without an answer and without error output.
inline const QString noAnswer = QStringLiteral("Chat stopped without an answer.");

} // namespace AskRules
