#include "base/history/thumb_cache.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <cmath>

ThumbCache::ThumbCache(qint64 maxBytes, QThreadPool* pool) : pool_(pool ? pool : QThreadPool::globalInstance())
{
    // Costs are counted in KiB so that the bound fits QCache's int.
    images_.setMaxCost(int(std::max<qint64>(1, maxBytes / 1024)));
}

// Decodes still running use the cache; it goes only after they have handed over.
ThumbCache::~ThumbCache()
{
    for (;;) {
        {
            QMutexLocker hold(&lock_);
            if (pending_.isEmpty())
                return;
        }
        QThread::msleep(5);
    }
}

namespace {
// The answer is posted to the application object, which outlives every view, and the context
// is looked at there, on the GUI thread, so a view that went meanwhile is never touched.
void post(QPointer<QObject> context, ThumbCache::Done done, std::optional<QImage> image)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [context, done = std::move(done), image = std::move(image)] {
            if (context)
                done(image);
        },
        Qt::QueuedConnection);
}
} // namespace

ThumbCache& ThumbCache::shared()
{
    static ThumbCache* cache = new ThumbCache();
    return *cache;
}

QString ThumbCache::key(const QString& path, int px) { return path + QLatin1Char('#') + QString::number(px); }

std::optional<QImage> ThumbCache::decode(const QString& path, int px)
{
    if (px <= 0 || !QFileInfo(path).isFile())
        return std::nullopt;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && std::max(full.width(), full.height()) > px) {
        const double scale = double(px) / std::max(full.width(), full.height());
        reader.setScaledSize(QSize(std::max(1, int(std::lround(full.width() * scale))),
                                   std::max(1, int(std::lround(full.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // A reader that cannot scale while decoding gives the whole picture: bring it down here.
    if (std::max(image.width(), image.height()) > px)
        image = image.scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool ThumbCache::isPicture(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() && reader.size().isValid();
}

std::optional<QImage> ThumbCache::cached(const QString& path, int px) const
{
    QMutexLocker hold(&lock_);
    if (const QImage* image = images_.object(key(path, px)))
        return *image;
    return std::nullopt;
}

void ThumbCache::request(const QString& path, int px, QObject* context, Done done)
{
    const QString k = key(path, px);
    {
        QMutexLocker hold(&lock_);
        if (const QImage* image = images_.object(k)) {
            post(context, std::move(done), *image);
            return;
        }
        auto found = pending_.find(k);
        if (found != pending_.end()) {
            found->append({context, std::move(done)});
            return;
        }
        pending_.insert(k, {{context, std::move(done)}});
    }
    pool_->start([this, path, px, k] { finish(k, decode(path, px)); });
}

void ThumbCache::finish(const QString& key, const std::optional<QImage>& image)
{
    QMutexLocker hold(&lock_);
    ++decodes_;
    if (image)
        images_.insert(key, new QImage(*image), int(std::max<qint64>(1, image->sizeInBytes() / 1024)));
    for (Waiter& w : pending_.take(key))
        post(w.context, std::move(w.done), image);
}

int ThumbCache::decodes() const
{
    QMutexLocker hold(&lock_);
    return decodes_;
}
