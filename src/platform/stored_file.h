#pragma once
// The bounded read of a file someone else may have left in our place. Anyone who can write the
// data home or the settings folder can leave a file there that is huge, a named pipe, a device,
// a folder or a link to one, so such a read opens without blocking (a pipe never waits for a
// writer), takes only a regular file, and reads no more than the caller's limit. What is
// refused or cut is said once per file and reason through the installed log; the file itself
// is left as it is.
//
// This is the rule of every layer of the app (base names it foundation::stored, with the
// limits of the data home's files); the engine keeps the same rule in its own files, since it
// builds alone.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace platform::stored {

// The whole file when it is a regular file of at most `limit` bytes; none when it is missing,
// unreadable, not a regular file or larger.
std::optional<QByteArray> whole(const QString& path, qint64 limit);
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
    // The whole file, none when it holds (or has grown to) more than `limit` bytes (said).
    std::optional<QByteArray> all(qint64 limit) const;
    int handle() const { return fd_; }

private:
    void close();
    QString path_;
    int fd_ = -1;
    qint64 size_ = 0;
};

// What a file of this mode (st_mode) is, said in a refusal: "a named pipe", "a folder", ...
QString kindOf(unsigned mode);

// Says `line` about `path` once per reason, as the refusals are said.
void say(const QString& path, const QString& reason, const QString& line);

// Where refusals and cuts are said (the application's log; the default says nothing). Any
// thread.
void setLog(std::function<void(const QString& line)> log);

} // namespace platform::stored
