#include "base/look/clock_style.h"

#include "base/foundation/setting.h"
#include "base/look/look_settings.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QRegularExpression>
#include <algorithm>

namespace Clock {

Context Context::current() { return of(platform::Desktop::current().standardDefaults()); }

Context Context::of(const platform::Defaults& defaults)
{
    Context c;
    if (auto v = look_settings::clockStyle.stored(defaults))
        c.style = *v;
    c.locale = QLocale();
    c.zone = QTimeZone::systemTimeZone();
    c.today = QDateTime::currentDateTime().toTimeZone(c.zone).date();
    return c;
}

bool localeUses24(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (format.isEmpty())
        format = QStringLiteral("h");
    // Quoted literal text is not a field ("HH 'h' mm").
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    format.remove(quoted);
    return !format.contains(u'a', Qt::CaseInsensitive);
}

QString shortTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    // The format as runs: quoted text, runs of one field letter, and what lies between them.
    QStringList runs;
    for (qsizetype i = 0; i < format.size();) {
        qsizetype j = i + 1;
        const QChar c = format.at(i);
        if (c == u'\'') {
            while (j < format.size() && format.at(j) != u'\'')
                ++j;
            j = std::min(j + 1, format.size());
        } else if (c.isLetter()) {
            while (j < format.size() && format.at(j) == c)
                ++j;
        } else {
            while (j < format.size() && !format.at(j).isLetter() && format.at(j) != u'\'')
                ++j;
        }
        runs << format.mid(i, j - i);
        i = j;
    }
    // A seconds field (and its fraction) goes with the separator before it, or after it at the
    // start.
    auto separator = [](const QString& run) { return !run.isEmpty() && !run.at(0).isLetter() && run.at(0) != u'\''; };
    for (qsizetype i = 0; i < runs.size();) {
        const QChar c = runs.at(i).at(0);
        if (c != u's' && c != u'z') {
            ++i;
            continue;
        }
        runs.removeAt(i);
        if (i > 0 && separator(runs.at(i - 1))) {
            runs.removeAt(--i);
        } else if (i < runs.size() && separator(runs.at(i))) {
            runs.removeAt(i);
        }
    }
    return runs.join(QString());
}

QString shortTime(const QTime& time, const QLocale& locale) { return locale.toString(time, shortTimeFormat(locale)); }

bool uses24() { return uses24(Context::current()); }

bool uses24(const Context& c)
{
    if (c.style == QLatin1String("24"))
        return true;
    if (c.style == QLatin1String("12"))
        return false;
    return localeUses24(c.locale);
}

QString time(const QDateTime& date) { return time(date, Context::current()); }

QString time(const QDateTime& date, const Context& c)
{
    const QTime t = date.toTimeZone(c.zone).time();
    return c.locale.toString(t, uses24(c) ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
}

QString hhmm(const QString& s) { return hhmm(s, Context::current()); }

QString hhmm(const QString& s, const Context& c)
{
    // Whole decimal numbers as written: an optional sign and ASCII digits, nothing else.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    QList<int> numbers;
    for (const QString& piece : s.split(u':', Qt::SkipEmptyParts)) {
        if (!whole.match(piece).hasMatch())
            continue;
        bool ok = false;
        const int n = piece.toInt(&ok);
        if (ok)
            numbers.append(n);
    }
    if (numbers.size() != 2)
        return s;
    const int hour = numbers[0], minute = numbers[1];
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || !c.today.isValid())
        return s;
    const QDateTime moment = at(c.today, QTime(hour, minute), c.zone);
    return moment.isValid() ? time(moment, c) : s;
}

QString dayTime(const QDateTime& date) { return dayTime(date, Context::current()); }

QString dayTime(const QDateTime& date, const Context& c)
{
    const QDate day = date.toTimeZone(c.zone).date();
    return c.locale.dayName(day.dayOfWeek(), QLocale::ShortFormat) + u' ' + time(date, c);
}

QDateTime at(const QDate& day, const QTime& time, const QTimeZone& zone)
{
    // Work from the offsets in force a day either side, not from QDateTime's own reading of
    // a skipped or repeated local time.
    const qint64 local = QDateTime(day, time, Qt::UTC).toSecsSinceEpoch();
    auto offsetAt = [&zone](qint64 utc) { return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC)); };
    const int before = offsetAt(local - 86400), after = offsetAt(local + 86400);
    // The larger offset gives the earlier instant: the first of a repeated time.
    for (int offset : {std::max(before, after), std::min(before, after)})
        if (offsetAt(local - offset) == offset)
            return QDateTime::fromSecsSinceEpoch(local - offset, zone);
    // A skipped time: the moment the clocks jumped.
    const auto transition = zone.nextTransition(QDateTime::fromSecsSinceEpoch(local - after, Qt::UTC));
    if (transition.atUtc.isValid())
        return transition.atUtc.toTimeZone(zone);
    return QDateTime(day, time, zone);
}

QString abbreviatedDate(const QDate& day, const QLocale& locale)
{
    // "MMM d, yyyy" from "dddd, MMMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[^A-Za-z']*"));
    QString f = locale.dateFormat(QLocale::LongFormat);
    f.remove(weekday);
    f.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(day, f.trimmed());
}

} // namespace Clock
