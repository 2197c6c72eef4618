#pragma once
// The words the guide's bubble and ask card show, worked out from the guide's state: the pill's
// line, the waiting line, the next-steps line, the legend and footer, and how a typing step's
// wording splits around the text it types.
#include "base/guide/guide_state.h"

#include <QString>

namespace BubbleText {

inline const QString separator = QStringLiteral(" \u00B7 ");

QString pillText(GuideState::Phase phase, const QString& say, const QList<GuideStep>& steps);
// "12s · Reading the screen": whole seconds since `sinceMs`, never below 0.
QString elapsedLine(qint64 nowMs, qint64 sinceMs, const QString& say);
// "Then: open the next page", from the reply's closing text.
QString nextSteps(const QString& after);
// Shown only when the steps mix point-outs and actions.
bool showsLegend(const QList<GuideStep>& steps);
inline const QString legend = QStringLiteral("Blue rings point things out; red rings are for you to click.");
QString footer(const QList<GuideStep>& steps, bool last);
QString noRing(const QString& appName);
QString questionPlaceholder(GuideState::Phase phase);
// Whether the send button may send: some text besides blanks and tabs, and no answer awaited.
bool canSend(const QString& more, bool answering);

QString goalPlaceholder(const QString& appName);
// Asked on the card where the desktop cannot tell which app is in front.
QString whichApp();
QString goalCaption(const QString& appName);

// A typing step's wording around its value: the words before it (quote marks taken off) and the
// rest of the sentence after it (quote marks, blanks and a comma taken off).
struct TypeParts {
    QString lead;
    QString after;
    bool operator==(const TypeParts&) const = default;
};
TypeParts typeParts(const QString& say, const QString& value);

} // namespace BubbleText
