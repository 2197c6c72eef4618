#pragma once
// Whole-file writes that a reader (or a crash) never sees half done, and the matching read.
#include "base/foundation/stored_file.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace foundation {

// Replaces the file at `path` with `bytes` in one step, creating missing parent folders
// (0700, as makePrivateFolders).
// A secret file has mode 0600 from the moment it exists, also when it replaces a wider one.
// Otherwise an existing file keeps its mode and a new file is private to the user (0600): what
// the app writes is the user's missions, prompts and memory. A symbolic link at
// `path` is replaced by the file, never written through (nor its target's mode changed).
// False when nothing was written; the old content is then left as it was.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, bool secret = false);

// Creates `path` and any missing folders above it, each private to the user (0700, whatever
// the umask); folders that exist are left as they are. True when `path` is a folder then.
bool makePrivateFolders(const QString& path);

// The whole content of a stored file, or none when it cannot be read (missing, no access, not a
// regular file, or larger than `limit`: see stored_file.h).
std::optional<QByteArray> readFile(const QString& path, qint64 limit = stored::recordLimit);

} // namespace foundation
