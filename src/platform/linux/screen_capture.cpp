/*
 * Takes pictures of screen areas, single windows and the desktop, as PNG files or PNG bytes. There
 * are two ways to the pixels: grab() reads the screens directly at once, while a Shooter hands
 * over the whole desktop in a callback and picture() cuts the wanted area from it. rect() and
 * display() work both ways; now() and window() have no picture to give when a Shooter is set.
 * Areas come in as AxRect and are converted with the primary screen's geometry before they are
 * compared with Qt's screens.
 */
#include "platform/linux/screen_capture.h"

#include "platform/later.h"
#include "platform/linux/linux_session.h"
#include "platform/windows.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace platform::lnx {

namespace {

// Far left of and above every screen.
constexpr int captureOffScreen = -32000;

bool writePng(const QImage& image, const QString& path)
{
    // A null picture or an empty path counts as a failed write, so callers can pass on whatever
    // the capture gave.
    return !image.isNull() && !path.isEmpty() && image.save(path, "PNG");
}
} // namespace

ScreenCapture::ScreenCapture(std::function<bool()> allowed)
    : allowed_(allowed ? std::move(allowed) : std::function<bool()>(onX11))
{
}

// The permission test passes here, because a refusal comes from the shooter itself, as a null
// picture with a reason.
ScreenCapture::ScreenCapture(Shooter shooter) : allowed_([] { return true; }), shooter_(std::move(shooter)) {}

bool ScreenCapture::allowed()
{
    // Without an application object there are no screens to ask, so that is tested before the
    // caller's own condition. The flag keeps a repeated refusal from filling the log.
    if (QCoreApplication::instance() && allowed_())
        return true;
    if (!told_.test_and_set())
        qInfo("platform: screen capture not available without X11 (told status 1, no picture)");
    return false;
}

QImage ScreenCapture::now(const AxRect& area)
{
    if (shooter_) {
        if (!toldNow_.test_and_set())
            qInfo("platform: a picture of the screen at once not available on this Wayland desktop (the desktop's "
                  "portal answers later; told no picture)");
        return {};
    }
    return allowed() ? grab(area) : QImage();
}

// done is called without a test, so it must be set. It is copied into the callback together with
// the area, since the answer may come after this call has returned.
void ScreenCapture::picture(const Shooter& shooter, const AxRect& area, Shot done)
{
    shooter([area, done](QImage whole, QString why) {
        if (whole.isNull()) {
            static std::atomic_flag told;
            if (!told.test_and_set())
                qInfo("platform: screen capture not available: %s (told status 1, no picture)", qPrintable(why));
            return done({}, why);
        }
        // An area outside the desktop gives a null picture with an empty reason, so a receiver has
        // to judge by the picture and not by the text.
        done(cut(whole, area), {});
    });
}

QImage ScreenCapture::cut(const QImage& whole, const AxRect& area)
{
    if (whole.isNull() || area.isEmpty() || !QGuiApplication::primaryScreen())
        return {};
    QRectF desk;
    for (QScreen* s : QGuiApplication::screens())
        desk = desk.united(QRectF(s->geometry()));
    if (desk.isEmpty())
        return {};
    // The desktop is measured in points and the picture in pixels. Two screens of 1920 points side
    // by side and a picture 7680 wide give 7680 / 3840 = 2, used for both directions.
    const double scale = whole.width() / desk.width();
    // The picture starts at the desktop's top left corner, which is negative when a screen lies
    // left of the primary one: with the corner at -1920, x = -1820 becomes 100, or pixel 200 at
    // scale 2.
    const QRectF wanted = qtFromAx(area, primaryGeometry()).translated(-desk.topLeft());
    // Rounded outwards so no partly covered pixel is lost, then held to the picture, because the
    // rounding or the area itself may reach past its edge.
    const QRect pixels = QRectF(wanted.x() * scale, wanted.y() * scale, wanted.width() * scale, wanted.height() * scale)
                             .toAlignedRect()
                             .intersected(whole.rect());
    if (pixels.isEmpty())
        return {};
    QImage out = whole.copy(pixels);
    out.setDevicePixelRatio(scale);
    return out;
}

QImage ScreenCapture::grab(const AxRect& area)
{
    if (area.isEmpty() || !QGuiApplication::primaryScreen())
        return {};
    const QRectF wanted = qtFromAx(area, primaryGeometry());
    // The sharpest screen touched decides: an area across screens of ratio 1 and 2 is drawn at 2,
    // and the coarser part is enlarged. A scale still 0 means that no screen meets the area.
    double scale = 0;
    for (QScreen* s : QGuiApplication::screens())
        if (QRectF(s->geometry()).intersects(wanted))
            scale = std::max(scale, s->devicePixelRatio());
    if (scale == 0)
        return {};
    QImage out(QSize(int(std::ceil(wanted.width() * scale)), int(std::ceil(wanted.height() * scale))),
               QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels. Parts of the area that no screen covers, or whose grab
    // fails, stay black.
    out.fill(Qt::black);
    QPainter p(&out);
    for (QScreen* s : QGuiApplication::screens()) {
        const QRectF part = QRectF(s->geometry()).intersected(wanted);
        if (part.isEmpty())
            continue;
        // grabWindow(0, …) takes coordinates relative to the screen, in its points.
        const QPixmap pix = s->grabWindow(0, qRound(part.x() - s->geometry().x()), qRound(part.y() - s->geometry().y()),
                                          qRound(part.width()), qRound(part.height()));
        if (pix.isNull())
            continue;
        // The target is in points from the area's corner, as the ratio set on out makes the
        // painter count in points; the source is the grabbed picture in its own pixels.
        p.drawPixmap(QRectF(part.topLeft() - wanted.topLeft(), part.size()), pix, QRectF(pix.rect()));
    }
    p.end();
    return out;
}

void ScreenCapture::rect(const AxRect& area, const QString& pngPath, std::function<void(int)> done)
{
    if (shooter_) {
        // The callback writes why_ through this, so the object has to live until the shooter
        // answers. The reason is set before done runs and can be read from there.
        picture(shooter_, area, [this, pngPath, done](QImage image, QString why) {
            const bool written = writePng(image, pngPath);
            why_ = written ? QString() : image.isNull() ? why : QStringLiteral("the picture could not be written");
            if (done)
                done(written ? 0 : 1);
        });
        return;
    }
    int exit = 1;
    if (allowed())
        exit = writePng(grab(area), pngPath) ? 0 : 1;
    why_ = exit == 0   ? QString()
           : allowed() ? QStringLiteral("the screen gave no picture")
                       : QStringLiteral("only an X11 session lets an app read the screen here");
    if (done)
        later([done, exit] { done(exit); });
}

void ScreenCapture::window(quint64 number, const QString& pngPath, std::function<void(int)> done)
{
    int exit = 1;
    if (shooter_) {
        // A window's own picture needs its frame, which a Wayland desktop keeps to itself.
        if (!toldNow_.test_and_set())
            qInfo("platform: a window's picture not available on this Wayland desktop (told status 1)");
    } else if (allowed() && number != 0 && QGuiApplication::primaryScreen()) {
        const QPixmap pix = QGuiApplication::primaryScreen()->grabWindow(WId(number));
        exit = writePng(pix.toImage(), pngPath) ? 0 : 1;
    }
    if (done)
        later([done, exit] { done(exit); });
}

void ScreenCapture::display(const AxRect& area, int maxWidth, bool excludeOwn,
                            std::function<void(std::optional<QByteArray>)> done)
{
    if (!allowed()) {
        if (done)
            later([done] { done(std::nullopt); });
        return;
    }
    // Only windows visible now are listed, with their old place if moved, so finish shows nothing
    // that was hidden before. The pointers turn null when a window is destroyed during the wait.
    QList<QPointer<QWindow>> withdrawn;
    // While one of our windows has the keyboard (the user types into it), ours are moved off
    // the screen instead: windows hidden and shown again move the keyboard elsewhere, and what
    // is typed meanwhile lands in another window.
    QList<std::pair<QPointer<QWindow>, QPoint>> movedAway;
    if (excludeOwn) {
        const OwnWindows levels;
        const bool typing = QGuiApplication::focusWindow() != nullptr;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->isVisible() && levels.level(w) >= WindowLevel::floating) {
                if (typing) {
                    movedAway.append({w, w->position()});
                    w->setPosition(captureOffScreen, captureOffScreen);
                } else {
                    withdrawn << w;
                    w->hide();
                }
            }
    }
    // The X server repaints what the withdrawn windows covered before the grab reads it.
    const bool cleared = withdrawn.isEmpty() && movedAway.isEmpty();
    // The windows come back first, before the slow scaling and encoding, and also when there is no
    // picture.
    const Shot finish = [maxWidth, withdrawn, movedAway, done](QImage image, QString) {
        for (const QPointer<QWindow>& w : withdrawn)
            if (w)
                w->show();
        for (const auto& [w, at] : movedAway)
            if (w)
                w->setPosition(at);
        std::optional<QByteArray> png;
        if (!image.isNull()) {
            // Pictures are only ever made smaller: 3840 by 2160 with a maxWidth of 1920 becomes
            // 1920 by 1080, and a maxWidth of 0 or less keeps the size.
            if (maxWidth > 0 && image.width() > maxWidth)
                image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (image.save(&buffer, "PNG"))
                png = bytes;
        }
        if (done)
            done(png);
    };
    // Waits 120 ms if a window was withdrawn or moved, else only for the event loop. The timer
    // holds copies and no this, so the capture object may be gone by the time it fires.
    QTimer::singleShot(cleared ? 0 : 120, QCoreApplication::instance(), [shooter = shooter_, area, finish] {
        if (shooter)
            return picture(shooter, area, finish);
        finish(grab(area), {});
    });
}

} // namespace platform::lnx
