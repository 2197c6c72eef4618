#include "gui/guard/standing_alerts.h"

#include "base/shell/log.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace gui {

StandingAlerts& StandingAlerts::shared()
{
    // Never deleted: boxes may still be going while the application object is torn down.
    static auto* one = new StandingAlerts;
    return *one;
}

void StandingAlerts::watch(QWidget* box, Kind kind)
{
    if (!box || std::any_of(boxes_.begin(), boxes_.end(), [box](const Box& b) { return b.widget == box; }))
        return;
    boxes_ << Box{box, kind};
    box->installEventFilter(this);
    connect(box, &QObject::destroyed, this, [this] {
        boxes_.removeIf([](const Box& b) { return b.widget.isNull(); });
        tell();
    });
    tell();
}

QList<platform::NsRect> StandingAlerts::frames() const
{
    QList<platform::NsRect> out;
    for (const Box& box : boxes_)
        if (box.widget && box.widget->isVisible())
            // The widget's frame is laid out before its window's follows.
            out << platform::nsFromQt(QRectF(box.widget->frameGeometry()), platform::primaryGeometry());
    return out;
}

void StandingAlerts::keepInFront(QWindow* focused)
{
    if (!focused)
        return;
    // Menus, tooltips, the floating panels and windows that never take the keyboard.
    const Qt::WindowType type = focused->type();
    if ((type != Qt::Window && type != Qt::Dialog) || focused->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
        return;
    QList<QWidget*> up;
    for (const Box& box : boxes_) {
        if (box.kind != Kind::alert || !box.widget || !box.widget->isVisible())
            continue;
        // The alert itself, or a window it opened.
        for (const QWindow* w = focused; w; w = w->transientParent())
            if (w == box.widget->windowHandle())
                return;
        up << box.widget;
    }
    if (up.isEmpty())
        return;
    Log::line(QStringLiteral("alerts: one kept in front of \"%1\"").arg(focused->title()));
    for (QWidget* box : up) {
        box->raise();
        box->activateWindow();
    }
}

bool StandingAlerts::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        // A box lays itself out as it shows, and the window manager places and frames it after:
        // what it came to is told once these events are through.
        if (!posted_) {
            posted_ = true;
            QTimer::singleShot(0, this, [this] {
                posted_ = false;
                tell();
            });
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}

void StandingAlerts::tell()
{
    QList<platform::NsRect> now = frames();
    if (now == told_)
        return;
    told_ = std::move(now);
    emit framesChanged(told_);
}

} // namespace gui
