/*
 * Turns JSON bytes into an ActivityReport, or into nothing and a reason. One JsonReader takes the
 * top-level fields and is asked once, after the last of them, whether all went well; then each
 * entry of the models and days objects gets a reader of its own. A failure at any step returns at
 * once, so a caller never receives a half-filled report.
 */
#include "base/usage/activity_report.h"

#include "base/foundation/strict_json.h"

namespace {

using foundation::JsonReader;

// Gives the place an error message starts with: "days" and the key "2025-01-02" make
// days["2025-01-02"].
QString activityWhere(const char* member, const QString& key)
{
    return QString::fromLatin1(member) + "[\"" + key + "\"]";
}

} // namespace

std::optional<ActivityReport> ActivityReport::decode(const QByteArray& bytes, QString* why)
{
    QString reason;
    // Callers may pass no `why`; the reason then goes to a local string, so the code below can
    // write it without a check.
    QString& error = why ? *why : reason;
    const auto object = foundation::parseObject(bytes, &error);
    if (!object)
        return std::nullopt;
    JsonReader r(*object);
    ActivityReport a;
    a.period = r.string(QStringLiteral("period"));
    a.savedUntil = r.optionalString(QStringLiteral("saved_until"));
    a.sessions = r.integer(QStringLiteral("sessions"));
    a.messages = r.integer(QStringLiteral("messages"));
    a.activeDays = r.integer(QStringLiteral("active_days"));
    a.checks = r.optionalInteger(QStringLiteral("checks"));
    a.checkMessages = r.optionalInteger(QStringLiteral("check_messages"));
    a.peakHour = r.optionalInteger(QStringLiteral("peak_hour"));
    a.tokensOnce = r.integer(QStringLiteral("tokens_once"));
    a.tokensClaude = r.integer(QStringLiteral("tokens_claude"));
    a.savedTokens = r.integer(QStringLiteral("saved_tokens"));
    a.favorite = r.optionalString(QStringLiteral("favorite"));
    const QJsonObject models = r.object(QStringLiteral("models"));
    const QJsonObject days = r.object(QStringLiteral("days"));
    a.tiesOut = r.boolean(QStringLiteral("ties_out"));
    // Must stay after the last read from `r` and before the loops, which walk objects that came
    // from it.
    if (!r.ok()) {
        error = r.error();
        return std::nullopt;
    }
    for (auto it = models.constBegin(); it != models.constEnd(); ++it) {
        const QString where = activityWhere("models", it.key());
        if (!it->isObject()) {
            error = where + QStringLiteral(" is not an object");
            return std::nullopt;
        }
        JsonReader m(it->toObject());
        // The values fill Model by position, so they must follow its declared order: input,
        // output, claude.
        const Model model{m.integer(QStringLiteral("input")), m.integer(QStringLiteral("output")),
                          m.integer(QStringLiteral("claude"))};
        if (!m.ok()) {
            error = where + QStringLiteral(": ") + m.error();
            return std::nullopt;
        }
        a.models.insert(it.key(), model);
    }
    for (auto it = days.constBegin(); it != days.constEnd(); ++it) {
        const QString where = activityWhere("days", it.key());
        if (!it->isObject()) {
            error = where + QStringLiteral(" is not an object");
            return std::nullopt;
        }
        JsonReader d(it->toObject());
        Day day;
        day.messages = d.integer(QStringLiteral("messages"));
        const QJsonObject tokens = d.object(QStringLiteral("tokens"));
        if (!d.ok()) {
            error = where + QStringLiteral(": ") + d.error();
            return std::nullopt;
        }
        for (auto t = tokens.constBegin(); t != tokens.constEnd(); ++t) {
            // The keys here are model ids, not known in advance, so each value is tested directly
            // instead of being asked for by name.
            const auto n = foundation::integerValue(*t);
            if (!n) {
                error = where + QStringLiteral(".tokens: \"") + t.key() + QStringLiteral("\" is not an integer");
                return std::nullopt;
            }
            day.tokens.insert(t.key(), *n);
        }
        a.days.insert(it.key(), day);
    }
    return a;
}
