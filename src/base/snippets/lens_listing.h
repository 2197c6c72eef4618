#pragma once
// The folder listings the snippet library reads, kept between calls while the folder's stat
// stamp stays the same. The expander asks for the triggers on every key press, and a listing
// only changes when an entry is added, removed or renamed, which moves the folder's stamp; a
// snippet edited in place needs no new listing, since its text is read when it is used.
#include "base/foundation/file_stamp.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <string>

struct LensListing {
    struct File {
        QString name;       // base name, lower-cased
        QString fileName;   // as on disk
        std::u32string key; // sort key of `name`
        bool operator==(const File&) const = default;
    };
    // Bumped whenever the listing was read again, so users of it can keep results of their own.
    quint64 generation = 0;
    foundation::FileStamp stamp;
    // The entries that are folders, sorted in plain order.
    QStringList folders;
    // The entries named with the extension exactly "md" and a name before it, folders aside,
    // sorted by name in plain order, stable.
    QList<File> snippets;

    // The listing of a folder as it is now: re-read when its stamp moved or was too recent to
    // trust. A missing or unreadable folder lists as empty. Main thread only.
    static std::shared_ptr<const LensListing> of(const QString& folder);
};
