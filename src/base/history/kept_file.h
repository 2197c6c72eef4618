#pragma once
// One of the user's own small files (pins, folders). Reads say whether the file was there and
// whether it could be used; writes are atomic. A file that exists but cannot be read or decoded
// is never written over: before the first write it is kept aside as "<name>.bad-<time>", and
// when that fails nothing is written at all.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class KeptFile {
public:
    // `nowMs` gives the moment in the kept-aside name; `log` hears each file kept aside.
    KeptFile(QString path, std::function<qint64()> nowMs, std::function<void(const QString&)> log = {});

    const QString& path() const { return path_; }

    // The bytes when the file could be read; none when it is missing or unreadable (an
    // unreadable one is kept aside before the next write).
    std::optional<QByteArray> read();
    // The caller could not decode what read() gave: the file is kept aside before the next write.
    void markUnusable(const QString& why);
    // Writes the bytes whole; false when nothing was written.
    bool write(const QByteArray& bytes);

private:
    QString path_;
    std::function<qint64()> nowMs_;
    std::function<void(const QString&)> log_;
    bool unusable_ = false;
    QString why_;
};
