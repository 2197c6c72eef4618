#pragma once
// Reading the files of the data home. Every read of a stored file is bounded (see
// platform/stored_file.h: the one rule, which the settings store below base follows too): it
// opens without blocking, takes only a regular file, and reads no more than the file's kind
// can need. Here are the kinds' limits.
//
// The engine keeps the same limits in its own files (it builds alone).
#include "platform/stored_file.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace foundation::stored {

// One-word attribute files (status, kind, pid, model, seen, ...).
inline constexpr qint64 wordLimit = 4 << 10;
// Records and texts that are read whole (mission.json, meta.json, agent.json, persona.md, ...).
inline constexpr qint64 recordLimit = 4 << 20;
// Text bodies of which a view shows the start (a report, a question).
inline constexpr qint64 shownLimit = 1 << 20;
// A text a person keeps to paste whole (a snippet): a pasted document may run to megabytes.
inline constexpr qint64 keptTextLimit = 32 << 20;

using platform::stored::File;
using platform::stored::head;
using platform::stored::say;
using platform::stored::setLog;
using platform::stored::tail;

// The whole file when it is a regular file of at most `limit` bytes; none when it is missing,
// unreadable, not a regular file or larger.
inline std::optional<QByteArray> whole(const QString& path, qint64 limit = recordLimit)
{
    return platform::stored::whole(path, limit);
}

} // namespace foundation::stored
