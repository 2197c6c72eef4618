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
// way, no room, no access; the old content is then left as it was.
bool replaceFile(const QString& path, const QByteArray& bytes, unsigned mode, struct stat* written = nullptr);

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
