/*
 * Renders a guide bubble into an image without putting it on the screen, and can write it out as a
 * PNG. The constructor makes and shows the bubble, settle() lets pending events run, refit() takes
 * on the resulting size and image() paints it; write() goes through them in that order.
 */
#include "gui/guide/bubble_shot.h"

#include "base/shell/app_name.h"
#include "gui/guide/guide_bubble.h"
#include "gui/shell/png_file.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>

BubbleShot::BubbleShot(GuideState& state, Palette::Scheme scheme)
    : bubble_(std::make_unique<GuideBubble>(state, GuideBubbleActions{}, AppName::shown()))
{
    bubble_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    bubble_->setAttribute(Qt::WA_DontShowOnScreen);
    bubble_->setAttribute(Qt::WA_TranslucentBackground);
    bubble_->setPalette(Palette::qpalette(scheme));
    bubble_->show();
    refit();
}

BubbleShot::~BubbleShot() = default;

void BubbleShot::settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BubbleShot::refit()
{
    if (QLayout* layout = bubble_->layout())
        layout->activate();
    bubble_->adjustSize();
}

QImage BubbleShot::image(double scale) const
{
    const QSize size = bubble_->size();
    if (size.isEmpty() || scale <= 0)
        return {};
    // A bubble of 300 by 120 at scale 2 gives 600 by 240 pixels; the pixel ratio set below lets
    // render() go on drawing in the bubble's own units.
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the transparent fill around the panel.
    bubble_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool BubbleShot::write(GuideState& state, Palette::Scheme scheme, int ms, const QString& path)
{
    BubbleShot shot(state, scheme);
    settle(ms);
    shot.refit();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return PngFile::write(shot.image(screen ? screen->devicePixelRatio() : 1), path);
}
