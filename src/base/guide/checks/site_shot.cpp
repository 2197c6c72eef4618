/*
 * Asks the guide about one window of a running app and writes a picture of the answer: the capture
 * with numbered rings, and the step bubble beside it. run() reads the window's controls, finds the
 * same window on screen, captures it, covers the owner's rows, and sends picture and control list
 * with the goal. The reply becomes steps, which compose() draws. The order matters: the rows must
 * be covered before the request goes out, and the same window rectangle places the covers, the
 * controls and the rings.
 */
#include "base/guide/checks/site_shot.h"

#include "base/guide/checks/guide_check.h"
#include "base/guide/checks/owner_rows.h"
#include "base/guide/checks/ring_picture.h"
#include "base/guide/control_reader.h"
#include "base/guide/guide_ask.h"
#include "base/guide/guide_state.h"
#include "base/guide/reply_parse.h"
#include "platform/capture.h"
#include "platform/desktop.h"
#include "platform/os_info.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace Guide {

// The controls come with a rectangle but no window number, so the window is found by its bounds.
// The differences in x, y, width and height are added up and must stay under 4 points: 1 off in y
// and 2 in height gives 3 and matches, 1 off in all four gives 4 and doesn't.
std::optional<platform::WindowInfo> SiteShot::match(const QList<platform::WindowInfo>& windows, qint64 pid,
                                                    const platform::AxRect& window)
{
    std::optional<platform::WindowInfo> best;
    double nearest = 0;
    for (const platform::WindowInfo& w : windows) {
        if (w.ownerPid == 0 || w.ownerPid != pid || w.layer != platform::WindowLevel::normal)
            continue;
        const double d = std::abs(w.bounds.y - window.minY()) + std::abs(w.bounds.x - window.minX())
                         + std::abs(w.bounds.width - window.width) + std::abs(w.bounds.height - window.height);
        if (!best || d < nearest) {
            best = w;
            nearest = d;
        }
    }
    // The number is what the capture is asked for, so a best match numbered 0 is refused too.
    if (!best || nearest >= 4.0 || best->number == 0)
        return std::nullopt;
    return best;
}

GuideControls SiteShot::inWindow(const GuideControls& controls, const platform::AxRect& window)
{
    GuideControls out;
    for (const GuideControl& c : controls) {
        // The centre decides, edges included, so a control that is partly scrolled out stays while
        // its middle is inside.
        const double x = c.frame.midX(), y = c.frame.midY();
        if (x >= window.minX() && x <= window.maxX() && y >= window.minY() && y <= window.maxY())
            out << c;
    }
    return out;
}

namespace {
// A soft shadow of the picture's shape: its alpha in `color`, spread by shrinking the mask and
// smoothing it back up, which blurs it about `radius` pixels.
QImage siteShotShadow(const QImage& shape, const QColor& color, double radius)
{
    QImage mask(shape.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    p.drawImage(QPoint(0, 0), shape);
    // SourceIn keeps the alpha of the shape and replaces its colours, leaving a silhouette in
    // `color`.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(mask.rect(), color);
    p.end();
    // A radius of 36 shrinks 360 pixels to 20 before scaling back. The lower limits keep a small
    // radius from enlarging the mask and a thin shape from shrinking to nothing.
    const double factor = std::max(1.0, radius / 2);
    const QSize small(std::max(1, int(mask.width() / factor)), std::max(1, int(mask.height() / factor)));
    return mask.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(mask.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A run that wrote no picture did not do its work, whatever its lines said.
bool siteShotShort(const SiteShot::Deps& deps)
{
    deps.print(QStringLiteral("FAIL the page capture wrote no picture"));
    return false;
}

// The platform captures in the background; the check waits for it here.
bool siteShotCapture(platform::Capture& capture, quint64 number, const QString& path)
{
    QEventLoop loop;
    std::optional<int> exit;
    capture.window(number, path, [&](int status) {
        exit = status;
        loop.quit();
    });
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    // The callback may have run already. A quit() before exec() has no effect, so waiting then
    // would last until the 30-second timer.
    if (!exit)
        loop.exec();
    // After a timeout `exit` is still empty, which doesn't equal 0, so it counts as a failure.
    return exit == 0;
}
} // namespace

QImage SiteShot::compose(const Picture& pic, const Deps& deps)
{
    const double s = pic.scale;
    const int W = pic.capture.width(), H = pic.capture.height();
    const QSizeF bubble = pic.bubble.isNull() ? QSizeF() : QSizeF(pic.bubble.size());
    const double bw = bubble.width(), bh = bubble.height();
    // Sizes are in pixels: a 1600-pixel capture at scale 2 with a 680-pixel bubble gives 1600 + 56
    // + 680 + 48 = 2384.
    const int width = int(std::ceil(W + 28 * s + bw + 24 * s));
    const int height = int(std::ceil(std::max(bh + 48 * s, double(H))));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QImage capture = pic.capture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // With a ratio of 2 the painter would draw the capture at half size, and the rings would miss
    // their controls.
    capture.setDevicePixelRatio(1);
    // Covered before it is drawn, so a capture passed in directly gets the same covers as one from
    // run().
    OwnerRows::coverAll(capture, pic.ownerRows, pic.window, pic.window, s, deps.ground);
    QPainter p(&image);
    p.drawImage(QPoint(0, 0), capture);
    // A later step on the same control gets its disc but no second ring, and the discs are
    // outlined.
    RingPicture{deps.ring, deps.info, false, true}.draw(p, pic.steps, pic.window, s);
    if (!pic.bubble.isNull()) {
        QImage bubbleImage = pic.bubble.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        bubbleImage.setDevicePixelRatio(1);
        const QRectF place(W + 28 * s, 24 * s, bw, bh);
        const double blur = 18 * s;
        // The shadow falls 4 points below the bubble and spreads past its edges.
        QImage framed(QSize(int(bw + 4 * blur), int(bh + 4 * blur)), QImage::Format_ARGB32_Premultiplied);
        // The clear border of 2 * blur on each side gives the shadow room to spread; drawing it
        // that much further up and left lines it up with the bubble again.
        framed.fill(Qt::transparent);
        QPainter f(&framed);
        f.drawImage(QPointF(2 * blur, 2 * blur), bubbleImage);
        f.end();
        const QImage shadow = siteShotShadow(framed, QColor(0, 0, 0, 64), blur);
        p.drawImage(place.topLeft() + QPointF(-2 * blur, -2 * blur + 4 * s), shadow);
        p.drawImage(place.topLeft(), bubbleImage);
    }
    p.end();
    return image;
}

bool SiteShot::run(const QString& bundle, const QString& goal, const QString& out, bool dark, const Deps& deps)
{
    platform::Desktop& desktop = *deps.desktop;
    const std::optional<platform::RunningApp> self = desktop.workspace().self();
    const qint64 selfPid = self ? self->pid : QCoreApplication::applicationPid();
    std::optional<platform::RunningApp> app;
    // The guide's own process is skipped, in case it runs under the same bundle.
    for (const platform::RunningApp& a : desktop.workspace().runningApps(bundle))
        if (a.pid != selfPid) {
            app = a;
            break;
        }
    if (!app || !deps.run.hasEngine()) {
        deps.print(QStringLiteral("not running: ") + bundle);
        return siteShotShort(deps);
    }
    GuideState state(0);
    state.goal = goal;
    state.appName = app->localizedName.value_or(bundle);
    if (deps.touchStore)
        deps.touchStore();
    if (deps.refreshStore)
        deps.refreshStore();

    WindowReading reading;
    {
        ReadBudget budget;
        BoundedAx ax(desktop.accessibility(), budget);
        reading = read(ax, app->pid, {}, false, std::nullopt, 200);
    }
    if (!reading.window) {
        deps.print(QStringLiteral("no window in ") + state.appName);
        return siteShotShort(deps);
    }
    const platform::AxRect window = *reading.window;
    const std::optional<platform::WindowInfo> shown
        = match(desktop.windowList().onScreenWindows(false), app->pid, window);
    if (!shown) {
        deps.print(QStringLiteral("the window read isn't on screen to capture alone"));
        return siteShotShort(deps);
    }

    // From here on the capture and the context are gone again on every way out. The capture
    // leaves the machine: the rows that name its owner are covered before it is sent.
    const CheckFiles files(QStringLiteral("guide-shot"));
    const QString owner = desktop.osInfo().userFullName();
    const QList<platform::AxRect> ownerRows = OwnerRows::of(reading.controls, owner);
    QImage sent;
    // A failed capture doesn't end the run here: the question still goes out, and the missing file
    // is noticed when the picture is loaded below.
    if (!files.picture().isEmpty() && siteShotCapture(desktop.capture(), shown->number, files.picture())) {
        sent = QImage(files.picture());
        if (!sent.isNull()) {
            // Pixels per point come from the capture itself: 1600 pixels for an 800-point window
            // is 2.
            OwnerRows::coverAll(sent, ownerRows, window, window, sent.width() / window.width, deps.ground);
            // If the covered picture can't be written, the file still shows the owner's rows, so
            // it is removed rather than sent.
            if (!files.writePicture(sent))
                QFile::remove(files.picture());
        }
    }
    // The written context has the owner hidden, while stepsFrom() later gets these controls as
    // they were read.
    const GuideControls controls = inWindow(reading.controls, window);
    files.writeContext(describe(state.appName, window, window, OwnerRows::hidden(controls, owner)));

    const CheckRun::Outcome run = CheckRun::run(
        CheckRun::arguments(QStringLiteral("Goal: ") + goal, files.picture(), files.context(), std::nullopt), deps.run);
    if (!run.id) {
        deps.print(QStringLiteral("zephle run said: ") + run.printed);
        return siteShotShort(deps);
    }
    const std::optional<QString> answer = run.answer();
    // An answer that can't be parsed ends the same way as no answer.
    const std::optional<GuideReply> reply = answer ? parse(*answer) : std::nullopt;
    if (!reply) {
        deps.print(QStringLiteral("no answer"));
        return siteShotShort(deps);
    }
    state.steps = GuideCheck::stepsFrom(*reply, controls);
    state.after = reply->after;
    state.last = reply->done;
    state.phase = GuideState::Phase::showing;
    for (const GuideStep& s : state.steps)
        deps.print(QStringLiteral("%1. %2").arg(s.id).arg(s.say)
                   + (s.target ? QString() : QStringLiteral(" (not in the window)")));

    Picture pic;
    // Loaded back from the file, so the picture drawn on is the covered one that was sent.
    pic.capture = QImage(files.picture());
    if (pic.capture.isNull()) {
        deps.print(QStringLiteral("no capture"));
        return siteShotShort(deps);
    }
    pic.window = window;
    pic.scale = pic.capture.width() / window.width;
    pic.ownerRows = ownerRows;
    pic.steps = state.steps;
    // Without a bubble function the picture has the rings alone. The scale is passed so that the
    // bubble can match the capture's pixels.
    if (deps.bubble)
        pic.bubble = deps.bubble(state, dark, pic.scale);
    const QImage composed = compose(pic, deps);
    if (!deps.writePng || !deps.writePng(composed, out))
        return siteShotShort(deps);
    deps.print(QStringLiteral("wrote ") + out + QStringLiteral(", covered ") + QString::number(ownerRows.size())
               + QStringLiteral(" owner row(s)"));
    return true;
}

} // namespace Guide
