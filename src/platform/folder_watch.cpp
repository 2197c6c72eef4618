/*
 * Turns inotify events for a set of folders into a gathered changed() signal. watch() compares the
 * wanted folders with those already watched and updates byPath_ and byWatch_, two maps that mirror
 * each other. readEvents() uses them to trace an event to its folder, filters by file name where
 * only_ asks for it, and starts the timer that emits the signal.
 */
#include "platform/folder_watch.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

namespace {
// IN_ONLYDIR makes adding a watch on a non-folder fail with ENOTDIR, which watch() treats like a
// missing folder.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB
                                   | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
} // namespace

FolderWatch::FolderWatch(int gatherMs, QObject* parent) : QObject(parent)
{
    gather_ = new QTimer(this);
    gather_->setSingleShot(true);
    gather_->setInterval(gatherMs);
    connect(gather_, &QTimer::timeout, this, &FolderWatch::changed);
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
}

FolderWatch::~FolderWatch()
{
    // Closing the inotify descriptor also releases its watches.
    if (fd_ >= 0)
        ::close(fd_);
}

bool FolderWatch::watch(const QStringList& folders, const QStringList& files, bool* added)
{
    if (added)
        *added = false;
    complete_ = fd_ >= 0;
    if (fd_ < 0)
        return false;
    QSet<QString> wanted(folders.begin(), folders.end());
    QHash<QString, QSet<QByteArray>> only;
    // "/a/b.txt" is filed as name "b.txt" under folder "/a". A folder also asked for as a whole
    // gets no name filter, so all its news counts. Paths without a slash, or directly under the
    // root, are skipped.
    for (const QString& file : files) {
        const qsizetype slash = file.lastIndexOf(u'/');
        if (slash <= 0)
            continue;
        const QString folder = file.left(slash);
        if (!wanted.contains(folder))
            only[folder].insert(QFile::encodeName(file.mid(slash + 1)));
    }
    for (auto it = only.cbegin(); it != only.cend(); ++it)
        wanted.insert(it.key());
    only_ = std::move(only);
    // Folders still wanted keep their watch, so no events are lost for them between calls.
    for (auto it = byPath_.begin(); it != byPath_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(fd_, it.value());
        byWatch_.remove(it.value());
        it = byPath_.erase(it);
    }
    for (const QString& folder : std::as_const(wanted)) {
        if (byPath_.contains(folder))
            continue;
        const int wd = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kFolderEvents);
        if (wd < 0) {
            // A folder that is not there (yet) has nothing to tell; its parent's watch hears it come.
            if (errno != ENOENT && errno != ENOTDIR)
                complete_ = false;
            continue;
        }
        // Two paths of one folder share a watch: the later path is the one kept.
        if (const auto other = byWatch_.constFind(wd); other != byWatch_.constEnd())
            byPath_.remove(*other);
        else if (added)
            *added = true;
        byPath_.insert(folder, wd);
        byWatch_.insert(wd, folder);
    }
    return complete_;
}

void FolderWatch::readEvents()
{
    // Aligned because the bytes are read in place as inotify_event, and large enough for many
    // events with the longest file name.
    alignas(inotify_event) char buffer[16 * 1024];
    bool any = false;
    for (;;) {
        // The descriptor is non-blocking, so the loop drains the queue and ends when read() fails
        // with nothing left.
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length: a 16-byte header with len 32 moves on by 48 bytes.
            at += ssize_t(sizeof(inotify_event) + e->len);
            const auto path = byWatch_.constFind(e->wd);
            if (e->mask & IN_IGNORED) {
                // The folder went: its watch is gone with it.
                if (path != byWatch_.constEnd()) {
                    byPath_.remove(*path);
                    byWatch_.erase(path);
                }
                any = true;
                continue;
            }
            // In a folder watched for some files, only news of those files counts.
            const auto names = path != byWatch_.constEnd() ? only_.constFind(*path) : only_.constEnd();
            // Events with no name concern the folder itself and pass the filter. Those with an
            // unknown watch, such as a queue overflow, also count as a change.
            if (names != only_.constEnd() && e->len > 0 && !names->contains(QByteArray(e->name)))
                continue;
            any = true;
        }
    }
    // A running timer is not restarted, so a steady stream cannot postpone the signal: with 30 ms,
    // changes at 0, 10 and 25 give one signal at about 30.
    if (any && !gather_->isActive())
        gather_->start();
}

} // namespace platform
