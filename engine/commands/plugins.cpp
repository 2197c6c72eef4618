// plugins
// The Claude Code plug-ins installed for this user, as the mission form lists them:
// [{"name", "title", "description", "skills": [names]}], "[]" when there are none.
// Read from the agent's own records: <config>/plugins/installed_plugins.json names each
// plug-in's folder, whose .claude-plugin/plugin.json describes it and whose skills/ folder
// holds one folder per skill. <config> is $CLAUDE_CONFIG_DIR, else ~/.claude.
#include "commands.h"

#include "../files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcessEnvironment>

#include <cstdio>

namespace engine {

namespace {

QJsonObject jsonObject(const QString& path)
{
    const auto bytes = readBytes(path);
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
}

// "sales-tools" → "Sales Tools".
QString titleFrom(const QString& name)
{
    QStringList words = QString(name).replace(u'-', u' ').replace(u'_', u' ').split(u' ', Qt::SkipEmptyParts);
    for (QString& w : words)
        w = w.left(1).toUpper() + w.mid(1);
    return words.join(u' ');
}

// The "name:" of a SKILL.md's front matter, else none.
std::optional<QString> skillName(const QString& path)
{
    const auto text = readText(path);
    if (!text || !text->startsWith(QLatin1String("---")))
        return std::nullopt;
    const QStringList lines = text->split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line == QLatin1String("---"))
            break;
        if (line.startsWith(QLatin1String("name:"))) {
            QString v = line.mid(5).trimmed();
            if (v.size() >= 2 && (v.startsWith(u'"') || v.startsWith(u'\'')) && v.endsWith(v.at(0)))
                v = v.mid(1, v.size() - 2);
            if (!v.isEmpty())
                return v;
        }
    }
    return std::nullopt;
}

QJsonArray skillsIn(const QString& folder)
{
    QStringList names;
    const QDir skills(folder + "/skills");
    for (const QString& sub : skills.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = skills.filePath(sub) + "/SKILL.md";
        if (QFileInfo(file).isFile())
            names << skillName(file).value_or(sub);
    }
    names.sort(Qt::CaseInsensitive);
    names.removeDuplicates();
    return QJsonArray::fromStringList(names);
}

// Where a plug-in was installed: the record is one object, or a list of them (one per scope).
QString installPath(const QJsonValue& record)
{
    if (record.isObject())
        return record.toObject().value(QLatin1String("installPath")).toString();
    for (const QJsonValue& v : record.toArray()) {
        const QString path = v.toObject().value(QLatin1String("installPath")).toString();
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace

int pluginsCommand(const QStringList& args)
{
    Failure failure;
    if (!CommandLine::parse(QStringLiteral("plugins"), args, 0, {}, {}, &failure))
        return refuse(failure);

    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const DataHome home = DataHome::fromEnvironment(env);
    QString config = env.value(QStringLiteral("CLAUDE_CONFIG_DIR"));
    if (config.isEmpty())
        config = home.userHome + "/.claude";

    const QJsonObject installed
        = jsonObject(config + "/plugins/installed_plugins.json").value(QLatin1String("plugins")).toObject();
    const QJsonObject enabled = jsonObject(config + "/settings.json").value(QLatin1String("enabledPlugins")).toObject();
    QMap<QString, QJsonObject> byName; // sorted by name, the first of a name kept
    for (auto it = installed.begin(); it != installed.end(); ++it) {
        // A plug-in switched off in the agent's settings is not offered.
        if (enabled.value(it.key()) == QJsonValue(false))
            continue;
        const QString folder = installPath(it.value());
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        const QJsonObject manifest = jsonObject(folder + "/.claude-plugin/plugin.json");
        QString name = manifest.value(QLatin1String("name")).toString();
        if (name.isEmpty())
            name = it.key().section(u'@', 0, 0);
        if (name.isEmpty() || byName.contains(name))
            continue;
        byName.insert(
            name, QJsonObject{{QStringLiteral("name"), name},
                              {QStringLiteral("title"), titleFrom(name)},
                              {QStringLiteral("description"), manifest.value(QLatin1String("description")).toString()},
                              {QStringLiteral("skills"), skillsIn(folder)}});
    }
    QJsonArray list;
    for (const QJsonObject& p : std::as_const(byName))
        list.append(p);
    const QByteArray out = QJsonDocument(list).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace engine
