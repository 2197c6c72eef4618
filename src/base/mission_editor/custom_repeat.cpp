/*
 * Supplies the wording and the stepping of the repeat control; a unit's tag stays plural whatever
 * the count, so it can be compared and stored while the shown text varies.
 */
#include "base/mission_editor/custom_repeat.h"

#include <algorithm>

QList<CustomRepeat::Unit> CustomRepeat::units(int n)
{
    const bool one = n == 1;
    return {
        {QStringLiteral("minutes"), one ? QStringLiteral("minute") : QStringLiteral("minutes")},
        {QStringLiteral("hours"), one ? QStringLiteral("hour") : QStringLiteral("hours")},
        {QStringLiteral("days"), one ? QStringLiteral("day") : QStringLiteral("days")},
    };
}

QString CustomRepeat::caption() const { return labelled ? QStringLiteral("Every") : QString(); }

QString CustomRepeat::help(const QString& unit)
{
    return unit == u"minutes" ? QStringLiteral("No more often than every 5 minutes") : QString();
}

int CustomRepeat::stepped(int n, int by)
{
    // Clamped before the step too, so 500 stepped by -1 gives 364, not 365. The 64-bit sum cannot
    // overflow for any `by`.
    const qint64 next = qint64(std::clamp(n, stepperMin, stepperMax)) + by;
    return int(std::clamp<qint64>(next, stepperMin, stepperMax));
}
