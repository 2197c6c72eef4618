#include "usage_index.h"

#include "few_threads.h"
#include "files.h"
#include "usage_id_set.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr quint32 magic = 0x5a555350; // "ZUSP"
// 7: in parts, replies by time, their sums and the lines by quarter hour, the ids and the times and
// requests on their own, the replies whose request another may hold, filters of each part's ids
// and requests. The records are this program's own layout, so the version names it: another
// build reads a part as damaged and rebuilds it.
constexpr quint32 version = 7 + 100 * sizeof(UsageReply) + 10000 * sizeof(UsageMinute) + 1000000 * sizeof(UsageSum)
                            + 100000000 * sizeof(UsageAsk);
// Far beyond a real transcript; a count past it is damage, not data.
constexpr quint32 manyItems = 10'000'000;
static_assert(
    std::is_trivially_copyable_v<
        UsageReply> && std::is_trivially_copyable_v<UsageMinute> && std::is_trivially_copyable_v<UsageSum> && std::is_trivially_copyable_v<UsageAsk>);
static_assert(sizeof(UsageReply) % 8 == 0 && sizeof(UsageMinute) % 8 == 0 && sizeof(UsageSum) % 8 == 0
              && sizeof(UsageAsk) % 8 == 0);

struct PartHead {
    quint32 magic = 0, version = 0, count = 0, zero = 0;
    quint64 bytes = 0, checksum = 0; // of what follows the head
    quint64 generation = 0;          // the save that wrote it
};

// The generation of each part as the last save left them, written after the parts: a part
// another report wrote meanwhile, or one left unwritten by a crash, is told by its generation.
// With them, each part's file as it was when found sound, and the system's boot: a part checked
// since the computer started is not checked again while it is the same file (a write cut short
// by a crash or a power loss is a new boot's, which checks every part again).
struct PartGenerations {
    quint32 magic = 0, version = 0;
    quint64 generation[UsageIndex::parts] = {};
    UsageIndex::Checked checked[UsageIndex::parts] = {};
    char boot[40] = {};
    quint64 checksum = 0;
};

// This boot's id, as the kernel names it.
QByteArray bootId()
{
    static const QByteArray id
        = readBytes(QStringLiteral("/proc/sys/kernel/random/boot_id"), 64).value_or(QByteArray()).trimmed().left(39);
    return id;
}
constexpr quint32 generationsMagic = 0x5a555347; // "ZUSG"

// The parts a count found a number out of bounds in, one bit each.
std::atomic<quint32> g_distrusted{0};
static_assert(UsageIndex::parts <= 32);

struct EntryHead {
    quint32 pathBytes = 0, cwdBytes = 0, models = 0, replies = 0, minutes = 0, sums = 0;
    quint8 sideTask = 0, cut = 0, zero[2] = {};
    quint32 repeats = 0;
    quint32 quarters = 0, spare = 0;
    qint64 size = 0, mtimeNs = 0, startMs = 0;
};
static_assert(sizeof(PartHead) == 40 && sizeof(EntryHead) == 64);

constexpr size_t padded(size_t n) { return (n + 7) & ~size_t(7); }

// A checksum of 8-byte words in four lanes (so it runs at the speed of memory): a write cut
// short by a crash or a power loss, or bytes changed underneath, read as damage.
quint64 checksum(const char* data, size_t bytes)
{
    quint64 lane[4]
        = {0x243F6A8885A308D3ULL ^ bytes, 0x13198A2E03707344ULL, 0xA4093822299F31D0ULL, 0x082EFA98EC4E6C89ULL};
    const auto mix = [](quint64 h, quint64 w) {
        h = (h + w) * 0x9E3779B97F4A7C15ULL;
        return h ^ (h >> 29);
    };
    size_t at = 0;
    for (; at + 32 <= bytes; at += 32) {
        quint64 w[4];
        std::memcpy(w, data + at, 32);
        for (int i = 0; i < 4; ++i)
            lane[i] = mix(lane[i], w[i]);
    }
    for (; at + 8 <= bytes; at += 8) {
        quint64 w = 0;
        std::memcpy(&w, data + at, 8);
        lane[0] = mix(lane[0], w);
    }
    return mix(mix(mix(lane[0], lane[1]), lane[2]), lane[3]);
}

// Reads the part's bytes in order, each length checked against what is left first.
class Cursor {
public:
    Cursor(const char* data, size_t size) : at_(data), end_(data + size) {}
    bool left(size_t n) const { return size_t(end_ - at_) >= n; }
    template <typename T> bool take(T& out)
    {
        if (!left(sizeof(T)))
            return false;
        std::memcpy(&out, at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool text(size_t n, QString& out)
    {
        if (!left(padded(n)))
            return false;
        out = QString::fromUtf8(at_, qsizetype(n));
        at_ += padded(n);
        return true;
    }
    // `n` records in place: the part's bytes are 8-aligned and every record a multiple of 8.
    template <typename T> bool records(quint32 n, std::span<const T>& out)
    {
        if (n > manyItems || !left(size_t(n) * sizeof(T)))
            return false;
        out = std::span<const T>(reinterpret_cast<const T*>(at_), n);
        at_ += size_t(n) * sizeof(T);
        return true;
    }
    bool modelNames(quint32 n, QStringList& out)
    {
        // Each name takes at least its four-byte length.
        if (n > manyItems || !left(size_t(n) * 4))
            return false;
        out.reserve(n);
        const char* start = at_;
        for (quint32 i = 0; i < n; ++i) {
            quint32 len = 0;
            if (!take(len) || !left(len))
                return false;
            out.append(QString::fromUtf8(at_, qsizetype(len)));
            at_ += len;
        }
        const size_t used = size_t(at_ - start);
        if (!left(padded(used) - used))
            return false;
        at_ += padded(used) - used;
        return true;
    }
    bool places(quint32 n, quint32 below, std::vector<quint32>& out)
    {
        std::span<const quint32> in;
        if (!records(n, in) || !left(padded(in.size_bytes()) - in.size_bytes()))
            return false;
        at_ += padded(in.size_bytes()) - in.size_bytes();
        for (const quint32 place : in)
            if (place >= below)
                return false;
        out.assign(in.begin(), in.end());
        return true;
    }
    bool done() const { return at_ == end_; }

private:
    const char* at_;
    const char* end_;
};

template <typename T> bool modelsInRange(std::span<const T> records, qsizetype models)
{
    for (const T& r : records)
        if (r.model < -1 || r.model >= qint32(models))
            return false;
    return true;
}

void append(QByteArray& out, const void* data, size_t bytes)
{
    out.append(static_cast<const char*>(data), qsizetype(bytes));
}

void pad(QByteArray& out) { out.append(qsizetype(padded(size_t(out.size())) - size_t(out.size())), '\0'); }

void writeEntry(QByteArray& out, const QString& file, const UsageEntry& e)
{
    const QByteArray path = file.toUtf8(), cwd = e.cwd.toUtf8();
    EntryHead head;
    head.pathBytes = quint32(path.size());
    head.cwdBytes = quint32(cwd.size());
    head.models = quint32(e.models.size());
    head.replies = quint32(e.replies.size());
    head.minutes = quint32(e.minutes.size());
    head.quarters = quint32(e.quarters.size());
    head.sums = quint32(e.sums.size());
    head.repeats = quint32(e.repeats.size());
    head.sideTask = e.sideTask;
    head.cut = e.cut;
    head.size = e.key.size;
    head.mtimeNs = e.key.mtimeNs;
    head.startMs = e.startMs;
    append(out, &head, sizeof head);
    out.append(path);
    pad(out);
    out.append(cwd);
    pad(out);
    for (const QString& model : e.models) {
        const QByteArray name = model.toUtf8();
        const quint32 len = quint32(name.size());
        append(out, &len, sizeof len);
        out.append(name);
    }
    pad(out);
    append(out, e.replies.data(), e.replies.size_bytes());
    append(out, e.minutes.data(), e.minutes.size_bytes());
    append(out, e.quarters.data(), e.quarters.size_bytes());
    append(out, e.sums.data(), e.sums.size_bytes());
    append(out, e.ids.data(), e.ids.size_bytes());
    append(out, e.asks.data(), e.asks.size_bytes());
    append(out, e.repeats.data(), e.repeats.size() * sizeof(quint32));
    pad(out);
    const quint64 shared = e.shared.size();
    append(out, &shared, sizeof shared);
    append(out, e.shared.data(), e.shared.size() * sizeof(quint32));
    pad(out);
}

// The most bytes writeEntry() writes of the entry (UTF-8 takes at most three bytes a UTF-16 unit).
size_t entryBytesAtMost(const QString& file, const UsageEntry& e)
{
    size_t n = sizeof(EntryHead) + padded(size_t(file.size()) * 3) + padded(size_t(e.cwd.size()) * 3) + 8;
    for (const QString& model : e.models)
        n += 4 + size_t(model.size()) * 3;
    return n + e.replies.size_bytes() + e.minutes.size_bytes() + e.quarters.size_bytes() + e.sums.size_bytes()
           + e.ids.size_bytes() + e.asks.size_bytes() + padded(e.repeats.size() * sizeof(quint32)) + 8
           + padded(e.shared.size() * sizeof(quint32));
}

constexpr size_t fewChanges = 4096;

// A part's filter of reply ids (a Bloom filter: 16 bits an id, 4 looks): a changed transcript asks
// each other part whether it may hold one of the ids that came or went, and walks only those that
// may, instead of every reply of the history.
size_t filterWords(size_t ids)
{
    size_t words = 1;
    while (words * 64 < ids * 16)
        words *= 2;
    return ids == 0 ? 0 : words;
}
template <typename Bit> void filterBits(quint64 id, size_t words, const Bit& bit)
{
    const quint64 mask = quint64(words) * 64 - 1;
    const quint64 a = id * 0x9E3779B97F4A7C15ULL, b = ((id ^ (id >> 31)) * 0xD6E8FEB86659FD93ULL) | 1;
    for (quint64 i = 0; i < 4; ++i) {
        quint64 x = a + i * b;
        x ^= x >> 29;
        bit(x & mask);
    }
}
// The threads a walk of every reply is shared out among, each its share of the ids by their hash.
constexpr size_t shards = 4;

size_t repliesOf(const std::vector<UsageEntry*>& entries)
{
    size_t n = 0;
    for (const UsageEntry* e : entries)
        n += e ? e->replies.size() : 0;
    return n;
}

// Gives each entry the places the threads found in it (`found[shard * entries + entry]`, each
// thread its share), in order, as its `places`; `changed(entry)` for each whose places differ.
template <typename Changed>
void giveFound(const std::vector<std::vector<quint32>>& found, const std::vector<UsageEntry*>& entries,
               std::vector<quint32> UsageEntry::*places, const Changed& changed)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i])
            continue;
        std::vector<quint32> all;
        for (size_t shard = 0; shard < shards; ++shard)
            all.insert(all.end(), found[shard * entries.size() + i].begin(), found[shard * entries.size() + i].end());
        std::sort(all.begin(), all.end());
        if (all != entries[i]->*places) {
            entries[i]->*places = std::move(all);
            changed(i);
        }
    }
}

void filterAdd(std::vector<quint64>& filter, quint64 id)
{
    filterBits(id, filter.size(), [&](quint64 at) { filter[at / 64] |= quint64(1) << (at % 64); });
}

bool filterHas(std::span<const quint64> filter, quint64 id)
{
    bool all = true;
    filterBits(id, filter.size(), [&](quint64 at) { all = all && (filter[at / 64] >> (at % 64) & 1) != 0; });
    return all;
}

std::vector<quint64> sortedIds(std::span<const quint64> of)
{
    std::vector<quint64> ids(of.begin(), of.end());
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

int UsageIndex::partOf(const QString& file)
{
    // Four characters a step, the same in every run: a report finds each of thousands of paths
    // several times, and hashing them byte by byte cost more than finding them.
    const char* bytes = reinterpret_cast<const char*>(file.utf16());
    const size_t size = size_t(file.size()) * 2;
    quint64 h = 0x243F6A8885A308D3ULL ^ size;
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        quint64 w = 0;
        std::memcpy(&w, bytes + at, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 32;
    }
    quint64 rest = 0;
    std::memcpy(&rest, bytes + at, size - at);
    h = (h ^ rest) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
    return int(h % parts);
}

QString UsageIndex::partName(int part) { return QStringLiteral("%1.bin").arg(part, 2, 10, QChar(u'0')); }

void UsageIndex::distrust(const UsageEntry& entry)
{
    if (entry.part >= 0 && entry.part < parts)
        g_distrusted.fetch_or(quint32(1) << entry.part);
}

bool UsageIndex::anyDistrusted() { return g_distrusted.load() != 0; }

void UsageIndex::loadPart(const QString& path, int number, Part& part, const Checked& before)
{
    part = Part();
    std::optional<MappedBytes> bytes = readCacheBytes(path, limit);
    PartHead head;
    if (!bytes || size_t(bytes->bytes.size()) < sizeof head || quintptr(bytes->bytes.data()) % 8 != 0)
        return;
    const Checked now{bytes->device, bytes->inode, bytes->bytes.size(), bytes->mtimeNs};
    // Found sound in this boot and the same file since: its records are not walked again.
    const bool sound = now == before && before.inode != 0;
    std::memcpy(&head, bytes->bytes.data(), sizeof head);
    const char* payload = bytes->bytes.data() + sizeof head;
    const size_t payloadBytes = size_t(bytes->bytes.size()) - sizeof head;
    if (head.magic != magic || head.version != version || head.zero != 0 || head.bytes != payloadBytes
        || head.count > manyItems || (!sound && head.checksum != checksum(payload, payloadBytes)))
        return;
    Cursor in(payload, payloadBytes);
    QHash<QString, UsageEntry> entries;
    entries.reserve(qsizetype(std::min<size_t>(head.count, payloadBytes / sizeof(EntryHead))));
    for (quint32 i = 0; i < head.count; ++i) {
        EntryHead eh;
        QString file;
        UsageEntry e;
        quint64 sharedCount = 0;
        if (!in.take(eh) || !in.text(eh.pathBytes, file) || !in.text(eh.cwdBytes, e.cwd)
            || !in.modelNames(eh.models, e.models) || !in.records(eh.replies, e.replies) || eh.spare != 0
            || !in.records(eh.minutes, e.minutes) || !in.records(eh.quarters, e.quarters)
            || !in.records(eh.sums, e.sums) || !in.records(eh.replies, e.ids) || !in.records(eh.replies, e.asks)
            || !in.places(eh.repeats, eh.replies, e.repeats) || !in.take(sharedCount) || sharedCount > eh.replies
            || !in.places(quint32(sharedCount), eh.replies, e.shared)
            || (!sound && (!modelsInRange(e.replies, e.models.size()) || !modelsInRange(e.sums, e.models.size()))))
            return;
        e.key = {eh.size, eh.mtimeNs};
        e.startMs = eh.startMs;
        e.sideTask = eh.sideTask != 0;
        e.cut = eh.cut != 0;
        e.part = number;
        entries.insert(std::move(file), std::move(e));
    }
    quint64 words = 0, requestWords = 0;
    std::span<const quint64> filter, requestFilter;
    if (!in.take(words) || words > manyItems || (words & (words - 1)) != 0 || !in.records(quint32(words), filter)
        || !in.take(requestWords) || requestWords > manyItems || (requestWords & (requestWords - 1)) != 0
        || !in.records(quint32(requestWords), requestFilter) || !in.done())
        return;
    part.bytes = std::move(bytes->memory);
    part.entries = std::move(entries);
    part.filter = filter;
    part.requestFilter = requestFilter;
    part.generation = head.generation;
    part.checked = now;
    part.changed = false;
}

UsageIndex UsageIndex::load(const QString& folder)
{
    UsageIndex index;
    const std::optional<QByteArray> bytes = readBytes(folder + QStringLiteral("/generations"), 4096);
    PartGenerations g;
    bool kept = bytes && bytes->size() == qsizetype(sizeof g);
    if (kept) {
        std::memcpy(&g, bytes->constData(), sizeof g);
        kept = g.magic == generationsMagic && g.version == version
               && g.checksum == checksum(bytes->constData(), sizeof g - sizeof g.checksum);
    }
    const bool thisBoot = kept && !bootId().isEmpty() && QByteArray(g.boot) == bootId();
    const quint32 distrusted = g_distrusted.load();
    onFewThreads(parts, [&](size_t p) {
        // A part a count found lying is read as none.
        if (!(distrusted >> p & 1))
            loadPart(folder + u'/' + partName(int(p)), int(p), index.parts_[p], thisBoot ? g.checked[p] : Checked());
    });
    // The repeats of one file rest on the others: they stand only when every part is the one the
    // last save wrote.
    index.stale_ = !kept;
    for (int p = 0; p < parts && !index.stale_; ++p)
        index.stale_ = index.parts_[size_t(p)].generation != g.generation[p];
    // Parts found sound now that were not known so: the generations are written again to say so.
    for (int p = 0; p < parts; ++p)
        index.newlyChecked_ = index.newlyChecked_
                              || (index.parts_[size_t(p)].checked.inode != 0
                                  && !(thisBoot && index.parts_[size_t(p)].checked == g.checked[p]));
    return index;
}

bool UsageIndex::has(const QString& file, const FileKey& key)
{
    Part& part = parts_[size_t(partOf(file))];
    const auto it = part.entries.find(file);
    if (it == part.entries.end())
        return false;
    it->used = true;
    return it->key == key;
}

const UsageEntry* UsageIndex::find(const QString& file) const
{
    const Part& part = parts_[size_t(partOf(file))];
    const auto it = part.entries.constFind(file);
    return it == part.entries.constEnd() ? nullptr : &*it;
}

void UsageIndex::put(const QString& file, const FileKey& key, UsageFigures figures)
{
    auto read = std::make_shared<const UsageFigures>(std::move(figures));
    UsageEntry e;
    e.key = key;
    e.cwd = read->cwd;
    e.models = read->models;
    e.startMs = read->startMs;
    e.sideTask = read->sideTask;
    e.cut = read->cut;
    e.replies = read->replies;
    e.minutes = read->minutes;
    e.quarters = read->quarters;
    e.sums = read->sums;
    e.ids = read->ids;
    e.asks = read->asks;
    e.read = std::move(read);
    e.used = true;
    Part& part = parts_[size_t(partOf(file))];
    // What the change does to the replies met twice: the ids it brought or took away.
    if (changes_ <= fewChanges) {
        const auto old = part.entries.constFind(file);
        std::vector<quint64> before = old == part.entries.constEnd() ? std::vector<quint64>() : sortedIds(old->ids);
        const std::vector<quint64> after = sortedIds(e.ids);
        std::vector<quint64> changed;
        std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                      std::back_inserter(changed));
        changes_ += changed.size();
        changedIds_.insert(file, std::move(changed));
        if (old != part.entries.constEnd() && !old->repeats.empty()) {
            std::vector<quint64> repeated;
            for (const quint32 place : old->repeats)
                repeated.push_back(old->ids[place]);
            std::sort(repeated.begin(), repeated.end());
            keptRepeats_.insert(file, std::move(repeated));
        }
    }
    // What it does to the requests held by more than one reply: those it brought, and those its
    // kept marks named.
    if (requestChanges_ <= fewChanges) {
        const auto old = part.entries.constFind(file);
        std::vector<quint64> before, after;
        if (old != part.entries.constEnd())
            for (const UsageAsk& a : old->asks)
                before.push_back(a.request);
        for (const UsageAsk& a : e.asks)
            after.push_back(a.request);
        for (std::vector<quint64>* v : {&before, &after}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
        std::vector<quint64> came;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(came));
        requestChanges_ += came.size();
        cameRequests_.insert(file, std::move(came));
        if (old != part.entries.constEnd() && !old->shared.empty()) {
            std::vector<quint64> shared;
            for (const quint32 place : old->shared)
                shared.push_back(old->asks[place].request);
            std::sort(shared.begin(), shared.end());
            keptShared_.insert(file, std::move(shared));
        }
    }
    part.entries.insert(file, std::move(e));
    part.changed = true;
}

void UsageIndex::findAll(const QStringList& order, std::vector<UsageEntry*>& entries, std::vector<quint8>& partOfEntry)
{
    entries.reserve(size_t(order.size()));
    partOfEntry.reserve(size_t(order.size()));
    for (const QString& file : order) {
        const int p = partOf(file);
        const auto it = parts_[size_t(p)].entries.find(file);
        entries.push_back(it == parts_[size_t(p)].entries.end() ? nullptr : &*it);
        partOfEntry.push_back(quint8(p));
    }
}

std::array<bool, UsageIndex::parts> UsageIndex::partsThatMayHold(const UsageIdSet& ids,
                                                                 std::span<const quint64> Part::*filter) const
{
    std::array<bool, parts> may{};
    for (size_t p = 0; p < parts; ++p) {
        const Part& part = parts_[p];
        may[p] = part.changed || (part.*filter).empty();
        if (!may[p])
            ids.forEach([&](quint64 id, quint8) { may[p] = may[p] || filterHas(part.*filter, id); });
    }
    return may;
}

void UsageIndex::markRepeats(const QStringList& order)
{
    for (Part& part : parts_)
        for (auto it = part.entries.constBegin(); it != part.entries.constEnd() && changes_ <= fewChanges; ++it)
            if (!it->used) {
                std::vector<quint64> gone = sortedIds(it->ids);
                changes_ += gone.size();
                changedIds_.insert(it.key(), std::move(gone));
            }
    if (changes_ == 0 && !stale_)
        return; // the repeats kept stand
    std::vector<UsageEntry*> entries;
    std::vector<quint8> partOfEntry;
    findAll(order, entries, partOfEntry);
    if (changes_ <= fewChanges && !stale_) {
        // The ids that came or went, each of one file only; and no other file holds any.
        UsageIdSet changed(changes_);
        bool alone = true;
        for (const std::vector<quint64>& ids : std::as_const(changedIds_))
            for (const quint64 id : ids)
                alone = changed.insert(id) && alone;
        // Only the parts that may hold one of them are walked: those changed since they were
        // written, and those whose filter says it may.
        const std::array<bool, parts> mayHold = partsThatMayHold(changed, &Part::filter);
        std::vector<size_t> walked;
        size_t walkedIds = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i] && mayHold[partOfEntry[i]]) {
                walked.push_back(i);
                walkedIds += entries[i]->ids.size();
            }
        std::atomic<bool> held{!alone};
        onFewThreads(
            walked.size(),
            [&](size_t w) {
                const size_t i = walked[w];
                const UsageEntry* e = entries[i];
                if (held)
                    return;
                const auto own = changedIds_.constFind(order.at(qsizetype(i)));
                for (const quint64 id : e->ids) {
                    if (!changed.contains(id))
                        continue;
                    if (own == changedIds_.constEnd() || !std::binary_search(own->begin(), own->end(), id)) {
                        held = true;
                        return;
                    }
                }
            },
            walkedIds > 100'000 ? 4 : 1);
        if (!held) {
            // Only the files read again need their repeats found again: the ids they had met
            // before, in their new places.
            for (qsizetype i = 0; i < order.size(); ++i) {
                UsageEntry* e = entries[size_t(i)];
                if (!e || !e->read)
                    continue;
                const auto kept = keptRepeats_.constFind(order.at(i));
                e->repeats.clear();
                if (kept == keptRepeats_.constEnd())
                    continue;
                for (size_t at = 0; at < e->ids.size(); ++at)
                    if (std::binary_search(kept->begin(), kept->end(), e->ids[at]))
                        e->repeats.push_back(quint32(at));
            }
            return;
        }
    }
    // Every reply once: the first to hold it keeps it. The ids are shared out by their hash
    // among a few threads, each walking every transcript in order with a set of its own share:
    // a set of the whole history would be larger than the caches.
    std::vector<std::vector<quint32>> found(shards * entries.size());
    onFewThreads(shards, [&](size_t shard) {
        UsageIdSet seen(repliesOf(entries) / shards);
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i])
                continue;
            const std::span<const quint64> ids = entries[i]->ids;
            for (size_t at = 0; at < ids.size(); ++at)
                if ((ids[at] >> 60) % shards == shard && !seen.insert(ids[at]))
                    found[shard * entries.size() + i].push_back(quint32(at));
        }
    });
    giveFound(found, entries, &UsageEntry::repeats, [&](size_t i) { parts_[partOfEntry[i]].changed = true; });
}

void UsageIndex::markShared(const QStringList& order)
{
    const bool few = requestChanges_ <= fewChanges && !stale_;
    if (few && cameRequests_.isEmpty())
        return; // the marks kept stand
    std::vector<UsageEntry*> entries;
    std::vector<quint8> partOfEntry;
    findAll(order, entries, partOfEntry);
    std::vector<bool> touched(entries.size(), false);
    const auto markAt = [&](size_t i, quint32 place) {
        entries[i]->shared.push_back(place);
        touched[i] = true;
    };
    if (few) {
        // The requests that came, with the file that brought each (-1: more than one did).
        QHash<quint64, qint64> owner;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i] || !entries[i]->read)
                continue;
            for (const quint64 r : cameRequests_.value(order.at(qsizetype(i)))) {
                const auto it = owner.find(r);
                if (it == owner.end())
                    owner.insert(r, qint64(i));
                else
                    *it = -1;
            }
        }
        // A file read again keeps the marks of the requests it kept, and marks those it holds twice.
        for (size_t i = 0; i < entries.size(); ++i) {
            UsageEntry* e = entries[i];
            if (!e || !e->read)
                continue;
            e->shared.clear();
            touched[i] = true;
            const std::vector<quint64> kept = keptShared_.value(order.at(qsizetype(i)));
            UsageIdSet here(e->asks.size()), twice;
            for (const UsageAsk& a : e->asks)
                if (!here.insert(a.request))
                    twice.insert(a.request);
            for (size_t k = 0; k < e->asks.size(); ++k) {
                const quint64 r = e->asks[k].request;
                if (twice.contains(r) || std::binary_search(kept.begin(), kept.end(), r))
                    e->shared.push_back(quint32(k));
            }
        }
        UsageIdSet came(size_t(owner.size()));
        for (auto it = owner.constBegin(); it != owner.constEnd(); ++it)
            came.insert(it.key());
        // Another file holding one: the parts changed since they were written and those whose
        // filter of requests may hold one are walked.
        const std::array<bool, parts> mayHold = partsThatMayHold(came, &Part::requestFilter);
        UsageIdSet elsewhere;
        for (size_t i = 0; i < entries.size() && came.size() > 0; ++i) {
            const UsageEntry* e = entries[i];
            if (!e || !mayHold[partOfEntry[i]])
                continue;
            for (size_t k = 0; k < e->asks.size(); ++k) {
                const quint64 r = e->asks[k].request;
                if (!came.contains(r) || owner.value(r) == qint64(i))
                    continue;
                markAt(i, quint32(k));
                elsewhere.insert(r);
            }
        }
        for (size_t i = 0; i < entries.size() && elsewhere.size() > 0; ++i) {
            const UsageEntry* e = entries[i];
            if (!e || !e->read)
                continue;
            for (size_t k = 0; k < e->asks.size(); ++k)
                if (elsewhere.contains(e->asks[k].request))
                    markAt(i, quint32(k));
        }
    } else {
        // Every request counted: those met twice, over all files, are marked. The requests are
        // shared out among a few threads by their hash, as the replies met twice are.
        std::vector<std::vector<quint32>> found(shards * entries.size());
        onFewThreads(shards, [&](size_t shard) {
            UsageIdSet seen(repliesOf(entries) / shards);
            bool twice = false;
            for (const UsageEntry* e : entries)
                if (e)
                    for (const UsageAsk& a : e->asks)
                        if ((a.request >> 62) == shard && (seen.mark(a.request, 1) & 1) == 0) {
                            seen.mark(a.request, 2);
                            twice = true;
                        }
            // Most often no request is held twice: the walk for their places is spared.
            for (size_t i = 0; i < entries.size() && twice; ++i)
                if (entries[i])
                    for (size_t k = 0; k < entries[i]->asks.size(); ++k) {
                        const quint64 r = entries[i]->asks[k].request;
                        if ((r >> 62) == shard && (seen.marksOf(r) & 2) != 0)
                            found[shard * entries.size() + i].push_back(quint32(k));
                    }
        });
        giveFound(found, entries, &UsageEntry::shared, [&](size_t i) { touched[i] = true; });
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!touched[i])
            continue;
        std::vector<quint32>& shared = entries[i]->shared;
        std::sort(shared.begin(), shared.end());
        shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
        parts_[partOfEntry[i]].changed = true;
    }
}

void UsageIndex::save(const QString& folder) const
{
    PartGenerations g;
    g.magic = generationsMagic;
    g.version = version;
    const QByteArray boot = bootId();
    std::memcpy(g.boot, boot.constData(), size_t(std::min<qsizetype>(boot.size(), sizeof g.boot - 1)));
    const quint64 generation = QRandomGenerator::system()->generate64() | 1;
    // The parts to write: those that changed, and those that lost an entry.
    std::vector<std::pair<int, quint32>> writing; // a part and its entries in use
    for (int p = 0; p < parts; ++p) {
        const Part& part = parts_[size_t(p)];
        g.generation[p] = part.generation;
        g.checked[p] = part.checked;
        quint32 count = 0;
        for (const UsageEntry& e : std::as_const(part.entries))
            count += e.used ? 1 : 0;
        if (part.changed || count != quint32(part.entries.size()))
            writing.emplace_back(p, count);
    }
    const bool wrote = !writing.empty();
    if (wrote && !QDir().mkpath(folder))
        return;
    // A report killed while it wrote its parts left their temporaries, tens of megabytes on a
    // long history: the next report that saves takes away those whose writer is gone, not only
    // the daily sweep. Another report writing now keeps its own.
    sweepInterruptedWrites(folder);
    // On a few threads: a first report writes every part, tens of megabytes, and the count it
    // goes beside is done well before one thread would be. Up to eight, as many as read the
    // transcripts: by now they are done, and a cold report's last wait was this write.
    onFewThreads(
        writing.size(),
        [&](size_t i) {
            const auto [p, count] = writing[i];
            const Part& part = parts_[size_t(p)];
            g.generation[p] = 0; // unless written below: the next report walks every reply again
            g.checked[p] = {};
            // Made in one piece: a part of a long history is megabytes, and growing it step by step
            // copied it again and again into fresh memory.
            size_t ids = 0, room = sizeof(PartHead) + 8;
            for (auto it = part.entries.constBegin(); it != part.entries.constEnd(); ++it)
                if (it->used) {
                    room += entryBytesAtMost(it.key(), *it);
                    ids += it->ids.size();
                }
            room += 2 * filterWords(ids) * sizeof(quint64) + 8;
            QByteArray bytes;
            bytes.reserve(qsizetype(room));
            bytes.append(qsizetype(sizeof(PartHead)), '\0');
            for (auto it = part.entries.constBegin(); it != part.entries.constEnd(); ++it)
                if (it->used)
                    writeEntry(bytes, it.key(), *it);
            const quint64 words = filterWords(ids);
            std::vector<quint64> filter(words, 0);
            for (const UsageEntry& e : std::as_const(part.entries))
                if (e.used)
                    for (const quint64 id : e.ids)
                        filterAdd(filter, id);
            append(bytes, &words, sizeof words);
            append(bytes, filter.data(), filter.size() * sizeof(quint64));
            std::fill(filter.begin(), filter.end(), 0); // the requests', of as many replies
            for (const UsageEntry& e : std::as_const(part.entries))
                if (e.used)
                    for (const UsageAsk& a : e.asks)
                        filterAdd(filter, a.request);
            append(bytes, &words, sizeof words);
            append(bytes, filter.data(), filter.size() * sizeof(quint64));
            PartHead head;
            head.magic = magic;
            head.version = version;
            head.count = count;
            head.bytes = quint64(bytes.size()) - sizeof head;
            head.checksum = checksum(bytes.constData() + sizeof head, size_t(head.bytes));
            head.generation = generation;
            std::memcpy(bytes.data(), &head, sizeof head);
            if (bytes.size() > limit)
                return; // read back it would be refused: the next report reads those transcripts
            // Folder names and models only, but of the user's own work: private to the user.
            const QString path = folder + u'/' + partName(p);
            if (!writeCacheAtomic(path, bytes, 0600))
                return;
            g.generation[p] = generation;
            // Sound as made here, when the file there now is the one written: its head says so.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            struct stat st {};
            PartHead there;
            if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == bytes.size()
                && ::pread(fd, &there, sizeof there, 0) == ssize_t(sizeof there) && there.generation == generation
                && there.checksum == head.checksum)
                g.checked[p] = {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                                qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
            if (fd >= 0)
                ::close(fd);
        },
        8);
    if (!wrote && !stale_ && !newlyChecked_)
        return;
    g.checksum = checksum(reinterpret_cast<const char*>(&g), sizeof g - sizeof g.checksum);
    if (wrote || QDir().mkpath(folder))
        writeCacheAtomic(folder + QStringLiteral("/generations"),
                         QByteArray(reinterpret_cast<const char*>(&g), sizeof g), 0600);
}

} // namespace engine
