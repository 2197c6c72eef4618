#include "base/usage/limit_history.h"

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
