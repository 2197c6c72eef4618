/*
 * Shows the icon's state and keeps its window cut to the same outline. Changes in the overlay, the
 * agent store, the owners and the voice agent all lead to refresh, which compares the new state
 * with what is shown and updates only what differs. The marks it settles on are kept in shown_,
 * which both the mask and paintEvent read, so the two agree. While the voice agent is busy a timer
 * repaints the icon, and each paint takes the pulse from the clock.
 */
#include "gui/dock/floating_icon_view.h"
#include "gui/shell/shown.h"

#include "base/agents/agent_store.h"
#include "base/dock/dock_icon_rules.h"
#include "base/dock/dock_owners.h"
#include "base/dock/dock_rows.h"
#include "base/dock/overlay.h"
#include "base/dock/unread_list.h"
#include "gui/shell/tray_icon.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace gui {

FloatingIconView::FloatingIconView(Overlay& overlay, DockSources sources, QWidget* parent)
    : DragArea(overlay, true, parent), overlay_(overlay), sources_(std::move(sources)), pulse_(new QTimer(this))
{
    setObjectName(QStringLiteral("floatingIcon"));
    connect(this, &DragArea::tapped, &overlay_, &Overlay::toggle);
    setAttribute(Qt::WA_TranslucentBackground);
    // About 60 repaints a second. The ticks carry no progress, so a late one makes the pulse skip
    // ahead, not slow down.
    pulse_->setInterval(16);
    connect(pulse_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&overlay_, &Overlay::changed, this, [this] { refresh(); });
    if (sources_.store)
        connect(sources_.store, &AgentStore::changed, this, [this] { refresh(); });
    if (sources_.owners)
        connect(sources_.owners, &DockOwners::changed, this, [this] { refresh(); });
    // The first call gives the widget its size, tooltip and marks, since side_ starts at 0.
    refresh();
}

QString FloatingIconView::tip(bool open, const std::optional<QString>& unreadSummary)
{
    QString t = (open ? QStringLiteral("Close") : QStringLiteral("Open")) + QStringLiteral(" the dock. Drag to move");
    if (unreadSummary)
        t += QStringLiteral("\n\n") + *unreadSummary;
    return t;
}

// Missing owners, voice agent or store leave the defaults: idle, no unread runs and not working.
// The voice phase is read whatever the edition.
DockIcon::Signals FloatingIconView::marks() const
{
    DockIcon::Signals s;
    if (sources_.owners)
        if (DockVoiceAgent* v = sources_.owners->voice())
            s.phase = v->phase();
    // The marks follow the edition alone, not the user's chat switch.
    if (sources_.store && DockRows::editionHasChat(sources_.edition)) {
        s.unread = sources_.store->unreadRuns().size();
        s.working = sources_.store->anyWorking();
    }
    return s;
}

QSize FloatingIconView::sizeHint() const { return {side_, side_}; }

// Safe to call repeatedly: each setter runs only on a difference, which also ends the recursion
// through resizeEvent.
void FloatingIconView::refresh()
{
    const int side = int(std::lround(overlay_.iconSize()));
    if (side != side_) {
        // Stored before the resize, because setFixedSize can call back into refresh through
        // resizeEvent; the nested call then finds the size already settled.
        side_ = side;
        setFixedSize(side_, side_);
        updateGeometry();
    }
    // The voice agent's phase moves the glow: follow whichever agent is installed now.
    DockVoiceAgent* voice = sources_.owners ? sources_.owners->voice() : nullptr;
    if (voice != watched_) {
        // watched_ is a QPointer and turns null when its agent is destroyed, so only a living
        // agent is disconnected. Without this an agent that was replaced would go on triggering
        // refreshes.
        if (watched_)
            disconnect(watched_, nullptr, this, nullptr);
        watched_ = voice;
        if (voice)
            connect(voice, &DockVoiceAgent::changed, this, [this] { refresh(); });
    }
    const DockIcon::Signals s = marks();
    std::optional<QString> summary;
    if (s.unread > 0 && sources_.store)
        summary = UnreadList::summary(*sources_.store);
    const QString t = Shown::words(tip(overlay_.expanded(), summary));
    if (toolTip() != t)
        setToolTip(t);
    const bool busy = s.phase != DockVoiceAgent::Phase::idle;
    // Only a change of state touches the timer: starting it again while it runs would restart its
    // interval, and an idle icon needs no repaints.
    if (busy != pulse_->isActive())
        busy ? pulse_->start() : pulse_->stop();
    if (s.unread != shown_.unread || s.working != shown_.working || s.phase != shown_.phase) {
        shown_ = s;
        update();
    }
    // The window is cut to what the icon draws: without a compositor the X server shows a
    // see-through ground black, which around the tile made a black square.
    if (window() == this)
        return;
    // pos() is relative to the parent while a mask is in window coordinates, so this holds for a
    // view placed directly in its window.
    const QRegion shape = DockIcon::shape(QRectF(rect()), shown_, QRectF(rect())).translated(pos());
    if (window()->mask() != shape)
        window()->setMask(shape);
}

void FloatingIconView::resizeEvent(QResizeEvent* e)
{
    DragArea::resizeEvent(e);
    // The mask depends on the widget's rectangle and has to be computed again once that has
    // changed.
    refresh();
}

void FloatingIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Without a compositor the window is not cleared between paints: the glow of the last
    // phase would stay around the icon.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Source mode replaces the old pixels; blending a transparent colour over them would leave
    // them as they were.
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double scale
        = DockIconRules::scale(shown_.phase, DockIconRules::referenceSeconds(QDateTime::currentMSecsSinceEpoch()));
    // The widget's own rectangle is given as the bounds, so the count badge cannot reach past its
    // right edge.
    DockIcon::paint(p, QRectF(rect()), markIcon(Flavor::current()), shown_, scale, palette(), QRectF(rect()));
}

} // namespace gui
