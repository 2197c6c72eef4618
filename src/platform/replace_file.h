#pragma once
// The one way a file is replaced whole: the bytes go to a new file beside it, which is then
// renamed over it, so a reader (or a crash) sees the old file or the new one, never half of
// either. A symbolic link at the path is replaced by the file, never written through: where a
// link points is not ours to change, and its target's mode is never touched.
#include <QByteArray>
#include <QString>
#include <optional>

struct stat;

namespace platform {

// Writes `bytes` over `path` with exactly `mode` (the umask plays no part; the file is never
// wider while it is being written). The parent folder must exist. When given, `written`
// receives the identity of the new file. False when nothing was replaced: a folder in the
// way, no room, no access; the old content is then left as it was. The file is synced before
// the rename and its folder after it, so a replacement that returned true survives a power
// loss (a folder that cannot be synced does not undo the replacement).
bool replaceFile(const QString& path, const QByteArray& bytes, unsigned mode, struct stat* written = nullptr);

// Syncs a folder's entries to the disk: what was renamed into it or out of it stays so after
// a power loss. False when it could not be opened or synced.
bool syncFolder(const QString& path);

// Renames `from` to `to` only when nothing is at `to` (a plain rename would replace an empty
// folder there). False otherwise, errno EEXIST when something was there. On a file system
// without the no-replace flag it looks first, then renames.
bool renameNoReplace(const QString& from, const QString& to);

// Swaps what is at `a` and `b` (both must exist) in one step: a reader sees one or the other,
// never neither. False when nothing was swapped; errno is EINVAL where the file system cannot
// swap (NFS, some FUSE ones).
bool exchangePaths(const QString& a, const QString& b);

// Removes what interrupted replacements left under `root`: files named "<name>.tmp-<pid>-…"
// whose writer is gone, and any "<name>.tmp-…" not touched for ten minutes (a replacement
// takes milliseconds). Links are neither followed nor removed. Gives how many went. The
// engine names its temporaries the same way and keeps the same rule.
int sweepInterruptedWrites(const QString& root);

// Creates `path` and any missing folders above it, each private to the user (0700, whatever
// the umask); folders that exist are left as they are. True when `path` is a folder then.
bool makePrivateFolders(const QString& path);

// The permission bits of the regular file at `path`; none for a link, a folder or nothing.
std::optional<unsigned> regularFileMode(const QString& path);

} // namespace platform
