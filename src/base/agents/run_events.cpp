#include "base/agents/run_events.h"

#include <QFile>
#include <QHash>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kTailBytes = 64;
constexpr qint64 kChunk = 1 << 20;
// Followers no view holds are kept up to this many, so reopening a conversation does not
// read its finished runs again.
constexpr qsizetype kKept = 256;

// Reads up to `n` bytes at `at`; what was read (short at the end of the file), none on error.
std::optional<QByteArray> readAt(int fd, qint64 at, qint64 n)
{
    QByteArray out;
    out.resize(n);
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, out.data() + got, size_t(n - got), off_t(at + got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (r == 0)
            break;
        got += r;
    }
    out.resize(got);
    return out;
}

} // namespace

RunEvents::Stamp RunEvents::stamp(const struct stat& st)
{
    return {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

RunEvents::RunEvents(QString dir) : dir_(std::move(dir)), path_(dir_ + QStringLiteral("/events.jsonl")) {}

bool RunEvents::reset()
{
    stepsMoved_ |= !steps_.isEmpty();
    logMoved_ |= !log().isEmpty();
    const bool had = !steps_.isEmpty() || !log().isEmpty();
    if (offset_ > 0 || invalid_)
        ++restarts_;
    offset_ = 0;
    carry_.clear();
    tail_.clear();
    invalid_ = false;
    behind_ = false;
    steps_.clear();
    reader_ = Run::LogReader();
    stamp_ = Stamp();
    return had;
}

bool RunEvents::line(QByteArrayView bytes)
{
    if (bytes.isEmpty() || invalid_)
        return false;
    if (!bytes.isValidUtf8()) {
        // The whole-file rule: a stream that is not UTF-8 gives no steps and no log.
        const bool had = !steps_.isEmpty() || !log().isEmpty();
        stepsMoved_ |= !steps_.isEmpty();
        logMoved_ |= !log().isEmpty();
        invalid_ = true;
        steps_.clear();
        reader_ = Run::LogReader();
        return had;
    }
    bool changed = false;
    if (auto step = Run::stepOf(bytes)) {
        steps_.append(std::move(*step));
        stepsMoved_ = changed = true;
    }
    if (reader_.add(bytes))
        logMoved_ = changed = true;
    return changed;
}

bool RunEvents::take(QByteArrayView bytes)
{
    bool changed = false;
    carry_.feed(bytes, [&](QByteArrayView l) { changed |= line(l); });
    return changed;
}

bool RunEvents::update(bool finished)
{
    const QByteArray native = QFile::encodeName(path_);
    if (complete_) {
        // An ended run's file may still appear, grow or be replaced after the first look (its
        // log written late, a run folder copied in): only its stamp is looked at then.
        struct stat st {};
        if (::stat(native.constData(), &st) != 0 ? stamp_ == Stamp() : stamp(st) == stamp_)
            return false;
        complete_ = false;
    }
    stepsMoved_ = logMoved_ = false;
    bool changed = false;
    // Non-blocking: a named pipe in its place must not hold the window up.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // No file (yet, or any more): nothing to show.
        if (offset_ > 0 || !steps_.isEmpty() || !log().isEmpty())
            changed = reset();
        stamp_ = Stamp();
        complete_ = finished;
        stepsVersion_ += stepsMoved_;
        logVersion_ += logMoved_;
        return changed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Looked at again only once something else stands there.
        if (finished)
            stamp_ = stamp(st);
        complete_ = finished;
        return false;
    }
    const Stamp now = stamp(st);
    if (now == stamp_ && !finished && !behind_) {
        ::close(fd);
        return false;
    }
    // Replaced by another file, cut shorter, or rewritten in place: start over.
    bool restart = stamp_.inode >= 0 && (now.device != stamp_.device || now.inode != stamp_.inode);
    restart = restart || now.size < offset_;
    if (!restart && !tail_.isEmpty()) {
        const auto seen = readAt(fd, offset_ - tail_.size(), tail_.size());
        restart = !seen || *seen != tail_;
    }
    if (restart)
        changed |= reset();

    bool failed = false;
    qint64 budget = budget_;
    while (offset_ < now.size && budget > 0) {
        const auto chunk = readAt(fd, offset_, std::min({kChunk, now.size - offset_, budget}));
        if (!chunk) {
            failed = true;
            break;
        }
        if (chunk->isEmpty())
            break; // cut shorter since the stat; the next update sees it
        changed |= take(*chunk);
        offset_ += chunk->size();
        budget -= chunk->size();
        tail_ = chunk->size() >= kTailBytes ? chunk->right(kTailBytes) : (tail_ + *chunk).right(kTailBytes);
    }
    ::close(fd);
    stamp_ = now;
    behind_ = !failed && offset_ < now.size;
    if (finished && !failed && !behind_) {
        carry_.flush([&](QByteArrayView l) { changed |= line(l); });
        complete_ = true;
    }
    stepsVersion_ += stepsMoved_;
    logVersion_ += logMoved_;
    return changed;
}

std::shared_ptr<RunEvents> RunEvents::of(const QString& dir)
{
    static QHash<QString, std::shared_ptr<RunEvents>> followers;
    auto& slot = followers[dir];
    if (!slot)
        slot = std::make_shared<RunEvents>(dir);
    std::shared_ptr<RunEvents> found = slot;
    if (followers.size() > kKept) {
        for (auto it = followers.begin(); it != followers.end();) {
            if (it.value().use_count() == 1)
                it = followers.erase(it);
            else
                ++it;
        }
    }
    return found;
}

QStringList RunEvents::stepsOf(const Run& run)
{
    if (run.dir.isEmpty())
        return {};
    const std::shared_ptr<RunEvents> events = of(run.dir);
    events->update(run.status != QLatin1String("working"));
    return events->steps();
}
