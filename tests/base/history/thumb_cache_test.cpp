// Thumbnails: made at the size asked for and upright, nothing for what is not a picture, decoded
// on the pool and handed back on the GUI thread, each file and size decoded once while kept.
#include "base/history/thumb_cache.h"

#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

QString picture(const QTemporaryDir& dir, const QString& name, QSize size, const char* format,
                QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The top third red, so an image turned on its side shows it on another edge.
    for (int y = 0; y < size.height() / 3; ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    const QString path = dir.filePath(name);
    QImageWriter writer(path, format);
    writer.setTransformation(turn);
    EXPECT_TRUE(writer.write(image)) << qPrintable(writer.errorString());
    return path;
}

QString file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

} // namespace

TEST(ThumbCache, MadeAtTheSizeAskedForAndUpright)
{
    QTemporaryDir dir;
    const QString big = picture(dir, "big.jpg", {4000, 3000}, "jpeg");
    const std::optional<QImage> thumb = ThumbCache::decode(big, 480);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->size(), QSize(480, 360));

    // Small pictures are not blown up.
    const std::optional<QImage> small = ThumbCache::decode(picture(dir, "small.png", {40, 30}, "png"), 480);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(40, 30));

    // A photo stored on its side with a rotation flag comes out upright: the red third, written
    // at the top of the landscape picture, is at the right edge of the portrait one it shows as.
    const QString turned = picture(dir, "turned.jpg", {400, 300}, "jpeg", QImageIOHandler::TransformationRotate90);
    const std::optional<QImage> upright = ThumbCache::decode(turned, 300);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), QSize(225, 300));
    EXPECT_GT(qRed(upright->pixel(upright->width() - 5, 150)), 200);
    EXPECT_LT(qGreen(upright->pixel(upright->width() - 5, 150)), 60);
    EXPECT_GT(qGreen(upright->pixel(5, 150)), 200);
}

TEST(ThumbCache, OnlyPicturesCount)
{
    QTemporaryDir dir;
    const struct {
        QString path;
        bool picture;
    } cases[] = {
        {picture(dir, "shot.png", {20, 20}, "png"), true},
        // The content decides, not the name.
        {file(dir, "script.png", "#!/bin/sh\necho hi\n"), false},
        {file(dir, "run.desktop", "[Desktop Entry]\nExec=xterm\n"), false},
        {file(dir, "cut.png", QByteArray("\x89PNG\r\n\x1a\n", 8)), false},
        {dir.filePath("missing.png"), false},
        {dir.path(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThumbCache::isPicture(c.path), c.picture) << qPrintable(c.path);
        EXPECT_EQ(ThumbCache::decode(c.path, 300).has_value(), c.picture) << qPrintable(c.path);
    }
}

TEST(ThumbCache, DecodedOffTheGuiThreadOnceAndAnsweredLater)
{
    QTemporaryDir dir;
    const QString path = picture(dir, "a.png", {900, 600}, "png");
    QThreadPool pool;
    ThumbCache cache(64LL * 1024 * 1024, &pool);
    EXPECT_EQ(cache.key(path, 300), path + "#300");
    EXPECT_FALSE(cache.cached(path, 300));

    QObject context;
    int answers = 0;
    std::optional<QImage> got;
    QThread* answeredOn = nullptr;
    for (int i = 0; i < 3; ++i)
        cache.request(path, 300, &context, [&](const std::optional<QImage>& image) {
            ++answers;
            got = image;
            answeredOn = QThread::currentThread();
        });
    EXPECT_EQ(answers, 0); // never inside the call
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 3; }, 10000));
    EXPECT_EQ(answeredOn, QThread::currentThread());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), QSize(300, 200));
    EXPECT_EQ(cache.decodes(), 1); // the three requests shared one decode
    ASSERT_TRUE(cache.cached(path, 300));

    // Kept: the next request is answered from the cache; another size is another entry.
    cache.request(path, 300, &context, [&](const std::optional<QImage>&) { ++answers; });
    cache.request(path, 480, &context, [&](const std::optional<QImage>&) { ++answers; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 5; }, 10000));
    EXPECT_EQ(cache.decodes(), 2);

    // A file that is no picture leaves no entry, so the next look tries again.
    const QString bad = file(dir, "bad.png", "no picture");
    std::optional<QImage> none = QImage();
    cache.request(bad, 300, &context, [&](const std::optional<QImage>& image) {
        none = image;
        ++answers;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 6; }, 10000));
    EXPECT_FALSE(none);
    EXPECT_FALSE(cache.cached(bad, 300));

    // A context gone before the answer hears nothing.
    bool heard = false;
    {
        QObject gone;
        cache.request(picture(dir, "b.png", {50, 50}, "png"), 300, &gone,
                      [&](const std::optional<QImage>&) { heard = true; });
    }
    pool.waitForDone();
    QTest::qWait(50);
    EXPECT_FALSE(heard);
}

TEST(ThumbCache, BoundedByBytes)
{
    QTemporaryDir dir;
    QThreadPool pool;
    // 300 × 200 pixels of 4 bytes are 234 KiB: room for two such pictures, not three.
    ThumbCache cache(500 * 1024, &pool);
    QObject context;
    int answers = 0;
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << picture(dir, QStringLiteral("%1.png").arg(i), {900, 600}, "png");
        cache.request(paths.last(), 300, &context, [&](const std::optional<QImage>&) { ++answers; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers == i + 1; }, 10000));
    }
    EXPECT_FALSE(cache.cached(paths[0], 300)); // the least recently used went
    EXPECT_TRUE(cache.cached(paths[1], 300));
    EXPECT_TRUE(cache.cached(paths[2], 300));
}
