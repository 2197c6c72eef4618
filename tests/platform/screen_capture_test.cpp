// Pictures of the screen where a shooter takes the whole desktop later (a Wayland session's
// Screenshot portal): each capture cuts its rectangle out of that picture at its scale, leaves
// our floating windows out of the display's, and ends with status 1 or no picture when the
// shooter had none.
#include "platform/linux/screen_capture.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;
using platform::lnx::ScreenCapture;

namespace {
// The desktop at scale 2: its left half red, its right half blue, a green square of 20 points
// at (100, 100) from the primary screen's corner.
QImage desktopPicture()
{
    QRect desk;
    for (QScreen* s : QGuiApplication::screens())
        desk = desk.united(s->geometry());
    QImage whole(desk.size() * 2, QImage::Format_RGB32);
    QPainter p(&whole);
    p.fillRect(0, 0, whole.width() / 2, whole.height(), Qt::red);
    p.fillRect(whole.width() / 2, 0, whole.width() - whole.width() / 2, whole.height(), Qt::blue);
    const QPoint primary = QGuiApplication::primaryScreen()->geometry().topLeft() - desk.topLeft();
    p.fillRect(QRect((primary + QPoint(100, 100)) * 2, QSize(40, 40)), Qt::green);
    return whole;
}

template <typename F> void waitUntil(F&& done)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    tick.start(5);
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

TEST(ShotCapture, CutsEachRectangleOutOfTheDesktopsPicture)
{
    ASSERT_TRUE(QGuiApplication::primaryScreen());
    int shots = 0;
    ScreenCapture capture(ScreenCapture::Shooter([&](ScreenCapture::Shot done) {
        ++shots;
        QTimer::singleShot(0, [done] { done(desktopPicture(), {}); });
    }));
    const double half = QGuiApplication::primaryScreen()->geometry().width() / 2.0;
    QTemporaryDir dir;
    const struct {
        const char* name;
        AxRect area;
        QSize pixels;
        QColor at; // the picture's middle
    } cases[] = {
        {"the green square", {100, 100, 20, 20}, {40, 40}, Qt::green},
        {"a part of the left half", {10, 300, 30, 10}, {60, 20}, Qt::red},
        {"a part of the right half", {half + 40, 10, 50, 50}, {100, 100}, Qt::blue},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".png");
        std::optional<int> exit;
        capture.rect(c.area, path, [&](int e) { exit = e; });
        EXPECT_FALSE(exit) << c.name << ": the answer came inside the call";
        waitUntil([&] { return exit.has_value(); });
        ASSERT_EQ(exit, 0) << c.name;
        const QImage png(path);
        EXPECT_EQ(png.size(), c.pixels) << c.name;
        EXPECT_EQ(png.pixelColor(png.width() / 2, png.height() / 2), c.at) << c.name;
    }
    EXPECT_EQ(shots, 3);

    // The display's picture, narrowed to the width asked for.
    std::optional<std::optional<QByteArray>> png;
    capture.display({100, 100, 20, 20}, 10, true, [&](std::optional<QByteArray> p) { png = p; });
    waitUntil([&] { return png.has_value(); });
    ASSERT_TRUE(png && *png);
    const QImage shown = QImage::fromData(**png);
    EXPECT_EQ(shown.width(), 10);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::green));
    // Nothing can be had at once: the desktop answers later.
    EXPECT_TRUE(capture.now({0, 0, 10, 10}).isNull());
}

TEST(ShotCapture, NoPictureFromTheDesktopEndsWithStatusOne)
{
    ScreenCapture capture(ScreenCapture::Shooter([](ScreenCapture::Shot done) {
        QTimer::singleShot(0, [done] { done({}, QStringLiteral("the user cancelled it")); });
    }));
    QTemporaryDir dir;
    std::optional<int> exit;
    capture.rect({0, 0, 10, 10}, dir.filePath("none.png"), [&](int e) { exit = e; });
    waitUntil([&] { return exit.has_value(); });
    EXPECT_EQ(exit, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("none.png")));
    std::optional<std::optional<QByteArray>> png;
    capture.display({0, 0, 10, 10}, 0, false, [&](std::optional<QByteArray> p) { png = p; });
    waitUntil([&] { return png.has_value(); });
    ASSERT_TRUE(png);
    EXPECT_FALSE(*png);
    // A rectangle off every screen has nothing to cut.
    EXPECT_TRUE(ScreenCapture::cut(desktopPicture(), {-5000, -5000, 10, 10}).isNull());
}
