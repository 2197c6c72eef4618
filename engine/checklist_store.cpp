#include "checklist_store.h"

#include "commands/commands.h"
#include "files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>

namespace engine {

namespace {

// The scope key as a file name: percent-encoded, so "repo:/home/u/x" stays readable and no
// folder name can climb out; a key too long for a file name keeps its start and a digest.
QString fileFor(const DataHome& home, const QString& key)
{
    QString name = QString::fromLatin1(QUrl::toPercentEncoding(key));
    if (name.size() > 180)
        name = name.left(100) + QLatin1Char('~')
               + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
    return home.home + "/checklist/" + name + ".json";
}

struct Workspace {
    QString name;
    QString folder;
};

// workspaces.json: {"<name>": {"folder": "<path>"}}, written outside the app and the engine.
QList<Workspace> workspaces(const DataHome& home)
{
    QList<Workspace> list;
    const auto bytes = readBytes(home.home + "/workspaces.json");
    if (!bytes)
        return list;
    const QJsonObject all = QJsonDocument::fromJson(*bytes).object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QString folder = it.value().toObject().value(QLatin1String("folder")).toString();
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder))
            list.append({it.key(), QDir::cleanPath(folder)});
    }
    return list;
}

// A workspace's repositories: its folders that hold a ".git" (a folder, or the file of a
// linked work tree).
QStringList repositoriesIn(const QString& folder)
{
    QStringList repos;
    for (const QString& sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo::exists(folder + "/" + sub + "/.git"))
            repos << sub;
    }
    std::sort(repos.begin(), repos.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return repos;
}

} // namespace

std::optional<ChecklistScope> ChecklistScope::forMission(const DataHome& home, const QString& mission, QString* why)
{
    if (mission.isEmpty()) {
        *why = QStringLiteral("No repository or mission given.");
        return std::nullopt;
    }
    ChecklistScope s;
    s.key = "mission:" + mission;
    s.name = mission;
    if (const auto agent = loadAgent(home, mission); agent && agent->mission && !agent->mission->title.isEmpty())
        s.name = agent->mission->title;
    s.file = fileFor(home, s.key);
    return s;
}

std::optional<ChecklistScope> ChecklistScope::forRepo(const DataHome& home, const QString& folder, QString* why)
{
    // An empty folder is never "here": the engine's own working folder is nobody's board.
    if (folder.isEmpty()) {
        *why = QStringLiteral("No repository or mission given.");
        return std::nullopt;
    }
    if (!QDir::isAbsolutePath(folder)) {
        *why = QStringLiteral("The repository has to be given as a full path, not \"%1\".").arg(folder);
        return std::nullopt;
    }
    const QString clean = QDir::cleanPath(folder);
    ChecklistScope s;
    s.name = clean;
    s.key = "repo:" + clean;
    for (const Workspace& w : workspaces(home)) {
        const QStringList repos = repositoriesIn(w.folder);
        if (clean == w.folder) {
            s.workspace = w.name;
            s.repos = repos;
            break;
        }
        if (!clean.startsWith(w.folder + "/"))
            continue;
        const QString first = clean.mid(w.folder.size() + 1).section(QLatin1Char('/'), 0, 0);
        if (!repos.contains(first))
            continue;
        s.workspace = w.name;
        s.repos = repos;
        s.repo = first;
        s.key = "repo:" + w.folder;
        break;
    }
    s.file = fileFor(home, s.key);
    return s;
}

bool ChecklistStore::lock()
{
    QDir().mkpath(QFileInfo(scope_.file).absolutePath());
    // A change takes milliseconds; the wait is for a queue of writers on a loaded machine.
    return lock_.take(scope_.file + ".lock", 15'000);
}

bool ChecklistStore::read()
{
    items_ = {};
    next_ = 1;
    if (!QFileInfo::exists(scope_.file))
        return true;
    const auto bytes = readBytes(scope_.file);
    if (!bytes)
        return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    const QJsonObject board = doc.object();
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !board.value(QLatin1String("items")).isArray()
        || !board.value(QLatin1String("next")).isDouble())
        return false;
    // Past the bound a number is damage: counting on from it would overflow.
    const auto past
        = [](const QJsonValue& v, qint64 bound) { return v.toDouble() > double(bound) || v.toInteger() > bound; };
    const QJsonValue next = board.value(QLatin1String("next"));
    if (past(next, lastId + 1))
        return false;
    items_ = board.value(QLatin1String("items")).toArray();
    next_ = next.toInteger();
    for (const QJsonValue& v : std::as_const(items_)) {
        const QJsonValue id = v.toObject().value(QLatin1String("id"));
        if (!v.isObject() || !id.isDouble() || past(id, lastId)) {
            items_ = {};
            next_ = 1;
            return false;
        }
        next_ = std::max(next_, id.toInteger() + 1);
    }
    return true;
}

bool ChecklistStore::write()
{
    const QJsonObject board{{"scope", scope_.key}, {"next", next_}, {"items", items_}};
    return writeAtomic(scope_.file, QJsonDocument(board).toJson(QJsonDocument::Indented));
}

int ChecklistStore::find(qint64 id) const
{
    for (int i = 0; i < items_.size(); ++i) {
        if (items_.at(i).toObject().value(QLatin1String("id")).toInteger() == id)
            return i;
    }
    return -1;
}

} // namespace engine
