#include "usage_index.h"

#include "files.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <type_traits>

namespace engine {

namespace {

constexpr quint32 magic = 0x5a555347; // "ZUSG"
// 2: replies and minutes as raw records. The records are this program's own layout, so the
// version names it: another build reads the file as damaged and rebuilds it.
constexpr quint32 version = 2 + 100 * sizeof(engine::UsageReply) + 10000 * sizeof(engine::UsageMinute);
// Far beyond a real transcript; a count past it is damage, not data.
constexpr quint32 manyItems = 10'000'000;
static_assert(std::is_trivially_copyable_v<engine::UsageReply> && std::is_trivially_copyable_v<engine::UsageMinute>);

void writeFigures(QDataStream& out, const UsageFigures& f)
{
    out << f.cwd << f.models << qint64(f.startMs) << f.sideTask << f.cut;
    // Hundreds of thousands of replies are read at every report: as they lie in memory.
    out << quint32(f.replies.size());
    out.writeRawData(reinterpret_cast<const char*>(f.replies.data()), int(f.replies.size() * sizeof(UsageReply)));
    out << quint32(f.minutes.size());
    out.writeRawData(reinterpret_cast<const char*>(f.minutes.data()), int(f.minutes.size() * sizeof(UsageMinute)));
}

// A list of names as `out << QStringList` writes it, its count checked against the bytes left
// first: Qt's own reader reserves room for whatever count it reads, gigabytes for a damaged one.
bool readNames(QDataStream& in, QStringList& names)
{
    quint32 n = 0;
    in >> n;
    // Each name takes at least its four-byte length.
    if (in.status() != QDataStream::Ok || n > manyItems || qint64(n) * 4 > in.device()->bytesAvailable())
        return false;
    names.clear();
    names.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        QString name;
        in >> name;
        if (in.status() != QDataStream::Ok)
            return false;
        names.append(std::move(name));
    }
    return true;
}

bool readFigures(QDataStream& in, UsageFigures& f)
{
    quint32 n = 0;
    in >> f.cwd;
    if (in.status() != QDataStream::Ok || !readNames(in, f.models))
        return false;
    in >> f.startMs >> f.sideTask >> f.cut >> n;
    if (in.status() != QDataStream::Ok || n > manyItems)
        return false;
    if (qint64(n) * qint64(sizeof(UsageReply)) > in.device()->bytesAvailable())
        return false;
    f.replies.resize(n);
    const int replyBytes = int(n * sizeof(UsageReply));
    if (in.readRawData(reinterpret_cast<char*>(f.replies.data()), replyBytes) != replyBytes)
        return false;
    in >> n;
    if (in.status() != QDataStream::Ok || n > manyItems)
        return false;
    if (qint64(n) * qint64(sizeof(UsageMinute)) > in.device()->bytesAvailable())
        return false;
    f.minutes.resize(n);
    const int minuteBytes = int(n * sizeof(UsageMinute));
    if (in.readRawData(reinterpret_cast<char*>(f.minutes.data()), minuteBytes) != minuteBytes)
        return false;
    for (const UsageReply& r : f.replies)
        if (r.model >= qint32(f.models.size()) || r.model < -1)
            return false;
    return true;
}

} // namespace

UsageIndex UsageIndex::load(const QString& path)
{
    UsageIndex index;
    index.changed_ = true;
    const auto bytes = readBytes(path, limit);
    if (!bytes)
        return index;
    QDataStream in(*bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 m = 0, v = 0, count = 0;
    in >> m >> v >> count;
    if (in.status() != QDataStream::Ok || m != magic || v != version || count > manyItems)
        return index;
    QHash<QString, Entry> entries;
    entries.reserve(qsizetype(std::min<qint64>(count, in.device()->bytesAvailable() / 16)));
    for (quint32 i = 0; i < count; ++i) {
        QString file;
        Entry e;
        in >> file >> e.key.size >> e.key.mtimeNs;
        if (in.status() != QDataStream::Ok || !readFigures(in, e.figures))
            return index;
        // QHash::insert takes its value by reference and copies it: every reply list twice.
        entries.emplace(std::move(file), std::move(e));
    }
    index.entries_ = std::move(entries);
    index.changed_ = false;
    return index;
}

bool UsageIndex::has(const QString& file, const FileKey& key)
{
    used_.insert(file);
    const auto it = entries_.constFind(file);
    return it != entries_.constEnd() && it->key == key;
}

const UsageFigures* UsageIndex::find(const QString& file) const
{
    const auto it = entries_.constFind(file);
    return it == entries_.constEnd() ? nullptr : &it->figures;
}

std::optional<UsageFigures> UsageIndex::take(const QString& file)
{
    const auto it = entries_.find(file);
    if (it == entries_.end())
        return std::nullopt;
    std::optional<UsageFigures> out(std::move(it->figures));
    entries_.erase(it);
    return out;
}

void UsageIndex::put(const QString& file, const FileKey& key, UsageFigures figures)
{
    used_.insert(file);
    entries_.emplace(file, Entry{key, std::move(figures)});
    changed_ = true;
}

bool UsageIndex::save(const QString& path) const
{
    bool dropped = false;
    for (auto it = entries_.constBegin(); it != entries_.constEnd() && !dropped; ++it)
        dropped = !used_.contains(it.key());
    if (!changed_ && !dropped)
        return true;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it)
        count += used_.contains(it.key()) ? 1 : 0;
    out << magic << version << count;
    for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
        if (!used_.contains(it.key()))
            continue;
        out << it.key() << it->key.size << it->key.mtimeNs;
        writeFigures(out, it->figures);
    }
    if (bytes.size() > limit)
        return false; // read back it would be refused: the next report reads the transcripts
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Folder names and models only, but of the user's own work: private to the user.
    return writeCacheAtomic(path, bytes, 0600);
}

} // namespace engine
