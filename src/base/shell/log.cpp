#include "base/shell/log.h"

#include "base/foundation/atomic_file.h"
#include "base/shell/flavor.h"
#include "platform/desktop.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Log {

QString resolve(const QProcessEnvironment& env, const Flavor& flavor, const platform::Folders& folders)
{
    if (env.contains(QStringLiteral("ZEPHLE_LOG")))
        return env.value(QStringLiteral("ZEPHLE_LOG"));
    if (flavor.value == Flavor::hobbet)
        return folders.logs() + "/Zephle/zephle.log";
    return folders.logs() + "/" + flavor.name() + "/" + flavor.rawValue() + ".log";
}

QString url()
{
    static const QString path
        = resolve(QProcessEnvironment::systemEnvironment(), Flavor::current(), platform::Desktop::current().folders());
    return path;
}

QByteArray stamp(qint64 msSinceEpoch)
{
    const time_t secs = static_cast<time_t>(msSinceEpoch / 1000);
    int ms = static_cast<int>(msSinceEpoch % 1000);
    time_t whole = secs;
    if (ms < 0) { // moments before 1970 still carry a positive fraction
        ms += 1000;
        whole -= 1;
    }
    struct tm local {};
    localtime_r(&whole, &local);
    char buf[16];
    const int n = snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, ms);
    return QByteArray(buf, n);
}

namespace {
// Records from several threads must stay whole and in order: one writer at a time in this
// process, and O_APPEND keeps other processes' records from landing inside ours.
QMutex writeLock;

int openAppend(const QByteArray& path)
{
    // New log files are private to the user: every subsystem logs here, some of it personal.
    return ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}
} // namespace

bool appendTo(const QString& path, const QString& text, qint64 msSinceEpoch)
{
    QByteArray record = stamp(msSinceEpoch);
    record += ' ';
    record += text.toUtf8();
    record += '\n';
    const QByteArray native = QFile::encodeName(path);

    QMutexLocker locker(&writeLock);
    int fd = openAppend(native);
    if (fd < 0 && errno == ENOENT) {
        // Its folders are as private as the file: the data home's rule (0700).
        foundation::makePrivateFolders(QFileInfo(path).absolutePath());
        fd = openAppend(native);
    }
    if (fd < 0)
        return false;
    // Bounded: at its limit the file is moved aside, over the older copy, and a new one begun,
    // so a flood of lines costs the disk two files at most. Another process may have moved it
    // already: only the file this one holds open is moved.
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && held.st_size >= rotateBytes && ::stat(native.constData(), &named) == 0
        && named.st_ino == held.st_ino && named.st_dev == held.st_dev
        && ::rename(native.constData(), QFile::encodeName(path + QStringLiteral(".1")).constData()) == 0) {
        ::close(fd);
        fd = openAppend(native);
        if (fd < 0)
            return false;
    }
    const char* p = record.constData();
    qsizetype left = record.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t w = ::write(fd, p, static_cast<size_t>(left));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += w;
        left -= w;
    }
    ::close(fd);
    return ok;
}

void line(const QString& text) { appendTo(url(), text, QDateTime::currentMSecsSinceEpoch()); }

} // namespace Log
