#include "session_index.h"

#include "files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace engine {

namespace {

constexpr int version = 1;

qint64 number(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toInteger(-1); }

} // namespace

std::optional<FileKey> FileKey::of(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileKey{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

SessionIndex SessionIndex::load(const QString& path)
{
    SessionIndex index;
    const auto bytes = readBytes(path);
    if (!bytes)
        return index;
    const QJsonObject root = QJsonDocument::fromJson(*bytes).object();
    if (root.value(QLatin1String("version")).toInt() != version)
        return index;
    const QJsonObject files = root.value(QLatin1String("files")).toObject();
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QJsonObject o = it->toObject();
        Entry e;
        e.key = {number(o, "size"), number(o, "mtime")};
        TranscriptSummary& s = e.summary;
        s.cwd = o.value(QLatin1String("cwd")).toString();
        s.title = o.value(QLatin1String("title")).toString();
        s.first = o.value(QLatin1String("first")).toString();
        s.prompts = number(o, "prompts");
        s.images = number(o, "images");
        s.requests = number(o, "requests");
        const QJsonArray t = o.value(QLatin1String("tokens")).toArray();
        s.tokens = {t.at(0).toInteger(), t.at(1).toInteger(), t.at(2).toInteger(), t.at(3).toInteger()};
        s.startMs = number(o, "start");
        s.endMs = number(o, "end");
        if (e.key.size < 0 || s.prompts < 0)
            continue;
        index.entries_.insert(it.key(), e);
    }
    return index;
}

std::optional<TranscriptSummary> SessionIndex::find(const QString& file, const FileKey& key)
{
    used_.insert(file);
    const auto it = entries_.constFind(file);
    if (it == entries_.constEnd() || !(it->key == key))
        return std::nullopt;
    return it->summary;
}

void SessionIndex::put(const QString& file, const FileKey& key, const TranscriptSummary& summary)
{
    used_.insert(file);
    entries_.insert(file, Entry{key, summary});
    changed_ = true;
}

bool SessionIndex::save(const QString& path) const
{
    bool dropped = false;
    QJsonObject files;
    for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
        if (!used_.contains(it.key())) {
            dropped = true;
            continue;
        }
        const TranscriptSummary& s = it->summary;
        files.insert(it.key(),
                     QJsonObject{{QStringLiteral("size"), it->key.size},
                                 {QStringLiteral("mtime"), it->key.mtimeNs},
                                 {QStringLiteral("cwd"), s.cwd},
                                 {QStringLiteral("title"), s.title},
                                 {QStringLiteral("first"), s.first},
                                 {QStringLiteral("prompts"), s.prompts},
                                 {QStringLiteral("images"), s.images},
                                 {QStringLiteral("requests"), s.requests},
                                 {QStringLiteral("tokens"),
                                  QJsonArray{s.tokens.in, s.tokens.out, s.tokens.cacheWrite, s.tokens.cacheRead}},
                                 {QStringLiteral("start"), s.startMs},
                                 {QStringLiteral("end"), s.endMs}});
    }
    if (!changed_ && !dropped)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QJsonObject root{{QStringLiteral("version"), version}, {QStringLiteral("files"), files}};
    // The index holds first prompts, which are the user's words: private to the user.
    return writeAtomic(path, QJsonDocument(root).toJson(QJsonDocument::Compact), 0600);
}

} // namespace engine
