#include "files.h"

#include "data_home.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

bool within(const QString& path, const QString& root)
{
    return !root.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/')));
}

// Whether `path` may be read: outside the data home always; inside only where it resolves to
// a place inside the home (a missing file is left to fail at its opening).
bool readableAt(const QString& path)
{
    static const QString home = DataHome::fromEnvironment().home;
    // Resolved at each read: the home may be made (or moved) after the first one.
    const QString resolved = QFileInfo(home).canonicalFilePath();
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!within(absolute, home) && !within(absolute, resolved))
        return true;
    const QString real = QFileInfo(absolute).canonicalFilePath();
    return real.isEmpty() || within(real, resolved);
}

mode_t g_userUmask = 022;

// Each refused file is said once on stderr (the app's log keeps the engine's stderr).
void refused(const QString& path, const QString& why)
{
    static QMutex mutex;
    static QSet<QString> told;
    QMutexLocker lock(&mutex);
    if (told.size() > 4096 || told.contains(path))
        return;
    told.insert(path);
    std::fprintf(stderr, "zephle: stored file refused: %s %s\n", qPrintable(path), qPrintable(why));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device");
    return QStringLiteral("is not a regular file");
}
} // namespace

void keepFilesPrivate() { g_userUmask = ::umask(077); }

unsigned userUmask() { return unsigned(g_userUmask); }

namespace {

// The file opened for a whole read, checked as readBytes says; -1 when it is not to be read.
int openForReading(const QString& path, qint64 limit, QString* why, struct stat& st)
{
    const auto refuse = [&](const QString& reason) {
        refused(path, reason);
        if (why)
            *why = reason;
    };
    if (!readableAt(path))
        return -1;
    // Non-blocking, so a named pipe in a file's place never waits for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refuse(kindOf(st.st_mode));
        ::close(fd);
        return -1;
    }
    if (st.st_size > limit) {
        refuse(QStringLiteral("holds %1 bytes, more than %2").arg(qint64(st.st_size)).arg(limit));
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads from `fd` into `into` from `have` on until the end or `room` bytes; -1 on a failure.
qint64 readOn(int fd, char* into, qint64 have, qint64 room)
{
    while (have < room) {
        const ssize_t n = ::read(fd, into + have, size_t(room - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        have += n;
    }
    return have;
}

} // namespace

std::optional<QByteArray> readBytes(const QString& path, qint64 limit, QString* why)
{
    struct stat st {};
    const int fd = openForReading(path, limit, why, st);
    if (fd < 0)
        return std::nullopt;
    // Read to the end rather than to the stated size: /proc files state none. The stated size is
    // reserved, and read into in place, so a large file is read once and never copied; one byte
    // more than allowed tells a file that grew meanwhile.
    QByteArray bytes;
    qint64 have = 0;
    bytes.resize(qsizetype(std::min<qint64>(std::max<qint64>(st.st_size + 1, 4096), limit + 1)));
    for (;;) {
        const qint64 got = readOn(fd, bytes.data(), have, bytes.size());
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        const bool full = got == bytes.size();
        have = got;
        if (have > limit) {
            refused(path, QStringLiteral("grew past %1 bytes").arg(limit));
            if (why)
                *why = QStringLiteral("grew past %1 bytes").arg(limit);
            ::close(fd);
            return std::nullopt;
        }
        if (!full)
            break;
        bytes.resize(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2, limit + 1)));
    }
    bytes.truncate(qsizetype(have));
    ::close(fd);
    return bytes;
}

namespace {

// The cache files mapped in place. This program never shrinks one (each write is a new file
// renamed over the old), but anyone who can write the home can cut one short while it is
// mapped, and the pages past its new end then raise SIGBUS. The handler puts zero pages in the
// file's place and notes it, and the access is made again: the report reads nonsense, which it
// then counts again without its cache (cacheMappingLost). Lock-free, as a signal handler must
// be: a slot's length is set before its start, and its start cleared first.
constexpr int mappedSlots = 64;
std::atomic<quintptr> g_mappedStart[mappedSlots];
std::atomic<size_t> g_mappedLength[mappedSlots];
std::atomic<bool> g_mappingLost{false};
struct sigaction g_previousBus;

void onBusError(int, siginfo_t* info, void*)
{
    const quintptr at = quintptr(info->si_addr);
    for (int i = 0; i < mappedSlots; ++i) {
        const quintptr start = g_mappedStart[i].load();
        const size_t length = g_mappedLength[i].load();
        if (start == 0 || at < start || at >= start + length)
            continue;
        if (::mmap(reinterpret_cast<void*>(start), length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
            != MAP_FAILED) {
            g_mappingLost = true;
            return;
        }
        break;
    }
    // Not a cache file's, or no zero pages to be had: the fault goes on as it would have.
    ::sigaction(SIGBUS, &g_previousBus, nullptr);
}

// The slot the mapping went in; -1 when every slot is taken.
int guardMapping(void* memory, size_t length)
{
    static const bool installed = [] {
        struct sigaction bus {};
        bus.sa_sigaction = onBusError;
        bus.sa_flags = SA_SIGINFO;
        sigemptyset(&bus.sa_mask);
        return ::sigaction(SIGBUS, &bus, &g_previousBus) == 0;
    }();
    if (!installed)
        return -1;
    for (int i = 0; i < mappedSlots; ++i) {
        size_t free = 0;
        if (g_mappedLength[i].compare_exchange_strong(free, length)) {
            g_mappedStart[i] = quintptr(memory);
            return i;
        }
    }
    return -1;
}

} // namespace

bool cacheMappingLost() { return g_mappingLost; }

std::optional<MappedBytes> readCacheBytes(const QString& path, qint64 limit)
{
    struct stat st {};
    const int fd = openForReading(path, limit, nullptr, st);
    if (fd < 0)
        return std::nullopt;
    // In place: its pages are the system's own cached ones, neither copied nor made afresh (a
    // third of a report's time at 45 MB), and only those looked at are mapped.
    const size_t length = size_t(std::max<qint64>(st.st_size, 1));
    void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    const int slot = mapped == MAP_FAILED ? -1 : guardMapping(mapped, length);
    if (slot >= 0) {
        ::close(fd);
        MappedBytes out;
        out.memory = std::shared_ptr<const char>(static_cast<const char*>(mapped), [slot, length](const char* m) {
            g_mappedStart[slot] = 0;
            g_mappedLength[slot] = 0;
            ::munmap(const_cast<char*>(m), length);
        });
        out.bytes = QByteArrayView(out.memory.get(), qsizetype(st.st_size));
        out.device = quint64(st.st_dev);
        out.inode = quint64(st.st_ino);
        out.mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        return out;
    }
    if (mapped != MAP_FAILED)
        ::munmap(mapped, length);
    // Else read into memory made in one step, so the read copies at the speed of memory instead
    // of taking a page fault for every 4 KiB of fresh memory.
    const size_t room = size_t(st.st_size) + 1;
    void* memory = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return std::nullopt;
    }
    std::shared_ptr<char> owned(static_cast<char*>(memory), [room](char* m) { ::munmap(m, room); });
    const qint64 have = readOn(fd, owned.get(), 0, qint64(room));
    ::close(fd);
    // A cache that changed size while read is taken for none, as one damaged.
    if (have != qint64(st.st_size))
        return std::nullopt;
    MappedBytes out;
    out.bytes = QByteArrayView(owned.get(), qsizetype(have));
    out.memory = std::move(owned);
    out.device = quint64(st.st_dev);
    out.inode = quint64(st.st_ino);
    out.mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return out;
}

std::optional<QString> readText(const QString& path, qint64 limit)
{
    const auto bytes = readBytes(path, limit);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(*bytes);
    if (decode.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> readAttribute(const QString& path)
{
    auto text = readText(path, kWordLimit);
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

namespace {
// Set once, read at the refusal: one command's process, one thread writing at a time mostly.
std::atomic<bool> g_noRoom{false};
QString g_noRoomSaid; // written before g_noRoom is set, read after it is seen
std::atomic_flag g_noRoomTaken = ATOMIC_FLAG_INIT;
} // namespace

void noteWriteFailure(const QString& path, int error)
{
    if ((error != ENOSPC && error != EDQUOT) || g_noRoomTaken.test_and_set())
        return;
    const QString where = QFileInfo(path).absolutePath();
    g_noRoomSaid = error == ENOSPC ? QStringLiteral("the disk is full at ") + where
                                   : QStringLiteral("the disk quota is used up at ") + where;
    g_noRoom = true;
}

std::optional<QString> fullDiskSaid()
{
    if (!g_noRoom)
        return std::nullopt;
    return g_noRoomSaid;
}

namespace {

bool replaceWith(const QString& path, const QByteArray& data, unsigned mode, bool sync)
{
    static std::atomic<int> counter{0};
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".tmp-" + QByteArray::number(::getpid()) + "-" + QByteArray::number(counter++);
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        noteWriteFailure(path, errno);
        return false;
    }
    // O_CREAT honours the umask; private files must be exactly `mode`.
    ::fchmod(fd, mode);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            noteWriteFailure(path, errno);
            ::close(fd);
            ::unlink(temp.constData());
            return false;
        }
        done += n;
    }
    // The bytes are on the disk before the name changes, and the folder holding the new name
    // after: a write the caller was told of survives a power loss, as the app's replacements do.
    // (A file system may say it is full only at the sync or the close.)
    const bool synced = !sync || ::fsync(fd) == 0;
    if (!synced)
        noteWriteFailure(path, errno);
    const bool closed = ::close(fd) == 0;
    if (!closed)
        noteWriteFailure(path, errno);
    if (!closed || !synced || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    if (sync)
        syncFolder(QFileInfo(path).absolutePath());
    return true;
}

} // namespace

bool writeAtomic(const QString& path, const QByteArray& data, unsigned mode)
{
    return replaceWith(path, data, mode, true);
}

bool writeCacheAtomic(const QString& path, const QByteArray& data, unsigned mode)
{
    return replaceWith(path, data, mode, false);
}

bool syncFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

namespace {
constexpr qint64 kTempAgeSeconds = 10 * 60;
constexpr qint64 kSweepEverySeconds = 24 * 60 * 60;

// The writer's pid of a temporary's name ("….tmp-<pid>-<n>"), 0 when it names none; none when
// the name is not a temporary's.
std::optional<qint64> temporaryWriter(const QString& name)
{
    const qsizetype at = name.lastIndexOf(QLatin1String(".tmp-"));
    if (at <= 0 || at + 5 >= name.size())
        return std::nullopt;
    const QStringView suffix = QStringView(name).mid(at + 5);
    for (const QChar c : suffix) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || c == u'-') || c.unicode() > 127)
            return std::nullopt;
    }
    bool ok = false;
    const qint64 pid = suffix.left(suffix.indexOf(u'-')).toLongLong(&ok);
    return suffix.contains(u'-') && ok && pid > 0 && pid <= 0x7fffffff ? pid : 0;
}
} // namespace

int sweepInterruptedWrites(const QString& root)
{
    int removed = 0;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const auto writer = temporaryWriter(it.fileName());
        if (!writer)
            continue;
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const bool gone = *writer > 0 && ::kill(pid_t(*writer), 0) != 0 && errno == ESRCH;
        if ((gone || now - qint64(st.st_mtim.tv_sec) > kTempAgeSeconds) && QFile::remove(path))
            ++removed;
    }
    return removed;
}

void sweepHomeDaily(const QString& home)
{
    const QString stamp = home + QStringLiteral("/.swept");
    struct stat st {};
    const QByteArray native = QFile::encodeName(stamp);
    if (::lstat(native.constData(), &st) == 0
        && QDateTime::currentSecsSinceEpoch() - qint64(st.st_mtim.tv_sec) < kSweepEverySeconds)
        return;
    if (!QFileInfo(home).isDir() || !writeAtomic(stamp, QByteArray()))
        return;
    sweepInterruptedWrites(home);
}

bool writeTextAtomic(const QString& path, const QString& text, unsigned mode)
{
    return writeAtomic(path, text.toUtf8(), mode);
}

bool copyFile(const QString& from, const QString& to, unsigned mode, qint64 limit)
{
    const auto bytes = readBytes(from, limit);
    return bytes && writeAtomic(to, *bytes, mode);
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable();
}

QString imageType(const QByteArray& b)
{
    if (b.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (b.startsWith("GIF8"))
        return QStringLiteral("image/gif");
    if (b.startsWith("RIFF") && b.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return QStringLiteral("image/png");
}

bool lockWithin(QLockFile& lock, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError) {
            // QLockFile keeps the errno of the open or the write of its file that failed.
            noteWriteFailure(lock.fileName(), errno);
            return false;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

HeldLock::~HeldLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool HeldLock::take(const QString& path, int ms)
{
    if (fd_ < 0)
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        return false;
    const QDeadlineTimer deadline(ms);
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

} // namespace engine
