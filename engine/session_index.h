#pragma once
// What `history` learnt of each transcript, kept in the engine's cache folder and keyed by the
// file's size and modification time, so an unchanged transcript is not read again. A cache that
// is missing, damaged, too large or of another version is simply rebuilt, and it is saved within
// the limit it is read with: what each session keeps is bounded (the reader cuts its texts), and
// past the limit the sessions that ended longest ago are left out, to be read again when asked.
#include "transcript_reader.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace engine {

struct FileKey {
    qint64 size = -1;
    qint64 mtimeNs = -1;
    bool operator==(const FileKey&) const = default;
    // The key of a regular file; none for anything else.
    static std::optional<FileKey> of(const QString& path);
};

class SessionIndex {
public:
    // The most of the index that is read, and so the most that is written.
    static constexpr qint64 limit = 64LL << 20;

    static SessionIndex load(const QString& path, qint64 limit = SessionIndex::limit);

    // The kept summary of the file when its key still matches.
    std::optional<TranscriptSummary> find(const QString& file, const FileKey& key);
    void put(const QString& file, const FileKey& key, const TranscriptSummary& summary);
    // Writes the index atomically when anything changed; files not asked for since the load are
    // dropped from it.
    bool save(const QString& path) const;

    qsizetype size() const { return entries_.size(); }

private:
    struct Entry {
        FileKey key;
        TranscriptSummary summary;
    };
    QHash<QString, Entry> entries_;
    QSet<QString> used_;
    bool changed_ = false;
    qint64 limit_ = SessionIndex::limit;
};

} // namespace engine
