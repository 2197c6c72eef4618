#pragma once
// What one request to the guide agent says: the prompt of a look or of a question about the
// steps, and the context text that pictures the screen and lists every numbered control.
// Labels and window names come from other apps and web pages, so each goes in as one quoted
// JSON string: a line break or a quote in a label can never forge a line of the list.
#include "base/guide/guide_control.h"
#include "base/guide/guide_step.h"

#include <QList>
#include <optional>

namespace Guide {

QString describe(const QString& appName, const platform::AxRect& window, const platform::AxRect& screen,
                 const GuideControls& controls);

// The prompt of a look: a first one, one with the user's note, one after the screen changed by
// itself, or one after the user did the steps.
QString lookPrompt(const QString& goal, bool first, const std::optional<QString>& note, bool changed);

QString questionText(const QString& question, const QString& goal, const QList<GuideStep>& steps);

// Outside text as one line between straight double quotes, with quotes, backslashes and
// control characters escaped as in JSON.
QString quoted(const QString& text);

} // namespace Guide
