#include "mission.h"

#include "files.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace engine {

namespace {
std::optional<QString> text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QString> nonEmptyText(const QJsonObject& o, const char* key)
{
    auto t = text(o, key);
    if (t && t->trimmed().isEmpty())
        return std::nullopt;
    return t;
}

QStringList strings(const QJsonObject& o, const char* key)
{
    QStringList out;
    for (const QJsonValue& v : o.value(QLatin1String(key)).toArray()) {
        if (v.isString() && !v.toString().trimmed().isEmpty())
            out << v.toString();
    }
    return out;
}

Sources readSources(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    Sources s;
    s.reddit = strings(o, "reddit");
    s.hn = nonEmptyText(o, "hn");
    s.web = strings(o, "web");
    s.mine = o.value(QLatin1String("mine")).toBool(false);
    s.track = strings(o, "track");
    return s;
}
} // namespace

std::optional<Mission> Mission::read(const QString& path, bool* unreadable)
{
    *unreadable = false;
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const auto bytes = readBytes(path);
    const QJsonDocument doc = bytes ? QJsonDocument::fromJson(*bytes) : QJsonDocument();
    const QJsonObject o = doc.object();
    const auto title = text(o, "title");
    if (!doc.isObject() || !title) {
        *unreadable = true;
        return std::nullopt;
    }
    Mission m;
    m.title = *title;
    m.brief = text(o, "brief").value_or(QString());
    if (auto k = text(o, "kind"))
        m.kind = *k;
    m.sources = readSources(o.value(QLatin1String("sources")));
    for (const QJsonValue& v : o.value(QLatin1String("satellites")).toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject so = v.toObject();
        Satellite s;
        if (auto n = text(so, "name"))
            s.name = *n;
        s.sources = readSources(so.value(QLatin1String("sources")));
        s.model = nonEmptyText(so, "model");
        s.effort = nonEmptyText(so, "effort");
        m.satellites << s;
    }
    m.until = text(o.value(QLatin1String("watch")).toObject(), "until").value_or(QString());
    m.model = nonEmptyText(o, "model");
    m.effort = nonEmptyText(o, "effort");
    m.role = nonEmptyText(o, "role");
    m.circle = nonEmptyText(o, "circle");
    m.objective = nonEmptyText(o, "objective");
    m.plugins = strings(o, "plugins");
    return m;
}

} // namespace engine
