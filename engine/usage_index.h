#pragma once
// The usage figures of each transcript, kept in the data home's cache/usage-index.bin and keyed
// by the file's size and modification time, as the history's index keeps its summaries: a second
// report reads only the transcripts that changed. A binary file, since a year of transcripts
// holds hundreds of thousands of replies and the report that reads them is asked for every
// minute. A cache that is missing, damaged, too large or of another version is rebuilt.
#include "session_index.h"
#include "usage_figures.h"

#include <QHash>
#include <QSet>

namespace engine {

class UsageIndex {
public:
    static constexpr qint64 limit = 256LL << 20;

    static UsageIndex load(const QString& path);
    // Whether the kept figures of the file still match its key; marks the file as asked for.
    bool has(const QString& file, const FileKey& key);
    // The kept figures of the file, left in place; null when there are none. Safe beside a
    // save() on another thread.
    const UsageFigures* find(const QString& file) const;
    // Moves the kept figures of the file out of the index (after the save).
    std::optional<UsageFigures> take(const QString& file);
    void put(const QString& file, const FileKey& key, UsageFigures figures);
    // Writes the index atomically when anything changed; files not asked for since the load go.
    bool save(const QString& path) const;

private:
    struct Entry {
        FileKey key;
        UsageFigures figures;
    };
    QHash<QString, Entry> entries_;
    QSet<QString> used_;
    bool changed_ = false;
};

} // namespace engine
