#pragma once
// User defaults: one JSON file per defaults domain whose values keep their types, so "is a
// Boolean" and "is an integer" stay type tests (an INI store reads everything back as text).
//
// File: <config root>/zephle/defaults/<domain>.json, one object of tagged values:
//   {"bool": true} {"int": "-42"} {"double": 0.5} {"string": "…"} {"data": "<base64>"}
//   {"date": <seconds since 1970>} {"array": [tagged…]} {"dict": {key: tagged…}}
// Values in memory are QVariants of exactly these types: bool, qint64, double, QString,
// QByteArray, QDateTime, QVariantList, QVariantMap.
//
// Reads are thread-safe and never touch the disk; writes and the changed() signal belong to the
// GUI thread. Each write goes to disk at once (atomically). A file another process changed since
// our last read is re-read and merged before we write (our key wins). A store made on the GUI
// thread watches its file and takes outside changes in by itself; elsewhere synchronize() does.
// A file we cannot decode is never replaced silently: it is kept aside as <file>.bad-<time>
// before our first write.
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class QFileSystemWatcher;

namespace platform {

class Defaults : public QObject {
    Q_OBJECT
public:
    // A domain's store backed by the given file (created on first write).
    Defaults(QString domain, QString filePath, QObject* parent = nullptr);
    ~Defaults() override;

    const QString& domain() const { return domain_; }
    const QString& filePath() const { return file_; }

    std::optional<QVariant> object(const QString& key) const;
    bool contains(const QString& key) const { return object(key).has_value(); }
    // The plain reading: a Boolean as is, a number as non-zero, "YES"/"true"/"1" texts as true.
    bool boolValue(const QString& key) const;
    // Convenience reads that give the fallback when the key is absent or of another type.
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    // Stores a value of one of the types above; an integer of any width that fits 64 bits is
    // kept as qint64, a float as double, a string list as a list of strings. Any other value
    // (an invalid variant, a non-finite number, a QUrl, a list holding one) is refused: nothing
    // changes and nothing is signalled.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);
    QStringList keys() const;
    QVariantMap dictionary() const;
    // Re-reads the file when another process changed it.
    void synchronize();

    // The tagged JSON form, shared with tests and other tools. encode() gives an undefined
    // value for what set() would refuse.
    static QJsonValue encode(const QVariant& value);
    // The value as it is kept in memory (see set()), none when refused.
    static std::optional<QVariant> normalize(const QVariant& value);
    static std::optional<QVariant> decode(const QJsonValue& tagged);
    // The file of a domain under a config root.
    static QString fileFor(const QString& configRoot, const QString& domain);
    // The most a domain's file may hold; a larger one is not read (and is kept aside before
    // the first write, as one that does not decode).
    static constexpr qint64 fileLimit = 16 << 20;

signals:
    void changed(const QString& key);

private:
    // What identifies one version of the file on disk; all -1 when there is no file.
    struct Stamp {
        qint64 device = -1, inode = -1, size = -1, mtimeNs = -1;
        bool operator==(const Stamp&) const = default;
    };
    enum class ReadState { absent, ok, partial, unreadable };
    struct Read {
        ReadState state = ReadState::absent;
        Stamp stamp;
        QVariantMap values;
    };
    static Stamp stampOf(const QString& path);
    static Stamp stampOfOpen(int fd);
    // Reads the file through the bounded reader; one that is not a regular file is set aside.
    Read readFile();
    // Takes a fresh read of the file in; returns the keys whose values differ, except `except`.
    QStringList adoptLocked(const Read& read, const QString& except);
    // Writes key = value (none: removes it), merging an outside change first.
    void commit(const QString& key, const std::optional<QVariant>& value);
    bool writeLocked(const QVariantMap& snapshot);
    // Moves the file out of the way as <file>.bad-<time>; gives where it went.
    std::optional<QString> setAsideLocked();
    void watch();

    QString domain_;
    QString file_;
    mutable QReadWriteLock lock_; // guards values_
    QVariantMap values_;
    QMutex ioLock_;          // guards the file and the members below
    Stamp loaded_;           // the version of the file our model reflects
    bool badOnDisk_ = false; // the file holds something we could not decode
    QFileSystemWatcher* watcher_ = nullptr;
};

} // namespace platform
