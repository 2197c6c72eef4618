#pragma once
// Whole-file writes that a reader (or a crash) never sees half done, and the matching read.
#include "base/foundation/stored_file.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace foundation {

// Replaces the file at `path` with `bytes` in one step, creating missing parent folders.
// A secret file has mode 0600 from the moment it exists, also when it replaces a wider one.
// Otherwise an existing file keeps its mode and a new file gets 0644. False when nothing
// was written; the old content is then left as it was.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, bool secret = false);

// The whole content of a stored file, or none when it cannot be read (missing, no access, not a
// regular file, or larger than `limit`: see stored_file.h).
std::optional<QByteArray> readFile(const QString& path, qint64 limit = stored::recordLimit);

} // namespace foundation
