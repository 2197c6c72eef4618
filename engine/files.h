#pragma once
// Small file operations shared by every subcommand. Writes are whole and atomic (a temporary
// sibling renamed over the target), so a reader polling a run folder never sees half a file.
#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>

namespace engine {

// A file inside the data home is read only where it resolves inside the home: a link there that
// leads out (another user's file, a key, /etc/...) never carries its text into a prompt or a
// report. Files elsewhere (the engine root, the app's temporary files, /proc) read as they are.
// Reads of the data home are also bounded, as the app's are: anyone who can write the home can leave
// a huge file, a named pipe, a device or a folder where a file belongs. A read opens without
// blocking, takes only a regular file and refuses one larger than its kind can need, saying so
// once on stderr; the file is left as it is.
inline constexpr qint64 kWordLimit = 4 << 10;     // one-word attribute files (status, pid, kind, ...)
inline constexpr qint64 kRecordLimit = 4 << 20;   // records and texts read whole
inline constexpr qint64 kPictureLimit = 64 << 20; // a question's picture

// The whole file, at most `limit` bytes; none when missing, unreadable, larger or not a regular file.
// `why`, when given, gets the refusal as said on stderr ("is a named pipe", "holds N bytes, more
// than L"); it stays empty for a file that is not there.
std::optional<QByteArray> readBytes(const QString& path, qint64 limit = kRecordLimit, QString* why = nullptr);
// A cache file, taken as readBytes takes it, mapped in place (else read whole); `bytes` live as
// long as `memory`. A file cut short while mapped reads as zeros from then on, and
// cacheMappingLost() says so: what was made of it is to be made again without the cache.
struct MappedBytes {
    std::shared_ptr<const char> memory;
    QByteArrayView bytes;
    quint64 device = 0, inode = 0; // the file read, as it was when opened
    qint64 mtimeNs = 0;
};
std::optional<MappedBytes> readCacheBytes(const QString& path, qint64 limit);
bool cacheMappingLost();
// The file as UTF-8 text, untouched; none when it cannot be read (as above) or is not UTF-8.
std::optional<QString> readText(const QString& path, qint64 limit = kRecordLimit);
// A one-word attribute file, trimmed of white space and line breaks at both ends (how the app
// reads attribute files).
std::optional<QString> readAttribute(const QString& path);

// Writes `data` whole under a temporary name, syncs it, renames it over `path` (a link there is
// replaced, not followed) and syncs the folder. `mode` is the new file's permission bits:
// private to the user unless asked otherwise.
bool writeAtomic(const QString& path, const QByteArray& data, unsigned mode = 0600);
// The same without the syncs, for what only helps the next run (an index, a kept count): a
// power loss may leave it old or damaged, which its reader takes for none and counts afresh.
bool writeCacheAtomic(const QString& path, const QByteArray& data, unsigned mode = 0600);
bool writeTextAtomic(const QString& path, const QString& text, unsigned mode = 0600);
// Syncs the folder at `path` (its entries: a new or renamed name in it) to the disk.
bool syncFolder(const QString& path);
// Copies a file's bytes to `to` (atomically, with `mode`).
bool copyFile(const QString& from, const QString& to, unsigned mode, qint64 limit = kRecordLimit);

bool isExecutableFile(const QString& path);

// Removes what interrupted atomic writes left under `root` (the app's rule, which names its
// temporaries the same way): regular files "<name>.tmp-<pid>-…" whose writer is gone, and any
// "<name>.tmp-…" untouched for ten minutes. Links are neither followed nor removed. Gives how
// many went.
int sweepInterruptedWrites(const QString& root);
// The sweep of the data home, at a start of the engine at most once a day (the time of the
// last is the mtime of <home>/.swept), so one-shot commands pay a stat and not a walk.
void sweepHomeDaily(const QString& home);

// A write that found no room (ENOSPC, or EDQUOT: the user's quota) is noted with its place,
// from the call that failed: the command's refusal then says that the disk is full and where
// (refuse()), not only what it could not do. Other errors are not noted.
void noteWriteFailure(const QString& path, int error);
// "the disk is full at <folder>" (or "the disk quota is used up at …") after such a write in
// this process; none otherwise.
std::optional<QString> fullDiskSaid();

// Takes `lock` within `ms`, trying every 10 ms. QLockFile's own wait doubles its sleep up to
// five seconds, so among launches queued on one lock the last waited seconds after it was free.
// A lock that cannot be made (no room for its file) is noted as a write that failed.
bool lockWithin(QLockFile& lock, int ms);

// An advisory lock on `path` (made 0600 when missing) that the system drops when its holder
// ends, however it ends: a writer killed with SIGKILL never leaves a lock that only its age
// could tell stale, as a lock file's empty first moments would. Taken within `ms`, trying
// every 10 ms; false when it stays held or the file cannot be opened.
class HeldLock {
public:
    HeldLock() = default;
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();
    bool take(const QString& path, int ms);

private:
    int fd_ = -1;
};

// What the engine makes in the data home is private to the user: called once at the start, it
// sets the umask to 077, so every folder is 0700 and every file 0600. The agents get the
// user's own umask back (userUmask()): what they make for the user follows the user's choice.
void keepFilesPrivate();
unsigned userUmask();

// The media type of a picture by its first bytes: JPEG, GIF, WebP, else PNG (a copied
// Telegram photo may be any of them).
QString imageType(const QByteArray& bytes);

} // namespace engine
