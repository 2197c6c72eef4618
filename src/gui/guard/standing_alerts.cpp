#include "gui/guard/standing_alerts.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace gui {

StandingAlerts& StandingAlerts::shared()
{
    // Never deleted: boxes may still be going while the application object is torn down.
    static auto* one = new StandingAlerts;
    return *one;
}

void StandingAlerts::watch(QWidget* box)
{
    if (!box || boxes_.contains(box))
        return;
    boxes_ << box;
    box->installEventFilter(this);
    connect(box, &QObject::destroyed, this, [this] {
        boxes_.removeIf([](const QPointer<QWidget>& b) { return b.isNull(); });
        tell();
    });
    tell();
}

QList<platform::NsRect> StandingAlerts::frames() const
{
    QList<platform::NsRect> out;
    for (const QPointer<QWidget>& box : boxes_)
        if (box && box->isVisible())
            // The widget's frame is laid out before its window's follows.
            out << platform::nsFromQt(QRectF(box->frameGeometry()), platform::primaryGeometry());
    return out;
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
