/*
 * Ties places on a painted chart to actions, tips and a single popover. setChart() swaps in a new
 * picture and its targets; a click finds its target, runs the action and stores the popover's key
 * in the shared state. syncPopover() then makes the popover match that key, and runs after every
 * redraw too, so a popover closes when its target is gone.
 */
#include "gui/fleet/fleet_chart.h"

#include "gui/shell/look.h"

#include "base/agent_window/hub_state.h"
#include "gui/shell/popover.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>

FleetChart::FleetChart(const QString& zoomKey, platform::Defaults& defaults, HubState& state, QWidget* parent)
    : QWidget(parent), state_(state)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    zoom_ = new Zoomable(zoomKey, defaults, this);
    // The boxes' smallest words, their subtitles, stay readable when the chart is fitted.
    zoom_->setSmallestText(Look::font(font(), Look::Text::caption2).pointSizeF());
    v->addWidget(zoom_);
    anchor_ = new QWidget(zoom_->viewport());
    anchor_->setAttribute(Qt::WA_TransparentForMouseEvents);
    anchor_->hide();
    zoom_->viewport()->installEventFilter(this);
    zoom_->widget()->installEventFilter(this);
}

void FleetChart::setChart(const QSizeF& size, Zoomable::Paint paint, QList<Target> targets)
{
    targets_ = std::move(targets);
    zoom_->setChart(size, std::move(paint), [this](const QPointF& at) { clickAt(at); });
    syncPopover();
}

const FleetChart::Target* FleetChart::targetAt(const QPointF& at) const
{
    // The last drawn is on top.
    for (qsizetype i = targets_.size() - 1; i >= 0; --i)
        if (targets_[i].rect.contains(at))
            return &targets_[i];
    return nullptr;
}

void FleetChart::clickAt(const QPointF& at)
{
    const Target* t = targetAt(at);
    if (!t)
        return;
    // Taken before the action runs, since t points into targets_ and a setChart() from within the
    // click would leave it dangling.
    const QString key = t->key;
    const bool pops = !key.isEmpty() && t->popover;
    if (t->click)
        t->click(); // may redraw the chart and replace the targets
    if (pops)
        state_.setInspect(key);
    syncPopover();
}

void FleetChart::syncPopover()
{
    const std::optional<QString>& key = state_.inspect();
    const Target* target = nullptr;
    // The last match is kept, the same order of precedence as in targetAt().
    if (key)
        for (const Target& t : targets_)
            if (t.key == *key && t.popover)
                target = &t;
    if (popover_ && (!target || popoverKey_ != *key)) {
        popover_->dismiss();
        popover_->deleteLater();
        popover_ = nullptr;
        popoverKey_.clear();
    }
    // While the chart is hidden the key stays set, so a later call can still open the popover.
    if (!target || popover_ || !isVisible())
        return;
    // Both corners go through the zoom, so the anchor has the size the box has on screen.
    const QPointF a = zoom_->toView(target->rect.topLeft()), b = zoom_->toView(target->rect.bottomRight());
    anchor_->setGeometry(QRectF(a, b).toAlignedRect());
    auto* p = new Popover(this);
    p->setContent(target->popover(p));
    popover_ = p;
    popoverKey_ = *key;
    connect(p, &Popover::closed, this, [this, p] {
        // A popover that is no longer the current one must not clear the key its successor uses.
        if (popover_ != p)
            return;
        popover_ = nullptr;
        popoverKey_.clear();
        p->deleteLater();
        state_.setInspect(std::nullopt);
    });
    p->showUnder(anchor_);
}

bool FleetChart::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The event's position belongs to whichever of the two watched widgets got it; both are
        // brought to viewport coordinates before toChart().
        const QPoint inViewport
            = watched == zoom_->viewport() ? help->pos() : zoom_->widget()->mapTo(zoom_->viewport(), help->pos());
        const Target* t = targetAt(zoom_->toChart(inViewport));
        if (t && !t->tip.isEmpty())
            QToolTip::showText(help->globalPos(), t->tip, zoom_->viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
