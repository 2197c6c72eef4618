/*
 * Builds a Bundle from the Info.json in a folder's Resources, starting either from the folder or
 * from an executable inside it. Both routes parse the JSON and end in fromInfo, which stores the
 * keys and derives the paths and the identifier. They fail differently: at gives no bundle at all,
 * while locate still returns one that knows its executable path.
 */
#include "platform/bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace platform {

std::optional<QJsonValue> Bundle::value(const QString& key) const
{
    auto it = info.constFind(key);
    if (it == info.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> Bundle::string(const QString& key) const
{
    auto v = value(key);
    if (!v || !v->isString())
        return std::nullopt;
    return v->toString();
}

Bundle Bundle::fromInfo(const QJsonObject& info, const QString& path)
{
    Bundle b;
    b.info = info;
    if (!path.isEmpty()) {
        b.path = path;
        b.resourcesPath = path + "/Resources";
    }
    // string() looks the key up in b.info, so info has to be assigned before this; an identifier
    // that is not a string stays absent.
    if (auto id = b.string("CFBundleIdentifier"))
        b.identifier = id;
    return b;
}

std::optional<Bundle> Bundle::at(const QString& bundlePath)
{
    if (bundlePath.isEmpty())
        return std::nullopt;
    QFile f(bundlePath + "/Resources/Info.json");
    // Info.json is a few hundred bytes; anything past a megabyte is not one.
    if (!f.open(QIODevice::ReadOnly) || f.size() > (1 << 20))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(1 << 20));
    if (!doc.isObject())
        return std::nullopt;
    return fromInfo(doc.object(), bundlePath);
}

Bundle Bundle::locate(const QString& executablePath)
{
    Bundle none;
    none.executablePath = executablePath;
    const QFileInfo exe(executablePath);
    const QDir bin = exe.absoluteDir();
    if (bin.dirName() != QLatin1String("bin"))
        return none;
    // Two steps up from the executable: /opt/app/bin/tool has bin /opt/app/bin, whose own parent
    // /opt/app is the root.
    const QString root = QFileInfo(bin.absolutePath()).absolutePath();
    QFile f(root + "/Resources/Info.json");
    if (!f.open(QIODevice::ReadOnly))
        return none;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject())
        return none;
    Bundle b = fromInfo(doc.object(), root);
    b.executablePath = executablePath;
    return b;
}

} // namespace platform
