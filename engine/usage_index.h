#pragma once
// The usage figures of each transcript, kept in the data home's cache/usage-index/ and keyed by
// the file's size and modification time, as the history's index keeps its summaries: a second
// report reads only the transcripts that changed. A year of transcripts holds hundreds of
// thousands of replies, so the figures are kept in 32 parts, each transcript in the part its
// path's hash picks: one line appended rewrites one part, not the whole index. Each part is
// binary, the records as they lie in memory and read in place, with a checksum of its bytes;
// a part that is missing, damaged, too large or of another version is read as none, and the
// transcripts it held are read again.
#include "session_index.h"
#include "usage_figures.h"
#include "usage_id_set.h"

#include <QHash>

#include <array>
#include <memory>
#include <span>

namespace engine {

// One transcript's kept figures; the records lie in the part's bytes or in figures read now.
struct UsageEntry {
    FileKey key;
    QString cwd;
    QStringList models;
    qint64 startMs = -1;
    bool sideTask = false;
    bool cut = false;
    std::span<const UsageReply> replies;
    std::span<const UsageMinute> minutes;
    std::span<const UsageMinute> quarters;
    std::span<const UsageSum> sums;
    std::span<const quint64> ids;   // replies[i].id, on their own
    std::span<const UsageAsk> asks; // replies[i]'s time and request, on their own
    // The replies (their places in `replies`) counted in a transcript earlier in path order.
    std::vector<quint32> repeats;
    // The replies (their places) whose request another reply of the corpus may also hold, any
    // transcript's; a request of any other reply is held by it alone, so the week's requests are
    // counted without a set of them. Sorted.
    std::vector<quint32> shared;
    std::shared_ptr<const UsageFigures> read; // what the spans show when read in this run
    bool used = false;
    int part = -1; // the part whose bytes the records lie in; -1 when read in this run
};

class UsageIndex {
public:
    static constexpr int parts = 32;
    static constexpr qint64 limit = 256LL << 20; // the most of one part

    // The parts in `folder`, read on a few threads.
    static UsageIndex load(const QString& folder);
    // Whether the kept figures of the file still match its key; marks the file as asked for.
    bool has(const QString& file, const FileKey& key);
    // The kept figures of the file; null when there are none. Safe beside a save() on another
    // thread.
    const UsageEntry* find(const QString& file) const;
    void put(const QString& file, const FileKey& key, UsageFigures figures);
    // Finds, for the files in `order` (path order, each found), which of their replies an
    // earlier one holds (UsageEntry::repeats). Each reply once across all transcripts is a walk
    // of every reply id; when only a few ids came or went since the repeats were kept and no
    // other transcript holds any of them, the kept repeats stand and nothing more is walked.
    void markRepeats(const QStringList& order);
    // Finds, for the files in `order`, which of their replies' requests another reply may hold
    // (UsageEntry::shared). When only a few requests came since, only the parts whose filter of
    // requests may hold one are walked, and the marks kept stand for the rest (a request gone
    // leaves its marks: one too many costs a look-up, never a wrong count).
    void markShared(const QStringList& order);
    // Writes, each atomically, the parts that changed; files not asked for since the load go.
    void save(const QString& folder) const;

    // A kept number of the entry was found out of bounds where a count used it (a model past its
    // models, a time no transcript names): its part is not trusted again by this process, whose
    // next load() leaves that part out, so its transcripts are read again and the part written
    // afresh. Nothing when the entry was read in this run. Safe on any thread.
    static void distrust(const UsageEntry& entry);
    static bool anyDistrusted();

    // The part of a file's figures, and its name in the folder.
    static int partOf(const QString& file);
    static QString partName(int part);

private:
public:
    // A part's file as it was when its bytes were found sound.
    struct Checked {
        quint64 device = 0, inode = 0;
        qint64 size = 0, mtimeNs = 0;
        bool operator==(const Checked&) const = default;
    };

private:
    struct Part {
        std::shared_ptr<const char> bytes; // what the kept entries' records lie in
        Checked checked;                   // none when the part was not read
        QHash<QString, UsageEntry> entries;
        // A filter of the reply ids of the entries as the part was written; none when it was not
        // read. It may say yes of an id no entry holds, never no of one an entry holds.
        std::span<const quint64> filter;
        std::span<const quint64> requestFilter; // the same of the requests of its replies
        quint64 generation = 0;                 // the save that wrote it; 0 when it was not read
        bool changed = true;
    };
    static void loadPart(const QString& path, int number, Part& part, const Checked& before);
    // The entries of the files in `order` (null where none) and the part of each.
    void findAll(const QStringList& order, std::vector<UsageEntry*>& entries, std::vector<quint8>& partOfEntry);
    // The parts that may hold one of `ids`: those changed since they were read, and those whose
    // `filter` says so.
    std::array<bool, parts> partsThatMayHold(const UsageIdSet& ids, std::span<const quint64> Part::*filter) const;
    std::array<Part, parts> parts_;
    // The reply ids a file read again, new or gone since the load gained or lost (sorted), and
    // the ids its kept repeats had; past a few thousand such ids every reply is walked anyway.
    QHash<QString, std::vector<quint64>> changedIds_;
    QHash<QString, std::vector<quint64>> keptRepeats_;
    size_t changes_ = 0;
    // The requests a file read again brought (sorted, each once), and those of its kept marks.
    QHash<QString, std::vector<quint64>> cameRequests_;
    QHash<QString, std::vector<quint64>> keptShared_;
    size_t requestChanges_ = 0;
    // A part is not the one the last save wrote (another report wrote it meanwhile, or a crash
    // left the saves half done): the kept repeats are not trusted.
    bool stale_ = false;
    bool newlyChecked_ = false; // a part was found sound that the generations did not say so of
};

} // namespace engine
