/*
 * Reads file metadata and folder listings straight from the system calls and turns them into plain
 * values. stampOf copies one stat result, and both listing functions run through eachEntry, which
 * owns the directory handle and passes on each name. Failure is not reported separately: a failed
 * stat gives a default stamp and a folder that cannot be opened gives an empty list.
 */
#include "base/foundation/file_stamp.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

namespace foundation {

FileStamp stampOf(const QByteArray& nativePath)
{
    struct stat st {};
    if (::stat(nativePath.constData(), &st) != 0)
        return {};
    FileStamp s;
    s.exists = true;
    s.isDir = S_ISDIR(st.st_mode);
    s.size = qint64(st.st_size);
    s.inode = quint64(st.st_ino);
    // Seconds are widened to 64 bits before the multiplication, so 2 s and 5 ns become 2000000005.
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return s;
}

qint64 wallNs()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

namespace {

// Calls `take(name, entry)` for every entry but "." and "..".
template <class Take> void eachEntry(const QByteArray& nativePath, Take take)
{
    DIR* d = ::opendir(nativePath.constData());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        take(n, e);
    }
    ::closedir(d);
}

} // namespace

QStringList folderEntries(const QByteArray& nativePath)
{
    QStringList names;
    eachEntry(nativePath, [&](const char* n, const dirent*) { names.append(QFile::decodeName(n)); });
    return names;
}

QList<FolderEntry> typedFolderEntries(const QByteArray& nativePath)
{
    QList<FolderEntry> out;
    eachEntry(nativePath, [&](const char* n, const dirent* e) {
        bool dir = e->d_type == DT_DIR;
        // The listing does not tell what a link points to, so stat follows it; a dangling link
        // counts as no folder.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            const QByteArray full = nativePath + '/' + n;
            dir = ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        out.append({QFile::decodeName(n), dir});
    });
    return out;
}

} // namespace foundation
