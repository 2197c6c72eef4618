/*
 * Reads a row's stored stamps and words them as durations or local moments. `took` and `when` both
 * read stamps through `date`, so they accept the same form, and `mins` words any count of minutes.
 */
#include "base/checklist/checklist_times.h"

#include "base/foundation/internet_time.h"

namespace ChecklistTimes {

std::optional<QDateTime> date(const std::optional<QString>& stamp)
{
    if (!stamp)
        return std::nullopt;
    return InternetTime::read(*stamp, InternetTime::Fraction::none);
}

QString mins(std::optional<qint64> minutes)
{
    if (!minutes)
        return QStringLiteral("?");
    const qint64 m = *minutes;
    // Negative counts leave here too, so the division below sees only 60 and more.
    if (m < 60)
        return QString::number(m) + u'm';
    const qint64 hours = m / 60, rest = m % 60;
    QString text = QString::number(hours) + u'h';
    // Padded to two digits: 65 gives "1h05m", while 120 has no rest and stays "2h".
    if (rest != 0)
        text += QStringLiteral("%1m").arg(rest, 2, 10, QLatin1Char('0'));
    return text;
}

std::optional<qint64> took(const ChecklistItem& item)
{
    const std::optional<QString>& startText = item.started ? item.started : item.accepted;
    const auto start = date(startText);
    const auto end = date(item.finished);
    if (!start || !end)
        return std::nullopt;
    // Whole minutes toward zero, also for a finish before the start.
    return start->secsTo(*end) / 60;
}

QString when(const QString& stamp, const QLocale& locale, const QTimeZone& zone)
{
    const auto moment = date(stamp);
    if (!moment)
        return stamp;
    // Converted before it is split, since the zone can move the moment to another day.
    const QDateTime local = moment->toTimeZone(zone);
    return locale.toString(local.date(), QLocale::ShortFormat) + u' '
           + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace ChecklistTimes
