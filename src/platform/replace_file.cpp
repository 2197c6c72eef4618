#include "platform/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool replaceFile(const QString& path, const QByteArray& bytes, unsigned mode, struct stat* written)
{
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    // The temporary starts owner-only whatever the umask and gets its mode just before the
    // rename, so no one can open it wider than the result.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // The writer's pid in the name lets a sweep tell a temporary whose writer died.
        temp = target + ".tmp-" + QByteArray::number(::getpid()) + '-'
               + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode & 07777) == 0 && ::fsync(fd) == 0;
    if (ok && written)
        ok = ::fstat(fd, written) == 0;
    ok = ::close(fd) == 0 && ok;
    // rename() replaces the directory entry itself: a link there goes, its target stays.
    if (ok)
        ok = ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // The new name lives in the folder: until the folder is on the disk too, a power loss can
    // bring back the old file after the caller was told the new one is written.
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

bool syncFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st {};
    if (::lstat(dst.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(src.constData(), dst.constData()) == 0;
}

bool exchangePaths(const QString& a, const QString& b)
{
    const QByteArray first = QFile::encodeName(a);
    const QByteArray second = QFile::encodeName(b);
    if (::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno == ENOSYS)
        errno = EINVAL;
    return false;
}

namespace {

constexpr qint64 kTempAgeNs = 10LL * 60 * 1000 * 1000 * 1000;

// Whether `name` is a temporary of an interrupted replacement: "<name>.tmp-" and a suffix of
// letters, digits and dashes. `pid` gets the writer's pid when the suffix starts with one.
bool temporaryName(const QByteArray& name, pid_t* pid)
{
    const qsizetype at = name.lastIndexOf(".tmp-");
    if (at <= 0 || at + 5 >= name.size())
        return false;
    const QByteArray suffix = name.mid(at + 5);
    for (const char c : suffix) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-'))
            return false;
    }
    const qsizetype dash = suffix.indexOf('-');
    bool ok = false;
    const qint64 n = dash > 0 ? suffix.left(dash).toLongLong(&ok) : 0;
    *pid = ok && n > 0 && n <= std::numeric_limits<pid_t>::max() ? pid_t(n) : 0;
    return true;
}

void sweepFolder(const QByteArray& dir, qint64 nowNs, int depth, int& removed)
{
    if (depth > 16)
        return;
    const QStringList names
        = QDir(QFile::decodeName(dir)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& n : names) {
        const QByteArray name = QFile::encodeName(n);
        const QByteArray path = dir + '/' + name;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            sweepFolder(path, nowNs, depth + 1, removed);
            continue;
        }
        pid_t pid = 0;
        if (!S_ISREG(st.st_mode) || !temporaryName(name, &pid))
            continue;
        const bool writerGone = pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
        const qint64 touchedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if ((writerGone || nowNs - touchedNs > kTempAgeNs) && ::unlink(path.constData()) == 0)
            ++removed;
    }
}

} // namespace

int sweepInterruptedWrites(const QString& root)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int removed = 0;
    struct stat st {};
    const QByteArray native = QFile::encodeName(QDir::cleanPath(root));
    // The root itself may be a link the user made (a moved data home); what lies in it is not.
    if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        sweepFolder(native, qint64(now.tv_sec) * 1000000000 + now.tv_nsec, 0, removed);
    return removed;
}

bool makePrivateFolders(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makePrivateFolders(parent))
        return false;
    const QByteArray native = QFile::encodeName(clean);
    if (::mkdir(native.constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(clean).isDir();
    // mkdir honours the umask, which may take the owner's bits too.
    ::chmod(native.constData(), 0700);
    return true;
}

std::optional<unsigned> regularFileMode(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return unsigned(st.st_mode & 07777);
}

} // namespace platform
