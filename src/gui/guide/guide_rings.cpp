/*
 * Puts the guide's numbered rings on screen as frameless tool windows and takes them down again.
 * show() clears the old windows, plans the rings from the steps, cuts each into parts where clicks
 * would not pass through, and sets level, spaces and front order on every part's native window.
 * The list owns the windows, and clear() is where they are deleted.
 */
#include "gui/guide/guide_rings.h"

#include "gui/guide/guide_windows.h"
#include "gui/guide/ring_view.h"
#include "platform/desktop.h"
#include "platform/geometry.h"
#include "platform/windows.h"

#include <QWidget>
#include <QWindow>

GuideRings::GuideRings(platform::Desktop& desktop) : desktop_(desktop) {}

GuideRings::~GuideRings() { clear(); }

void GuideRings::show(const QList<GuideStep>& steps)
{
    if (dryRun)
        return;
    clear();
    const Guide::RingLook look = Guide::RingLook::from(desktop_.standardDefaults());
    const double pad = Guide::ringMargin(look.circle);
    platform::OwnWindows& own = desktop_.ownWindows();
    // Where a see-through window would still take the clicks meant for the control, the ring is
    // drawn as windows around the control, none over it.
    const bool around = !own.clicksPassThrough();
    for (const Guide::RingPlan& plan : Guide::ringPlans(steps, GuideWindows::primaryTop(desktop_.screens()), pad)) {
        const QSize size(qRound(plan.frame.width), qRound(plan.frame.height));
        // The one null rectangle stands for the whole ring: RingView replaces an empty part with
        // its full size.
        const QList<QRect> parts = around ? Guide::ringPieces(size, pad, look.circle, plan.right) : QList<QRect>{{}};
        for (const QRect& part : parts) {
            auto* ring = new RingView(size, pad, plan.number, plan.right, plan.info, look, own.composited(), part);
            ring->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                                 | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint);
            ring->setAttribute(Qt::WA_ShowWithoutActivating);
            ring->setWindowTitle(QStringLiteral("Guide ring %1").arg(plan.number));
            // Asking for the id creates the native window; until then windowHandle() is null.
            ring->winId();
            QWindow* w = ring->windowHandle();
            own.setNonActivating(w, false);
            own.setLevel(w, platform::WindowLevel::aboveScreenSaver);
            own.setAllSpaces(w, true);
            // The part's place: the ring's frame is bottom-left based, the part top-left.
            const QRect in = ring->part();
            // For a frame at y 500, 60 high, a part at y 0, 10 high, lands at 500 + 60 - 0 - 10 =
            // 550.
            platform::place(w, {plan.frame.x + in.x(), plan.frame.y + plan.frame.height - in.y() - in.height(),
                                double(in.width()), double(in.height())});
            own.orderFrontRegardless(w);
            windows_ << ring;
        }
    }
}

void GuideRings::clear()
{
    if (dryRun)
        return;
    for (QWidget* w : std::as_const(windows_)) {
        desktop_.ownWindows().orderOut(w->windowHandle());
        delete w;
    }
    windows_.clear();
}

QList<RingView*> GuideRings::rings() const
{
    QList<RingView*> out;
    // The cast holds because show() appends nothing but RingView objects.
    for (QWidget* w : windows_)
        out << static_cast<RingView*>(w);
    return out;
}
