#pragma once
// Reading the files of the data home. Anyone who can write the home can leave a file there that
// is huge, a named pipe, a device, a folder or a link to one, so every read of a stored file is
// bounded: it opens without blocking (a pipe never waits for a writer), takes only a regular
// file, and reads no more than the file's kind can need. What is refused or cut is said once per
// file and reason through the installed log; the file itself is left as it is.
//
// The engine keeps the same limits in its own files (it builds alone).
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

// The whole file when it is a regular file of at most `limit` bytes; none when it is missing,
// unreadable, not a regular file or larger.
std::optional<QByteArray> whole(const QString& path, qint64 limit = recordLimit);
// The first `limit` bytes of a regular file; the rest is not read. A cut inside a UTF-8
// sequence ends the bytes before that sequence, so valid UTF-8 stays valid.
std::optional<QByteArray> head(const QString& path, qint64 limit);
// The last `limit` bytes of a regular file, starting at a UTF-8 sequence.
std::optional<QByteArray> tail(const QString& path, qint64 limit);

// An open regular file whose pieces are read at offsets (a file followed as it grows). Opened
// without blocking; anything but a regular file is refused (said) and stays closed.
class File {
public:
    explicit File(const QString& path);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool ok() const { return fd_ >= 0; }
    // The size when it was opened.
    qint64 size() const { return size_; }
    // Up to `n` bytes from `offset` (fewer where the file ends); none on a read error.
    std::optional<QByteArray> read(qint64 offset, qint64 n) const;

private:
    void close();
    int fd_ = -1;
    qint64 size_ = 0;
};

// Where refusals and cuts are said (the application's log; the default says nothing). Any thread.
void setLog(std::function<void(const QString& line)> log);

} // namespace foundation::stored
