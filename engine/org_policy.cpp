/*
 * Reads the denied tools and servers from the first usable policy file, then answers whether one
 * tool is denied and which names to pass on as disallowed. The lists of different files are not
 * merged. Both answers treat a bare toolbox id as standing for the engine's own tool of that name,
 * so they have to change together.
 */
#include "org_policy.h"

#include "files.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace engine {

namespace {
QStringList stringArray(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray())
        return {};
    QStringList out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString())
            return {}; // one non-string voids the whole key
        out << e.toString();
    }
    return out;
}
} // namespace

QString OrgPolicy::systemFile(const QString& systemConfig)
{
    const QString corvane = systemConfig + "/corvane/policy.json";
    return QFileInfo::exists(corvane) ? corvane : systemConfig + "/zephle/policy.json";
}

OrgPolicy OrgPolicy::load(const DataHome& home)
{
    QString user = home.home + "/policy.json";
    if (!QFileInfo::exists(user))
        user = home.userHome + "/.zephle/policy.json";
    return loadFrom({systemFile(), user});
}

OrgPolicy OrgPolicy::loadFrom(const QStringList& candidates)
{
    for (const QString& path : candidates) {
        const auto bytes = readBytes(path);
        if (!bytes)
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
        // A file that does not parse gives a null document and is passed over like an unreadable
        // one. An object without deny lists, even {}, still wins and denies nothing.
        if (!doc.isObject())
            continue;
        OrgPolicy p;
        p.deniedTools = stringArray(doc.object(), "deny_tools");
        p.deniedMCP = stringArray(doc.object(), "deny_mcp");
        return p;
    }
    return {};
}

bool OrgPolicy::denies(const QString& tool) const
{
    if (deniedTools.contains(tool))
        return true;
    for (const QString& server : deniedMCP) {
        // The second "__" closes the server's name: denying "git" covers mcp__git__log but not
        // mcp__github__log.
        if (tool == "mcp__" + server || tool.startsWith("mcp__" + server + "__"))
            return true;
    }
    // Our own tools are also denied by their bare toolbox id ("weather" for mcp__zephle__weather).
    if (tool.startsWith(QLatin1String("mcp__zephle__")) && deniedTools.contains(tool.mid(13)))
        return true;
    return false;
}

QStringList OrgPolicy::disallowed() const
{
    QStringList out;
    // "weather" goes out as mcp__zephle__weather, while "Bash" and full mcp__ names go out
    // unchanged. Empty names are skipped first, which also keeps at(0) within the text.
    for (const QString& t : deniedTools) {
        if (t.isEmpty())
            continue;
        // A bare toolbox id stands for our own MCP tool of that name.
        const bool bare = !t.startsWith(QLatin1String("mcp__")) && t.at(0).isLower();
        out << (bare ? "mcp__zephle__" + t : t);
    }
    for (const QString& s : deniedMCP) {
        if (!s.isEmpty())
            out << "mcp__" + s;
    }
    // Needed because "weather" and "mcp__zephle__weather" may both be listed and come out the
    // same.
    out.removeDuplicates();
    return out;
}

} // namespace engine
