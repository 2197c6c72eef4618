#pragma once
// What identifies one version of a file or folder on disk, so a reader can skip re-reading
// what did not change. A folder's mtime moves when an entry is added, removed or renamed in
// it; a file's when it is written; an atomic replace gives a new inode and ctime.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace foundation {

struct FileStamp {
    bool exists = false;
    bool isDir = false;
    qint64 size = 0;
    quint64 inode = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;

    // File times advance in coarse steps (a kernel tick, a second on some file systems), so a
    // change made within the same step as our look leaves the stamp as it was. A stamp newer
    // than `sinceNs` (now minus a window) is not to be trusted: look again next time.
    bool racy(qint64 sinceNs) const { return exists && (mtimeNs > sinceNs || ctimeNs > sinceNs); }
};

// The stamp of a path in the file system's encoding (stat, following links); a missing path
// gives a stamp that does not exist.
FileStamp stampOf(const QByteArray& nativePath);
inline QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }
inline FileStamp stampOf(const QString& path) { return stampOf(nativePath(path)); }

// The wall clock in ns since 1970, the scale of file times.
qint64 wallNs();

// Every entry of a folder (hidden ones too, without "." and ".."), unsorted; empty when it
// cannot be listed.
QStringList folderEntries(const QByteArray& nativePath);

struct FolderEntry {
    QString name;
    bool isDir = false; // a folder, or a link to one
};
// The same with each entry's kind, taken from the listing where the file system gives it.
QList<FolderEntry> typedFolderEntries(const QByteArray& nativePath);

} // namespace foundation
