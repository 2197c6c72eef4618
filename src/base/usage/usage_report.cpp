/*
 * Turns the engine's JSON into a UsageReport, or into nothing and a reason. `decode` reads the
 * flat keys through one JsonReader and checks it once after the batch, so those values mean
 * nothing until `ok` has been asked. The nested parts then go to the helpers, which write their
 * reason into the same string. The first failure ends the decoding, so a half-filled report is
 * never returned.
 */
#include "base/usage/usage_report.h"

#include "base/foundation/strict_json.h"

namespace {

using foundation::JsonReader;

// Serves both the total and the entries of the breakdowns; `where` is put before the reason to
// tell them apart. `why` must not be null, which `decode` sees to.
std::optional<UsageReport::Tokens> usageTokens(const QJsonValue& v, const QString& where, QString* why)
{
    if (!v.isObject()) {
        *why = where + QStringLiteral(" is not an object");
        return std::nullopt;
    }
    JsonReader r(v.toObject());
    // In the order of the Tokens fields. All four are qint64, so a swapped pair would still
    // compile and count wrongly.
    UsageReport::Tokens t{r.integer(QStringLiteral("input")), r.integer(QStringLiteral("output")),
                          r.integer(QStringLiteral("cache_write")), r.integer(QStringLiteral("cache_read"))};
    if (!r.ok()) {
        *why = where + QStringLiteral(": ") + r.error();
        return std::nullopt;
    }
    return t;
}

std::optional<QMap<QString, UsageReport::Tokens>> usageBreakdown(JsonReader& top, const QString& key, QString* why)
{
    // A failure here is recorded in the reader and not in `why`, so the caller has to fetch it
    // from there.
    const QJsonObject o = top.object(key);
    if (!top.ok())
        return std::nullopt;
    QMap<QString, UsageReport::Tokens> out;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        // Names the entry at fault, as in by_model["x"] for the key x.
        const auto t = usageTokens(*it, key + QStringLiteral("[\"") + it.key() + QStringLiteral("\"]"), why);
        if (!t)
            return std::nullopt;
        out.insert(it.key(), *t);
    }
    return out;
}

std::optional<UsageReport::Limits> usageLimits(const QJsonObject& o, QString* why)
{
    JsonReader r(o);
    UsageReport::Limits l;
    l.at = r.number(QStringLiteral("at"));
    const QJsonArray windows = r.array(QStringLiteral("windows"));
    l.notes = r.optionalStringList(QStringLiteral("notes"));
    // One check covers the three reads above; `windows` is not walked before it passes.
    if (!r.ok()) {
        *why = QStringLiteral("limits: ") + r.error();
        return std::nullopt;
    }
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const QString where = QStringLiteral("limits.windows[%1]").arg(i);
        if (!windows.at(i).isObject()) {
            *why = where + QStringLiteral(" is not an object");
            return std::nullopt;
        }
        JsonReader w(windows.at(i).toObject());
        // In the order of Window's fields. Only the reset moment may be absent; an empty `resets`
        // is still a string and passes.
        UsageReport::Window window{w.string(QStringLiteral("name")), w.integer(QStringLiteral("pct")),
                                   w.string(QStringLiteral("resets")), w.optionalNumber(QStringLiteral("resetsAt"))};
        if (!w.ok()) {
            *why = where + QStringLiteral(": ") + w.error();
            return std::nullopt;
        }
        l.windows.append(window);
    }
    return l;
}

std::optional<QList<QMap<QString, double>>> usageHistory(const QJsonArray& rows, QString* why)
{
    QList<QMap<QString, double>> out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).isObject()) {
            *why = QStringLiteral("history[%1] is not an object").arg(i);
            return std::nullopt;
        }
        const QJsonObject row = rows.at(i).toObject();
        QMap<QString, double> values;
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            // The keys are free, but each value must be a number, and null is not: a null under
            // "a" in the second row gives history[1]: "a" is not a number.
            if (!it->isDouble()) {
                *why = QStringLiteral("history[%1]: \"%2\" is not a number").arg(i).arg(it.key());
                return std::nullopt;
            }
            values.insert(it.key(), it->toDouble());
        }
        out.append(values);
    }
    return out;
}

} // namespace

std::optional<UsageReport> UsageReport::decode(const QByteArray& bytes, QString* why)
{
    QString reason;
    // Bound to the caller's string or a local one, so everything below can write a reason without
    // testing for null.
    QString& error = why ? *why : reason;
    const auto object = foundation::parseObject(bytes, &error);
    if (!object)
        return std::nullopt;
    JsonReader r(*object);
    UsageReport u;
    u.days = r.integer(QStringLiteral("days"));
    u.from = r.string(QStringLiteral("from"));
    // Taken raw, past the reader, so its absence is tested by hand further down; a value of
    // another type is left for `usageTokens` to refuse.
    const QJsonValue total = object->value(QStringLiteral("total"));
    u.tiesOut = r.boolean(QStringLiteral("ties_out"));
    const auto limits = r.optionalObject(QStringLiteral("limits"));
    u.requests24h = r.optionalInteger(QStringLiteral("requests_24h"));
    u.requests7d = r.optionalInteger(QStringLiteral("requests_7d"));
    u.period = r.optionalString(QStringLiteral("period"));
    u.periodRequests = r.optionalInteger(QStringLiteral("period_requests"));
    const auto history = r.optionalArray(QStringLiteral("history"));
    if (!r.ok()) {
        error = r.error();
        return std::nullopt;
    }
    if (total.isUndefined() || total.isNull()) {
        error = QStringLiteral("\"total\" is missing");
        return std::nullopt;
    }
    const auto t = usageTokens(total, QStringLiteral("total"), &error);
    if (!t)
        return std::nullopt;
    u.total = *t;
    // Pairs each key with the member it fills, so a further breakdown needs only an entry here and
    // its field.
    const std::pair<const char*, QMap<QString, Tokens>*> parts[]
        = {{"by_day", &u.byDay}, {"by_source", &u.bySource}, {"by_model", &u.byModel}, {"by_project", &u.byProject}};
    for (const auto& [key, into] : parts) {
        const auto part = usageBreakdown(r, QLatin1String(key), &error);
        // A map the reader refuses leaves its reason in the reader, a bad entry has already
        // written `error`; copying only in the first case keeps the entry's reason.
        if (!r.ok())
            error = r.error();
        if (!part)
            return std::nullopt;
        *into = *part;
    }
    if (limits) {
        // An optional part that is there but does not read fails the report instead of passing as
        // absent.
        u.limits = usageLimits(*limits, &error);
        if (!u.limits)
            return std::nullopt;
    }
    if (history) {
        u.history = usageHistory(*history, &error);
        if (!u.history)
            return std::nullopt;
    }
    return u;
}

QString UsageReport::enginePeriod(const QString& chosen)
{
    // UsageModel passes this result on to `cacheName`, so the file name is made from one of two
    // fixed words and not from whatever the settings hold.
    return chosen == QLatin1String("today") || chosen == QLatin1String("7") ? chosen : QStringLiteral("7");
}

QString UsageReport::cacheName(const QString& enginePeriod)
{
    // Expects an engine period: "7" gives usage/last-7.json, the name the engine writes.
    return QStringLiteral("usage/last-") + enginePeriod + QStringLiteral(".json");
}
