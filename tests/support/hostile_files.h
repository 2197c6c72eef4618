#pragma once
// Hostile entries where a stored file belongs, for the tests of the app's and the engine's
// readers, and the stamp that tells whether an entry was left as it was.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hostile {

enum class Kind { huge, pipe, folder, devZero, deep, notUtf8, empty, linkOut };

inline const char* nameOf(Kind k)
{
    switch (k) {
    case Kind::huge:
        return "a 100 MB file";
    case Kind::pipe:
        return "a named pipe";
    case Kind::folder:
        return "a folder";
    case Kind::devZero:
        return "a link to /dev/zero";
    case Kind::deep:
        return "JSON nested 100000 deep";
    case Kind::notUtf8:
        return "bytes that are not UTF-8";
    case Kind::empty:
        return "an empty file";
    case Kind::linkOut:
        return "a link out of the home";
    }
    return "?";
}

// A file private to the user holding `bytes`, with its folders.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(bytes);
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// Puts `kind` at `path` in place of what was there; `outside` is the target of a link out.
inline bool make(const QString& path, Kind kind, const QString& outside = {})
{
    const QByteArray p = QFile::encodeName(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ::unlink(p.constData());
    switch (kind) {
    case Kind::huge: {
        // Sparse: as slow to read whole as a real one, quick to make.
        const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool ok = fd >= 0 && ::ftruncate(fd, 100 << 20) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }
    case Kind::pipe:
        return ::mkfifo(p.constData(), 0600) == 0;
    case Kind::folder:
        return ::mkdir(p.constData(), 0700) == 0;
    case Kind::devZero:
        return ::symlink("/dev/zero", p.constData()) == 0;
    case Kind::deep:
        return writeFile(path, QByteArray(100000, '['));
    case Kind::notUtf8:
        return writeFile(path, "\xff\xfe working \xc3");
    case Kind::empty:
        return writeFile(path, {});
    case Kind::linkOut:
        return !outside.isEmpty() && ::symlink(QFile::encodeName(outside).constData(), p.constData()) == 0;
    }
    return false;
}

// The kind, size, change time and inode of the entry itself (a link is not followed).
inline QString stamp(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("gone");
    return QStringLiteral("%1 %2 %3.%4 %5")
        .arg(st.st_mode)
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_ctim.tv_sec))
        .arg(qint64(st.st_ctim.tv_nsec))
        .arg(qint64(st.st_ino));
}

} // namespace hostile
