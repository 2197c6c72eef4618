/*
 * Reads files within a byte limit and reports what it refuses or cuts. The File constructor opens
 * the path and keeps the descriptor only for a regular file; whole(), head() and tail() each build
 * a File, test it with ok() and read through it. Reports go through tell(), which shares one
 * mutex-guarded record of the log function and of what was already said.
 */
#include "platform/stored_file.h"

#include <QFile>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::stored {

namespace {

struct Said {
    QMutex mutex;
    std::function<void(const QString&)> log;
    QSet<QString> told; // "reason\npath": each said once
};

Said& said()
{
    static Said s;
    return s;
}

void tell(const QString& path, const QString& reason, const QString& line)
{
    Said& s = said();
    // The function is copied under the mutex and called after its release, so a log that itself
    // calls say() or setLog() does not deadlock.
    std::function<void(const QString&)> log;
    {
        QMutexLocker lock(&s.mutex);
        if (!s.log)
            return;
        // A home full of bad files must not grow the set without end; past this, lines repeat.
        if (s.told.size() > 4096)
            s.told.clear();
        const QString key = reason + u'\n' + path;
        if (s.told.contains(key))
            return;
        s.told.insert(key);
        log = s.log;
    }
    log(line);
}

} // namespace

QString kindOf(unsigned mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

void cutNote(const QString& path, qint64 size, qint64 limit)
{
    tell(path, QStringLiteral("cut"),
         QStringLiteral("stored file cut: %1 holds %2 bytes; only %3 are read").arg(path).arg(size).arg(limit));
}

} // namespace

File::File(const QString& path) : path_(path)
{
    // O_NONBLOCK lets the open of a pipe without a writer return at once, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. Links are followed, so the check below judges
    // their target.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        return;
    struct stat st {};
    // Asking the descriptor rather than the path means the file checked is the very one read
    // later, even if the path is replaced in between.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        tell(path, QStringLiteral("kind"),
             QStringLiteral("stored file refused: %1 is %2").arg(path, kindOf(st.st_mode)));
        close();
        return;
    }
    size_ = qint64(st.st_size);
}

File::~File() { close(); }

// Needs an open file; callers test ok() first. pread takes its own offset, so reads do not disturb
// each other's position, and the loop gathers short reads until `n` bytes or the end of the file.
std::optional<QByteArray> File::read(qint64 offset, qint64 n) const
{
    QByteArray bytes(qsizetype(std::max<qint64>(n, 0)), Qt::Uninitialized);
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd_, bytes.data() + got, size_t(n - got), off_t(offset + got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (r == 0)
            break; // it shrank meanwhile
        got += r;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

void File::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // The -1 makes ok() false after a refusal and keeps the destructor from closing the descriptor
    // a second time.
    fd_ = -1;
}

std::optional<QByteArray> File::all(qint64 limit) const
{
    if (!ok())
        return std::nullopt;
    if (size_ > limit) {
        tell(path_, QStringLiteral("size"),
             QStringLiteral("stored file refused: %1 holds %2 bytes, more than %3").arg(path_).arg(size_).arg(limit));
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew after the stat.
    auto bytes = read(0, limit + 1);
    if (bytes && bytes->size() > limit) {
        tell(path_, QStringLiteral("size"),
             QStringLiteral("stored file refused: %1 grew past %2 bytes").arg(path_).arg(limit));
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> whole(const QString& path, qint64 limit) { return File(path).all(limit); }

std::optional<QByteArray> head(const QString& path, qint64 limit)
{
    const File f(path);
    if (!f.ok())
        return std::nullopt;
    auto bytes = f.read(0, std::min(f.size(), limit));
    if (bytes && f.size() > limit) {
        cutNote(path, f.size(), limit);
        // Back to the lead byte of a sequence the cut split; a whole one ends before the cut.
        qsizetype end = bytes->size();
        // `lead` steps back over the trailing continuation bytes, so the byte before it should
        // start the last sequence. If the cut leaves E2 82 of the three-byte E2 82 AC, `lead`
        // passes 82, E2 gives a length of 3 with only 2 bytes present, and both are dropped.
        qsizetype lead = end;
        while (lead > 0 && end - lead < 4 && continuation(bytes->at(lead - 1)))
            --lead;
        if (lead > 0) {
            const auto b = static_cast<unsigned char>(bytes->at(lead - 1));
            const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (length > 1 && end - (lead - 1) < length)
                bytes->truncate(lead - 1);
        }
    }
    return bytes;
}

std::optional<QByteArray> tail(const QString& path, qint64 limit)
{
    const File f(path);
    if (!f.ok())
        return std::nullopt;
    // For 1000 bytes and a limit of 300 reading starts at 700; a file within the limit is read
    // from 0 and needs no trimming.
    const qint64 from = std::max<qint64>(0, f.size() - limit);
    auto bytes = f.read(from, f.size() - from);
    if (bytes && from > 0) {
        cutNote(path, f.size(), limit);
        qsizetype skip = 0;
        // A UTF-8 sequence has at most three continuation bytes, so bytes that are not UTF-8 lose
        // no more than three here.
        while (skip < bytes->size() && skip < 3 && continuation(bytes->at(skip)))
            ++skip;
        bytes->remove(0, skip);
    }
    return bytes;
}

void say(const QString& path, const QString& reason, const QString& line) { tell(path, reason, line); }

void setLog(std::function<void(const QString& line)> log)
{
    Said& s = said();
    QMutexLocker lock(&s.mutex);
    s.log = std::move(log);
    // A newly installed log hears again about files already reported to the previous one.
    s.told.clear();
}

} // namespace platform::stored
