#include "base/usage/limit_history.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

QString LimitHistory::seriesName(const QString& saved)
{
    static const QMap<QString, QString> old{
        {QStringLiteral("5-hour session"), QStringLiteral("5-hour limit")},
        {QStringLiteral("Week · all models"), QStringLiteral("Weekly · all models")},
        {QStringLiteral("Week · Fable"), QStringLiteral("Weekly · Fable")}};
    return old.value(saved, saved);
}

std::pair<QDateTime, QDateTime> LimitHistory::range(const QString& period, const std::optional<QDateTime>& first,
                                                    const QDateTime& now)
{
    const QDateTime today = now.date().startOfDay(now.timeZone());
    if (period == QLatin1String("today"))
        return {today, now};
    if (period == QLatin1String("7"))
        return {now.addSecs(-604800), now};
    if (period == QLatin1String("30"))
        return {now.addSecs(-2592000), now};
    if (period == QLatin1String("year")) {
        const QDate jan1(now.date().year(), 1, 1);
        return {jan1.isValid() ? jan1.startOfDay(now.timeZone()) : now, now};
    }
    return {first && *first < today ? *first : today, now};
}

LimitHistory LimitHistory::of(const QList<QMap<QString, double>>& rows,
                              const std::optional<UsageReport::Limits>& current, const QString& period,
                              const QDateTime& now)
{
    // Instants as milliseconds: a date-time in a zone asks the zone's rules at each comparison,
    // which over a month of quarter-hour readings took longer than a frame.
    const auto readingAt = [](const QMap<QString, double>& row) -> std::optional<qint64> {
        const auto at = row.constFind(QStringLiteral("at"));
        if (at == row.constEnd() || row.size() < 2 || !std::isfinite(*at) || std::fabs(*at) > 8.0e12)
            return std::nullopt;
        return qint64(*at * 1000.0);
    };
    LimitHistory h;
    std::optional<qint64> first;
    for (const auto& row : rows)
        if (const std::optional<qint64> t = readingAt(row); t && (!first || *t < *first))
            first = t;
    if (first)
        h.first = QDateTime::fromMSecsSinceEpoch(*first, now.timeZone());
    const auto [from, to] = range(period, h.first, now);
    h.from = from;
    h.to = to;
    const qint64 fromMs = from.toMSecsSinceEpoch(), toMs = to.toMSecsSinceEpoch();
    for (const auto& row : rows) {
        const std::optional<qint64> t = readingAt(row);
        if (!t || *t < fromMs || *t > toMs)
            continue;
        for (auto it = row.constBegin(); it != row.constEnd(); ++it)
            if (it.key() != QLatin1String("at"))
                h.points.append({*t, seriesName(it.key()), it.value()});
    }
    if (current)
        for (const UsageReport::Window& w : current->windows)
            h.points.append({toMs, w.name, double(w.pct)});
    return h;
}

QString LimitHistory::axisFormat(const QString& period)
{
    if (period == QLatin1String("today"))
        return QStringLiteral("h AP");
    if (period == QLatin1String("7") || period == QLatin1String("30"))
        return QStringLiteral("MMM d");
    return QStringLiteral("MMM");
}

QList<LimitHistory::Mark> LimitHistory::axisMarks(const QString& period, const QDateTime& from, const QDateTime& to,
                                                  const QLocale& locale)
{
    QList<Mark> out;
    if (!from.isValid() || !to.isValid() || to <= from)
        return out;
    const QString format = axisFormat(period);
    const auto add = [&](const QDateTime& t) {
        if (t >= from && t <= to)
            out.append({t.toMSecsSinceEpoch(), locale.toString(t, format)});
    };
    const QTimeZone zone = from.timeZone();
    if (period == QLatin1String("today")) {
        const QDate day = from.date();
        for (int h = 0; h < 24; h += 3)
            add(QDateTime(day, QTime(h, 0), zone));
        return out;
    }
    if (period == QLatin1String("7") || period == QLatin1String("30")) {
        const qint64 days = from.date().daysTo(to.date()) + 1;
        const qint64 every = std::max<qint64>(1, (days + 7) / 8);
        for (QDate d = from.date(); d <= to.date(); d = d.addDays(every))
            add(d.startOfDay(zone));
        return out;
    }
    const QDate start(from.date().year(), from.date().month(), 1);
    const int months = (to.date().year() - start.year()) * 12 + to.date().month() - start.month() + 1;
    const int every = std::max(1, (months + 7) / 8);
    for (QDate d = start; d <= to.date(); d = d.addMonths(every))
        add(d.startOfDay(zone));
    return out;
}

QString LimitHistory::caption(const QString& appName, const QLocale& locale) const
{
    if (!first)
        return appName
               + QStringLiteral(" saves each /usage reading, every 15 minutes while it runs. The chart fills in "
                                "from here.");
    return QStringLiteral("From /usage, recorded since ") + locale.toString(*first, QStringLiteral("MMM d, h:mm AP"))
           + QStringLiteral(", every 15 minutes while ") + appName
           + QStringLiteral(" runs. Nothing before that is shown.");
}

QStringList LimitHistory::names() const
{
    QStringList out;
    for (const Point& p : points)
        if (!out.contains(p.name))
            out.append(p.name);
    return out;
}
