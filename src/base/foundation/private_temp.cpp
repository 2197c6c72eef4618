#include "base/foundation/private_temp.h"

#include "platform/desktop.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

// The runtime folder is ours only when it is a real folder of this user that no one else can
// enter; a stale or foreign value falls back to the temporary folder.
bool usableRuntime(const QString& dir)
{
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir))
        return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, static_cast<size_t>(left));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        left -= w;
    }
    return true;
}

} // namespace

bool ensurePrivateFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // Opened without following a link, so the checks and the narrowing apply to the very folder
    // that was checked, not to whatever a link put there in between points at.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 07777) != 0700)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

std::optional<QString> privateTempFolder(const QString& runtimeDir, const QString& tempDir)
{
    if (usableRuntime(runtimeDir)) {
        const QString inRuntime = QDir::cleanPath(runtimeDir) + QStringLiteral("/zephle");
        if (ensurePrivateFolder(inRuntime))
            return inRuntime;
    }
    if (tempDir.isEmpty())
        return std::nullopt;
    const QString inTemp = QDir::cleanPath(tempDir) + QStringLiteral("/zephle-") + QString::number(::geteuid());
    if (ensurePrivateFolder(inTemp))
        return inTemp;
    return std::nullopt;
}

std::optional<QString> privateTempFolder()
{
    return privateTempFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), platform::Desktop::current().folders().temp);
}

QString privateTempName(const QString& kind, const QString& ext)
{
    return QStringLiteral("zephle-") + kind + QLatin1Char('-')
           + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') + ext;
}

std::optional<QString> writePrivateTempFile(const QString& folder, const QString& kind, const QString& ext,
                                            const QByteArray& bytes)
{
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = folder + QLatin1Char('/') + privateTempName(kind, ext);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    // The engine reads the file as soon as it has the path: it must be complete by then.
    bool ok = writeAll(fd, bytes);
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(native.constData());
        return std::nullopt;
    }
    return path;
}

bool createPrivateFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    return ::close(fd) == 0;
}

std::optional<QString> writePrivateTempFile(const QString& kind, const QString& ext, const QByteArray& bytes)
{
    const auto folder = privateTempFolder();
    if (!folder)
        return std::nullopt;
    return writePrivateTempFile(*folder, kind, ext, bytes);
}

} // namespace foundation
