#include "session_index.h"

#include "few_threads.h"
#include "files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <vector>

#include <sys/stat.h>

namespace engine {

namespace {

// 2: the records' ids that link transcripts, the side-task and cut marks. 3: the summaries a
// file carries and the records they may name; the title is the custom one alone.
constexpr int version = 3;

qint64 number(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toInteger(-1); }

// A uuid's hash as JSON carries it whole: a number would go through a double.
QString hashText(quint64 h) { return QString::number(h, 16); }
quint64 hashOf(const QJsonValue& v)
{
    bool ok = false;
    const quint64 h = v.toString().toULongLong(&ok, 16);
    return ok ? h : 0;
}

// One file's entry of the index, as JSON text: its name, a colon and its figures.
QByteArray entryText(const QString& file, const FileKey& key, const TranscriptSummary& s)
{
    QJsonObject o{
        {QStringLiteral("size"), key.size},
        {QStringLiteral("mtime"), key.mtimeNs},
        {QStringLiteral("cwd"), s.cwd},
        {QStringLiteral("title"), s.title},
        {QStringLiteral("first"), s.first},
        {QStringLiteral("prompts"), s.prompts},
        {QStringLiteral("images"), s.images},
        {QStringLiteral("requests"), s.requests},
        {QStringLiteral("tokens"), QJsonArray{s.tokens.in, s.tokens.out, s.tokens.cacheWrite, s.tokens.cacheRead}},
        {QStringLiteral("start"), s.startMs},
        {QStringLiteral("end"), s.endMs},
        {QStringLiteral("head"), s.head},
        {QStringLiteral("parent"), s.headParent},
        {QStringLiteral("leaf"), s.leaf}};
    if (s.byClaude)
        o.insert(QStringLiteral("byClaude"), true);
    if (s.cut)
        o.insert(QStringLiteral("cut"), true);
    if (!s.titles.isEmpty()) {
        QJsonArray titles;
        for (const TranscriptTitle& t : s.titles)
            titles.append(QJsonArray{hashText(t.leaf), t.text});
        o.insert(QStringLiteral("titles"), titles);
    }
    if (!s.marks.isEmpty()) {
        QString marks;
        for (const TranscriptMark& m : s.marks)
            marks += (marks.isEmpty() ? QString() : QStringLiteral(",")) + hashText(m.uuid)
                     + (m.tip ? QStringLiteral("!") : QString());
        o.insert(QStringLiteral("marks"), marks);
    }
    // The key as JSON text: the array's brackets taken off.
    const QByteArray name = QJsonDocument(QJsonArray{file}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return name + ':' + QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

std::optional<FileKey> FileKey::of(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileKey{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

SessionIndex SessionIndex::load(const QString& path, qint64 limit)
{
    SessionIndex index;
    index.limit_ = limit;
    // Anything there that does not load is written afresh at the next save, even when no
    // transcript changed.
    index.changed_ = true;
    const auto bytes = readBytes(path, limit);
    if (!bytes)
        return index;
    const QJsonObject root = QJsonDocument::fromJson(*bytes).object();
    if (root.value(QLatin1String("version")).toInt() != version)
        return index;
    index.changed_ = false;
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
        s.head = o.value(QLatin1String("head")).toString();
        s.headParent = o.value(QLatin1String("parent")).toString();
        s.leaf = o.value(QLatin1String("leaf")).toString();
        s.byClaude = o.value(QLatin1String("byClaude")).toBool();
        s.cut = o.value(QLatin1String("cut")).toBool();
        for (const QJsonValue& v : o.value(QLatin1String("titles")).toArray()) {
            const QJsonArray title = v.toArray();
            if (const quint64 leaf = hashOf(title.at(0)); leaf != 0 && title.at(1).isString())
                s.titles.append({leaf, title.at(1).toString()});
        }
        // "hash,hash!,…": a tip's hash ends in "!"; one string, quick to read back.
        const QString marks = o.value(QLatin1String("marks")).toString();
        for (const QStringView mark : QStringView(marks).split(u',')) {
            const bool tip = mark.endsWith(u'!');
            bool ok = false;
            const quint64 uuid = (tip ? mark.chopped(1) : mark).toULongLong(&ok, 16);
            if (ok && uuid != 0)
                s.marks.append({uuid, tip});
        }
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
    // Newest first, so what the limit leaves out is what ended longest ago.
    QList<QHash<QString, Entry>::const_iterator> kept;
    for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
        if (used_.contains(it.key()))
            kept.append(it);
        else
            dropped = true;
    }
    if (!changed_ && !dropped)
        return true;
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return a->summary.endMs != b->summary.endMs ? a->summary.endMs > b->summary.endMs : a.key() < b.key();
    });
    // The entries' texts are made a batch at a time on a few threads (a cold listing writes
    // thousands), then joined in order up to the limit.
    const QByteArray head = "{\"version\":" + QByteArray::number(version) + ",\"files\":{";
    QByteArray out = head;
    constexpr qsizetype batch = 4096;
    std::vector<QByteArray> entries;
    bool full = false;
    for (qsizetype from = 0; from < kept.size() && !full; from += batch) {
        entries.assign(size_t(std::min(batch, kept.size() - from)), QByteArray());
        onFewThreads(
            entries.size(),
            [&](size_t i) {
                const auto& it = kept.at(from + qsizetype(i));
                entries[i] = entryText(it.key(), it->key, it->summary);
            },
            8);
        for (const QByteArray& entry : entries) {
            if (out.size() + entry.size() + 3 > limit_) {
                full = true;
                break;
            }
            if (out.size() > head.size())
                out += ',';
            out += entry;
        }
    }
    out += "}}";
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The index holds first prompts, which are the user's words: private to the user.
    return writeCacheAtomic(path, out, 0600);
}

} // namespace engine
