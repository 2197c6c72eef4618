#pragma once
// A drawn fleet chart in its zoom container, with the places on it that take clicks: each runs
// its action and may open a popover, whose key is kept in the window's state (`inspect`), so
// one fleet popover at most is open in the window; dismissing it clears the key. The org, teams
// and radial layouts are drawn through it.
#include "gui/fleet/zoomable.h"
#include "gui/shell/popover.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class HubState;

class FleetChart : public QWidget {
    Q_OBJECT
public:
    struct Target {
        QRectF rect;                 // in the chart's own points
        std::function<void()> click; // none: the click only opens the popover
        QString key;                 // the popover's key; empty for none
        std::function<QWidget*(QWidget* parent)> popover;
        QString tip;
    };
    FleetChart(const QString& zoomKey, platform::Defaults& defaults, HubState& state, QWidget* parent = nullptr);

    void setChart(const QSizeF& size, Zoomable::Paint paint, QList<Target> targets);
    Zoomable* zoom() const { return zoom_; }
    const QList<Target>& targets() const { return targets_; }
    // A click at a point of the chart, as the mouse gives it.
    void clickAt(const QPointF& chartPoint);
    // The popover open now, and its key.
    Popover* popover() const { return popover_; }
    const QString& popoverKey() const { return popoverKey_; }
    // Opens or closes the popover to match the window's state.
    void syncPopover();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Target* targetAt(const QPointF& chartPoint) const;

    HubState& state_;
    Zoomable* zoom_;
    QList<Target> targets_;
    QPointer<Popover> popover_;
    QString popoverKey_;
    QWidget* anchor_;
};
