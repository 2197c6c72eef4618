#include "base/foundation/atomic_file.h"

#include "base/foundation/stored_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

constexpr QFile::Permissions kSecretMode = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kDefaultMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// QSaveFile stages into an unnamed O_TMPFILE where the file system has them: such a file has
// no path anyone else could open before it is linked in, already narrowed. Elsewhere it falls
// back to a named temporary made with the default mode, which would be readable for a moment.
bool stagesUnnamed(const QString& dir)
{
#ifdef O_TMPFILE
    const int fd = ::open(QFile::encodeName(dir).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#else
    return false;
#endif
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, bool secret)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    if (!QDir().mkpath(dir))
        return false;

    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    const bool existed = info.exists();
    bool placeholder = false;
    if (secret) {
        if (info.isFile()) {
            // QSaveFile gives its temporary the old file's mode; narrow it first so the copy
            // is never wider than the result.
            ::chmod(native.constData(), 0600);
        } else if (!existed && !stagesUnnamed(dir)) {
            // With an existing 0600 file in place QSaveFile stages with 0600 from the start.
            const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                placeholder = true;
            }
        }
    }

    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && secret)
        ok = file.setPermissions(kSecretMode);
    else if (ok && !existed && !placeholder)
        ok = file.setPermissions(kDefaultMode);
    if (ok)
        ok = file.write(bytes) == bytes.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok && placeholder)
        ::unlink(native.constData());
    return ok;
}

std::optional<QByteArray> readFile(const QString& path, qint64 limit) { return stored::whole(path, limit); }

} // namespace foundation
