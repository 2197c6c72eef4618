/*
 * Turns a limit percentage and the texts around it into what a meter displays: a tone, a fill, a
 * label, note lines, a badge and a caption. The functions share no state and can be called in any
 * order.
 */
#include "base/usage/limit_meter.h"

#include "base/foundation/relative_date.h"

#include <algorithm>
#include <cmath>

namespace LimitMeter {

// The higher bound is tested first: 80 is red, 79 and 50 are orange, 49 is the accent.
Tone tone(qint64 pct) { return pct >= 80 ? Tone::red : pct >= 50 ? Tone::orange : Tone::accent; }

double fill(qint64 pct) { return std::clamp(double(pct) / 100.0, 0.0, 1.0); }

QString percent(qint64 pct) { return QString::number(pct) + u'%'; }

QList<NoteLine> notes(const QStringList& lines)
{
    QList<NoteLine> out;
    for (const QString& line : lines) {
        qsizetype from = 0, to = line.size();
        while (from < to && (line.at(from) == u' ' || line.at(from) == u'\t'))
            ++from;
        while (to > from && (line.at(to - 1) == u' ' || line.at(to - 1) == u'\t'))
            --to;
        // The indent is read from the untrimmed line. One leading space or a tab is trimmed too,
        // but does not make a sub-item.
        out.append({line.mid(from, to - from), line.startsWith(QLatin1String("  "))});
    }
    return out;
}

Badge verified(const QString& appName)
{
    return {QStringLiteral("Verified"), QStringLiteral("checkmark.seal"),
            QStringLiteral("Claude's own numbers, read from Claude Code's /usage. Nothing here is worked out by ")
                + appName + u'.'};
}

QString caption(double at, const QDateTime& now, const QString& appName)
{
    // A time that is not finite cannot be cast to an integer, so it becomes an invalid date-time
    // instead.
    const QDateTime when
        = std::isfinite(at) ? QDateTime::fromMSecsSinceEpoch(qint64(at * 1000.0), now.timeZone()) : QDateTime();
    return QStringLiteral("From Claude Code's /usage, ") + foundation::relativeDate(when, now)
           + QStringLiteral(". The same limits Claude Code and ") + appName + QStringLiteral("'s agents draw from.");
}

} // namespace LimitMeter
