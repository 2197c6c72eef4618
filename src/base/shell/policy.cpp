/*
 * Finds the one policy file that applies and turns it into a Policy record. Candidates are tried
 * in order, the enforced system file before the user's own, and the first usable one wins
 * outright: files are never merged. An enforced file that exists but cannot be used also ends the
 * search, with an unreadable record. The shared record is loaded once, on first use, and kept for
 * the life of the process.
 */
#include "base/shell/policy.h"

#include "base/shell/log.h"
#include "base/shell/zephle.h"
#include "platform/desktop.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
// Gives nothing both for a missing key and for a value that is not an array, so the caller leaves
// that field at its default. An empty array gives an empty list.
std::optional<QStringList> stringArray(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString())
            return std::nullopt; // one non-string voids the whole key
        out << e.toString();
    }
    return out;
}
} // namespace

Policy Policy::load(const QList<Candidate>& candidates, const std::function<void(const QString&)>& log)
{
    for (const Candidate& c : candidates) {
        QFile f(c.path);
        if (!f.exists())
            continue;
        // An organisation's file that is there but unusable must not let a weaker one apply.
        const auto unusable = [&](const QString& why) -> std::optional<Policy> {
            if (!c.enforced) {
                log(QStringLiteral("policy: %1 %2, ignored").arg(c.path, why));
                return std::nullopt;
            }
            log(QStringLiteral("policy: %1 %2; no other policy file applies").arg(c.path, why));
            Policy p;
            p.source = c.path;
            p.enforced = true;
            p.unreadable = true;
            return p;
        };
        if (!f.open(QIODevice::ReadOnly)) {
            // An empty result means a user's file, already logged, so the search moves on to the
            // next candidate.
            if (auto p = unusable(QStringLiteral("cannot be read (%1)").arg(f.errorString())))
                return *p;
            continue;
        }
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            if (auto p = unusable(QStringLiteral("is not a JSON object")))
                return *p;
            continue;
        }
        const QJsonObject o = doc.object();
        Policy p;
        // Each key stands alone: {"disable": ["a", 1], "deny_tools": ["x"]} turns off no feature
        // but still denies x.
        if (auto d = stringArray(o, "disable"))
            p.disabled = QSet<QString>(d->cbegin(), d->cend());
        if (auto t = stringArray(o, "deny_tools"))
            p.deniedTools = *t;
        if (auto m = stringArray(o, "deny_mcp"))
            p.deniedMCP = *m;
        if (const QJsonValue m = o.value(QLatin1String("message")); m.isString())
            p.message = m.toString();
        p.source = c.path;
        p.enforced = c.enforced;
        log(p.logLine());
        return p;
    }
    // No candidate was usable: the default record turns nothing off and has no source.
    return {};
}

QString Policy::logLine() const
{
    if (unreadable)
        return QStringLiteral("policy: ") + source.value_or(QString()) + " (enforced): unreadable, nothing applies";
    // A QSet has no fixed order, so the ids are sorted to give the same log line for the same
    // policy.
    QStringList ids(disabled.cbegin(), disabled.cend());
    std::sort(ids.begin(), ids.end());
    QStringList quoted;
    for (const QString& id : ids)
        quoted << QLatin1Char('"') + id + QLatin1Char('"');
    return QStringLiteral("policy: ") + source.value_or(QString()) + " (" + (enforced ? "enforced" : "trial")
           + "): off [" + quoted.join(", ") + "]";
}

QString Policy::enforcedPath(const QString& systemConfig)
{
    const QString corvane = systemConfig + "/corvane/policy.json";
    if (QFileInfo::exists(corvane))
        return corvane;
    return systemConfig + "/zephle/policy.json";
}

QString Policy::enforcedPath()
{
    // The choice between the two system files is made once; a file that appears later does not
    // change it while the process runs.
    static const QString path = enforcedPath(platform::Desktop::current().folders().systemConfig);
    return path;
}

QString Policy::userPath()
{
    static const QString path = Zephle::read(QStringLiteral("policy.json"));
    return path;
}

Policy Policy::load()
{
    return load({{enforcedPath(), true}, {userPath(), false}}, [](const QString& l) { Log::line(l); });
}

const Policy& Policy::shared()
{
    static const Policy policy = load();
    return policy;
}
