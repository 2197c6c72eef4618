#pragma once
// Small pictures of the turns' image files, made once per file and pixel size and kept in a
// bounded memory cache. Decoding happens on the thread pool, at the size asked for (the reader
// scales while it decodes), never on the GUI thread; the GUI thread only looks the cache up.
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QThreadPool;

class ThumbCache {
public:
    using Done = std::function<void(const std::optional<QImage>&)>;

    // `maxBytes` bounds the pictures kept; the least recently used go first.
    explicit ThumbCache(qint64 maxBytes = 96LL * 1024 * 1024, QThreadPool* pool = nullptr);
    ~ThumbCache();
    static ThumbCache& shared();

    // "<path>#<px>".
    static QString key(const QString& path, int px);
    // The picture, its longer side at most `px` pixels, upright as its metadata says; none when
    // the file does not decode as a picture. Blocking; any thread.
    static std::optional<QImage> decode(const QString& path, int px);
    // Whether the file is a regular file whose content (not its name) is a picture format the
    // reader decodes. Reads the header only.
    static bool isPicture(const QString& path);

    // The cached picture, without decoding.
    std::optional<QImage> cached(const QString& path, int px) const;
    // The picture, from the cache or decoded on the pool; `done` runs once on `context`'s
    // thread, never inside this call, and not at all when `context` is gone by then. Requests
    // of one key while it is being decoded share that decode. A failed decode leaves no entry.
    void request(const QString& path, int px, QObject* context, Done done);
    // Decodes finished since the cache was made (each file and size once while it is kept).
    int decodes() const;

private:
    struct Waiter {
        QPointer<QObject> context;
        Done done;
    };
    void finish(const QString& key, const std::optional<QImage>& image);

    mutable QMutex lock_;
    QCache<QString, QImage> images_;
    QHash<QString, QList<Waiter>> pending_;
    QThreadPool* pool_;
    int decodes_ = 0;
};
