/*
 * Stateless helpers for the ask panel: a clamp for its position, and short texts built from their
 * arguments.
 */
#include "base/enhance/ask_rules.h"

#include <QStringList>
#include <algorithm>

namespace AskRules {

platform::NsPoint anchor(const platform::NsRect& under, const platform::NsRect& visible)
{
    // The right limit is applied last: on an area from 0 to 1440, a capture starting at 1200 gives
    // min(1200, 1440 - 428) = 1012.
    const double x = std::min(std::max(under.minX(), visible.minX() + 8), visible.maxX() - (width + 8));
    // With the area's bottom at 0, a capture from 100 to 400 fails 0 < -50, so the top is 550, or
    // lower under a low ceiling.
    const double top
        = visible.minY() < under.minY() - 150 ? under.minY() - 10 : std::min(under.maxY() + 150, visible.maxY() - 8);
    return {x, top};
}

int words(const QString& question) { return int(question.split(u' ', Qt::SkipEmptyParts).size()); }

QString placeholder(bool listening)
{
    return listening ? QStringLiteral("Listening\u2026 (or type)") : QStringLiteral("Ask about this\u2026");
}

QString hint(const QString& persona)
{
    return QStringLiteral("Enter asks ") + persona + QStringLiteral(" \u00B7 Esc sends the capture instead");
}

QString notStarted(const QString& appName)
{
    return appName + QStringLiteral(" couldn't start Chat. See the log in Settings \u2192 Troubleshooting.");
}

} // namespace AskRules
