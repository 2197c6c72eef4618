#include "gui/shell/kept_window.h"

#include "base/look/clear_place.h"
#include "base/look/window_fill.h"
#include "platform/desktop.h"
#include "platform/geometry.h"
#include "platform/windows.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWindow>

namespace KeptWindow {

namespace {

// The decorations the window system gave the last window we placed: the best guess for the
// next one before it is shown.
QMargins& lastFrame()
{
    static QMargins m;
    return m;
}

QRect freeArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// What floats over every window (the dock and the floating icon, while shown), in Qt's space.
QList<QRect> floating()
{
    const std::optional<platform::NsRect> overlay = WindowFill::overlayFrame();
    if (!overlay)
        return {};
    return {platform::qtFromNs(*overlay, platform::primaryGeometry()).toAlignedRect()};
}

QSize room(const QRect& area, const QMargins& frame) { return area.size().shrunkBy(frame).expandedTo(QSize(1, 1)); }

// Lowers a minimum size that would not let the frame fit, the one its layout sets as well
// (a minimum set on the window itself is the layout's floor from then on).
void allowToFit(QWidget* w, const QSize& most)
{
    QSize minimum = w->minimumSize();
    if (QLayout* layout = w->layout(); layout && layout->sizeConstraint() == QLayout::SetDefaultConstraint)
        minimum = minimum.expandedTo(layout->totalMinimumSize());
    if (minimum.width() > most.width() || minimum.height() > most.height())
        w->setMinimumSize(minimum.boundedTo(most));
}

// Once, when the window system first shows the window: the frame it really has, pulled inside.
class FirstShow : public QObject {
public:
    FirstShow(QWidget* w, std::function<void(QWidget*)> placed) : QObject(w), w_(w), placed_(std::move(placed))
    {
        w->windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || !w_->windowHandle() || !w_->windowHandle()->isExposed())
            return false;
        watched->removeEventFilter(this);
        const QMargins frame = w_->windowHandle()->frameMargins();
        lastFrame() = frame;
        const QRect area = freeArea();
        if (!area.isEmpty()) {
            const QRect now = w_->geometry();
            const QRect inside = fit(now.size(), frame, area, now.topLeft() - QPoint(frame.left(), frame.top()));
            allowToFit(w_, room(area, frame));
            if (inside != now)
                w_->setGeometry(inside);
        }
        if (placed_)
            placed_(w_);
        deleteLater();
        return false;
    }

private:
    QWidget* w_;
    std::function<void(QWidget*)> placed_;
};

} // namespace

bool inFront(const QWidget* w)
{
    return w && w->isVisible() && w->isActiveWindow() && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

QRect fit(QSize client, const QMargins& frame, const QRect& area, std::optional<QPoint> at)
{
    const QSize size = client.boundedTo(room(area, frame));
    QRect outer(QPoint(), size.grownBy(frame));
    if (at)
        outer.moveTopLeft(*at);
    else
        outer.moveCenter(area.center());
    // Pulled inside from the bottom right first, so a frame that cannot fit keeps its title
    // bar on the screen.
    outer.moveRight(std::min(outer.right(), area.right()));
    outer.moveBottom(std::min(outer.bottom(), area.bottom()));
    outer.moveLeft(std::max(outer.left(), area.left()));
    outer.moveTop(std::max(outer.top(), area.top()));
    return outer.marginsRemoved(frame);
}

void place(QWidget* w, QSize client, std::function<void(QWidget*)> placed)
{
    if (client.isEmpty())
        client = w->size();
    const QRect area = freeArea();
    if (area.isEmpty()) {
        w->resize(client);
        if (placed)
            placed(w);
        return;
    }
    // A tiling window manager floats a dialog at its size; an ordinary window it cuts to a column.
    if (platform::Desktop::current().ownWindows().tilesWindows() && w->windowType() != Qt::Dialog)
        w->setWindowFlags((w->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    // The window system may know the decorations before the window is shown; X11 does not.
    w->winId();
    QMargins frame = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = lastFrame();
    allowToFit(w, room(area, frame));
    QRect r = fit(client, frame, area);
    // Opened beside the dock where the screen has room, so the dock does not cover it; centred
    // under it where there is none.
    if (const std::optional<QRect> clear = ClearPlace::away(r.marginsAdded(frame), area, floating(), besideGap))
        r = clear->marginsRemoved(frame);
    w->resize(r.size());
    // A widget's move places its frame.
    w->move(r.topLeft() - QPoint(frame.left(), frame.top()));
    if (w->windowHandle())
        new FirstShow(w, std::move(placed));
    else if (placed)
        placed(w);
}

void toggle(QPointer<QWidget>& held, const std::function<QWidget*()>& make,
            const std::function<void(QWidget*)>& opening)
{
    QWidget* w = held;
    if (inFront(w)) {
        w->close();
        return;
    }
    if (!w) {
        w = make();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        place(w);
        held = w;
    }
    if (opening)
        opening(w);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace KeptWindow
