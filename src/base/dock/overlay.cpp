/*
 * Holds the state of the dock and the floating icon and makes their two panels match it.
 * relayout() hands the state to DockLayout::place and applies the answer, while showOrHide()
 * orders the panels front or out; the operations call them after a change. While pinned, a
 * repeating timer reads the Claude window's frame, takes the anchor from it and may change that
 * window's width to make room. Window levels are settled apart from this, on activation, focus and
 * clicks. The panels arrive through attachPanels() after construction, so the code copes with null
 * ones.
 */
#include "base/dock/overlay.h"

#include "base/dock/dock_geometry.h"
#include "base/dock/dock_layout.h"
#include "base/dock/dock_settings.h"
#include "base/dock/pin_geometry.h"
#include "base/foundation/notifications.h"
#include "base/foundation/point_text.h"
#include "base/foundation/setting.h"
#include "base/foundation/wired.h"
#include "base/paste/chat_apps.h"
#include "base/shell/features.h"
#include "base/shell/shell_settings.h"
#include "platform/desktop.h"
#include "platform/monitors.h"
#include "platform/screens.h"
#include "platform/windows.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

using platform::NsPoint;
using platform::NsRect;

namespace {
// What current() returns: the live overlay constructed last, or null once that one is destroyed.
Overlay* liveOverlay = nullptr;

const Setting<bool>& expandedSetting = dock_settings::expanded;
const Setting<bool>& rowAboveSetting = dock_settings::rowAbove;
const Setting<bool>& iconSetting = dock_settings::icon;
const QString& pinKey = shell_settings::iconPinned.key;
const Setting<QString>& pinOffsetSetting = shell_settings::iconPinOffset;
const Setting<QString>& dockAnchorSetting = dock_settings::dockAnchor;
const Setting<QString>& iconAnchorSetting = shell_settings::iconAnchor;
const Setting<double>& dockAnchorScaleSetting = dock_settings::dockAnchorScale;
const Setting<double>& iconAnchorScaleSetting = shell_settings::iconAnchorScale;

// Following the Claude window while pinned.
constexpr qint64 pinEveryMs = 400;
// A window that becomes key this soon after a click on the dock did so because of the click.
constexpr qint64 dockTouchMs = 500;

// Empty when nothing is stored, so that each caller can choose its own fallback.
std::optional<NsPoint> storedPoint(const platform::Defaults& d, const Setting<QString>& s)
{
    const auto text = s.stored(d);
    if (!text)
        return std::nullopt;
    const foundation::PointValue p = foundation::pointFromText(*text);
    return NsPoint{p.x, p.y};
}

// A place read at the scale the screen has now. One stored with its scale is the same spot of
// the screen at any other (points times scale are the screen's pixels), and the layout then
// keeps it inside the screen's free area; one stored before the scale was kept is read as points.
std::optional<NsPoint> storedPlace(const platform::Defaults& d, const Setting<QString>& place,
                                   const Setting<double>& scale, double now)
{
    const std::optional<NsPoint> p = storedPoint(d, place);
    const std::optional<double> at = scale.stored(d);
    // Written as !(x > 0) so that NaN is caught along with zero and negative scales; the point
    // then comes back as stored and nothing is divided by zero.
    if (!p || !at || !(*at > 0) || !(now > 0) || *at == now)
        return p;
    // Stored as {300, 900} at scale 2 and read at scale 1.5, k is 1.333 and the place becomes
    // {400, 1200}: pixel 600, 1800 both times.
    const double k = *at / now;
    return NsPoint{p->x * k, p->y * k};
}

// Cuts the fraction off instead of rounding, so 812.9 is logged as 812.
QString whole(double v) { return QString::number(qint64(v)); }
} // namespace

Overlay::Deps Overlay::Deps::process() { return wired::make<Deps>("Overlay::Deps"); }

Overlay::Overlay(Deps deps, bool live, QObject* parent) : QObject(parent), deps_(std::move(deps)), live_(live)
{
    const platform::Defaults& d = *deps_.defaults;
    iconSize_ = dockTileSize(*deps_.desktop);
    expanded_ = expandedSetting.get(d);
    rowAbove_ = rowAboveSetting.get(d);
    iconOn_ = iconSetting.get(d);
    pinned_ = d.boolValue(pinKey);
    pinOffset_ = storedPoint(d, pinOffsetSetting).value_or(PinGeometry::defaultOffset);
    const double scale = screenScale();
    dockPlace_ = storedPlace(d, dockAnchorSetting, dockAnchorScaleSetting, scale);
    if (const auto icon = storedPlace(d, iconAnchorSetting, iconAnchorScaleSetting, scale)) {
        iconAnchor_ = *icon;
    } else {
        const auto main = deps_.desktop->screens().mainScreen();
        iconAnchor_ = DockGeometry::defaultIconAnchor(main ? std::optional<NsRect>(main->visibleFrame) : std::nullopt,
                                                      deps_.edition.value == Flavor::lumora);
    }
    // The dock starts from the icon's anchor until a layout, a drag or a pin tick gives it
    // another.
    anchor_ = iconAnchor_;
    // An overlay that is not live has read its settings, but it does not become current(), watches
    // nothing and does not start following by itself.
    if (!live_)
        return;
    liveOverlay = this;
    installObservers();
}

Overlay::~Overlay()
{
    // A later live overlay may have taken the slot, and its entry must stay.
    if (liveOverlay == this)
        liveOverlay = nullptr;
    // The timer's callback holds a bare this, so it has to be cancelled before the object is gone.
    if (pinTimer_)
        deps_.scheduler->cancel(*pinTimer_);
    if (monitor_)
        deps_.desktop->monitors().remove(*monitor_);
}

Overlay* Overlay::current() { return liveOverlay; }

double Overlay::dockTileSize(platform::Desktop& desktop)
{
    platform::Defaults& dock = desktop.domain(dock_settings::appleDockDomain);
    // A size changed in the Dock's own settings is seen.
    dock.synchronize();
    return DockGeometry::tileSize(dock.object(dock_settings::appleTileSizeKey));
}

void Overlay::installObservers()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this] { settleLevel(); });
        // A null window means that the focus has left our windows, which is not a window being
        // chosen.
        connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
            if (w)
                became(w);
        });
    }
    connect(&deps_.desktop->workspace(), &platform::Workspace::selfActiveChanged, this, [this] { settleLevel(); });
    // This callback is no Qt connection that ends with the object, so it checks a QPointer before
    // it touches the overlay.
    monitor_ = deps_.desktop->monitors().addLocal(platform::InputMask::leftMouseDown,
                                                  [self = QPointer<Overlay>(this)](const platform::InputEvent& e) {
                                                      if (self && e.window)
                                                          self->touched(e.window);
                                                      return false;
                                                  });
    // The Dock's settings store hears its file change (another process writing it) by itself.
    platform::Defaults& dock = deps_.desktop->domain(dock_settings::appleDockDomain);
    connect(&dock, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key != dock_settings::appleTileSizeKey)
            return;
        const double size = dockTileSize(*deps_.desktop);
        // Half a point or less is ignored: from 48 to 48.4 nothing happens, from 48 to 49 the icon
        // is laid out again. Its panel goes first, because relayout() reads the panel's content
        // size.
        if (std::abs(size - iconSize_) > 0.5) {
            iconSize_ = size;
            emit changed();
            if (iconPanel_)
                iconPanel_->layoutNow();
            relayout();
        }
    });
    // Goes through the scheduler so that makePanels is not handed an overlay still under
    // construction. The panels come before startPin(), whose first tick needs their sizes.
    later([this] {
        if (deps_.makePanels)
            deps_.makePanels(*this);
        if (pinned_)
            startPin();
        connect(&foundation::Notifications::center(), &foundation::Notifications::posted, this,
                [this](const QString& name) {
                    if (name != Features::changedNote)
                        return;
                    if (panel_)
                        panel_->layoutNow();
                    relayout();
                    // The second layout picks up a content size that settles only after
                    // layoutNow() has returned.
                    later([this] { relayout(); });
                });
    });
}

void Overlay::later(std::function<void()> fn)
{
    // The call is dropped if the overlay is destroyed first, which is why the functions passed in
    // may capture a bare this.
    deps_.scheduler->after(0, [self = QPointer<Overlay>(this), fn = std::move(fn)] {
        if (self)
            fn();
    });
}

void Overlay::log(const QString& line) const
{
    if (deps_.log)
        deps_.log(line);
}

// With no featureOn function given, every feature counts as on.
bool Overlay::feature(Feature f) const { return !deps_.featureOn || deps_.featureOn(f); }

void Overlay::storePoint(const QString& key, NsPoint p) { deps_.defaults->set(key, foundation::pointText(p.x, p.y)); }

void Overlay::storePlace(bool icon, NsPoint p)
{
    // The point and its scale are written together, since storedPlace() can convert only when it
    // has both. The pin offset goes through storePoint() alone and is read back without a scale.
    storePoint(icon ? iconAnchorSetting.key : dockAnchorSetting.key, p);
    (icon ? iconAnchorScaleSetting : dockAnchorScaleSetting).set(*deps_.defaults, screenScale());
}

double Overlay::screenScale() const
{
    // Places are measured from the primary screen's corner, so its scale is theirs.
    const QList<platform::ScreenInfo> screens = deps_.desktop->screens().screens();
    // With no screen, or a scale that is not above zero, the answer is 1, so callers have a
    // positive number to store and divide by.
    return screens.isEmpty() || !(screens.first().scale > 0) ? 1 : screens.first().scale;
}

void Overlay::saveIconAnchor() { storePlace(true, iconAnchor_); }

// --- State -----------------------------------------------------------------------------------

void Overlay::setExpanded(bool on)
{
    // Changes the flag, the setting and the listeners' view, but moves and shows no panel;
    // toggle() adds that part.
    expanded_ = on;
    expandedSetting.set(*deps_.defaults, on);
    emit changed();
}

void Overlay::setRowAbove(bool on)
{
    rowAbove_ = on;
    rowAboveSetting.set(*deps_.defaults, on);
    emit changed();
}

void Overlay::setGridHeight(double h)
{
    // An unchanged height stays silent. A view that reports its height again in answer to
    // changed() would otherwise keep the signal going round.
    if (h == gridHeight_)
        return;
    gridHeight_ = h;
    emit changed();
}

void Overlay::setVisible(bool on)
{
    // Held in memory only; this one is not written to the settings.
    visible_ = on;
    emit changed();
    showOrHide();
}

void Overlay::setIconOn(bool on)
{
    iconOn_ = on;
    iconSetting.set(*deps_.defaults, on);
    emit changed();
    showOrHide();
    relayout();
}

void Overlay::setPinned(bool on)
{
    pinned_ = on;
    deps_.defaults->set(pinKey, on);
    emit changed();
    // The steps below may find that the desktop gives no place for Claude's window. The first
    // changed() was sent before that was known, so the flag is compared afterwards.
    const bool unplaced = toldNoPlace_;
    if (on) {
        // Must come before startPin(), whose first tick moves the anchor: the height to adopt is
        // the one the dock has now.
        adoptCurrentHeight();
        startPin();
    } else {
        stopPin();
    }
    // Views say why the pinned dock stays where it is.
    if (toldNoPlace_ != unplaced)
        emit changed();
}

void Overlay::setDockOpen(bool open)
{
    // Shows the overlay even when the dock already counts as expanded. toggle() then runs only on
    // a difference, so asking twice for the same state does not flip it.
    if (open)
        setVisible(true);
    if (open != expanded_)
        toggle();
}

bool Overlay::isActive() const
{
    // A value set here stands in for the desktop's answer.
    if (activeForCheck_)
        return *activeForCheck_;
    // Active: the desktop has this process in front (the owner of the active window).
    platform::Workspace& workspace = deps_.desktop->workspace();
    const auto front = workspace.frontmost();
    const auto self = workspace.self();
    // If either process is unknown, we count as not active.
    return front && self && front->pid == self->pid;
}

void Overlay::attachPanels(std::unique_ptr<OverlayPanel> dock, std::unique_ptr<OverlayPanel> icon)
{
    // The overlay owns the panels from here on. Either may be null, and one without a window is
    // passed over below.
    panel_ = std::move(dock);
    iconPanel_ = std::move(icon);
    platform::OwnWindows& own = deps_.desktop->ownWindows();
    for (OverlayPanel* p : {panel_.get(), iconPanel_.get()})
        if (p && p->window()) {
            own.setNonActivating(p->window(), false);
            own.setAllSpaces(p->window(), true);
            own.setLevel(p->window(), platform::WindowLevel::floating);
        }
    // Placed first and shown second, so that a panel does not appear at its old spot and then
    // jump.
    relayout();
    showOrHide();
}

// --- Operations ------------------------------------------------------------------------------

void Overlay::toggle()
{
    // Closing the dock while we are in front gives the keyboard back to the app noted by
    // dockClicked(), or else to the last other app. This comes before setExpanded(), because the
    // test needs the state before the flip. An app that has ended is not activated.
    if (dockOpen() && isActive()) {
        const std::optional<platform::RunningApp> back = focusBefore_ ? focusBefore_ : lastOtherApp();
        if (back && !deps_.desktop->workspace().terminated(*back)) {
            deps_.desktop->workspace().activate(*back);
            focusBefore_.reset();
        }
    }
    setExpanded(!expanded_);
    // Being expanded alone puts nothing on the screen, since showOrHide() asks for visible_ too.
    if (expanded_ && !visible_)
        setVisible(true);
    if (panel_)
        panel_->layoutNow();
    // The followed anchor can depend on expanded_, so it is worked out now and not up to 400 ms
    // later.
    if (pinned_)
        pinTick();
    relayout();
    showOrHide();
    later([this] { relayout(); });
}

void Overlay::showOrHide()
{
    platform::OwnWindows& own = deps_.desktop->ownWindows();
    auto order = [&own](OverlayPanel* p, bool show) {
        if (!p || !p->window())
            return;
        if (show)
            own.orderFrontRegardless(p->window());
        else
            own.orderOut(p->window());
    };
    // Both panels need visible_ and no alert over their frame; beyond that the icon depends on its
    // setting and the dock on being expanded. A panel put away is still tested by its frame, which
    // is how it finds its way back.
    order(iconPanel_.get(), visible_ && iconOn_ && !givesWay(iconPanel_.get()));
    order(panel_.get(), visible_ && expanded_ && !givesWay(panel_.get()));
}

QSizeF Overlay::dockContent() const { return panel_ ? panel_->contentSize() : QSizeF(0, 0); }

void Overlay::relayout()
{
    platform::Screens& screens = deps_.desktop->screens();
    DockLayout::In in;
    in.iconAnchor = iconAnchor_;
    in.iconSize = iconSize_;
    if (iconPanel_)
        in.iconContent = iconPanel_->contentSize();
    if (panel_)
        in.dockContent = panel_->contentSize();
    in.pinned = pinned_;
    in.expanded = expanded_;
    in.dragging = dragStart_.has_value();
    in.anchor = anchor_;
    in.dockPlace = dockPlace_;
    in.screens = screens.screens();
    in.mainScreen = screens.mainScreen();
    const DockLayout::Out out = DockLayout::place(in);

    // The layout's answer replaces the anchor asked for, while the settings are written only when
    // the layout says so.
    iconAnchor_ = out.iconAnchor;
    if (out.storeIconAnchor)
        storePlace(true, iconAnchor_);
    // An equal frame is not set again, so repeated layouts cause no needless window moves.
    if (out.icon && iconPanel_ && iconPanel_->frame() != *out.icon)
        iconPanel_->setFrame(*out.icon);

    anchor_ = out.anchor;
    dockPlace_ = out.dockPlace;
    if (out.storeDockPlace && dockPlace_)
        storePlace(false, *dockPlace_);
    if (out.dock && panel_ && panel_->frame() != *out.dock)
        panel_->setFrame(*out.dock);
    // A panel that moved onto an alert that is up, or off it, is put away or back.
    if (!alerts_.isEmpty())
        showOrHide();
}

void Overlay::moveTo(NsPoint p)
{
    anchor_ = p;
    // The loose dock's place is left alone while pinned, so the layout still has it after
    // unpinning.
    if (!pinned_)
        dockPlace_ = p;
    if (pinned_ && claudeFrame_) {
        const QSizeF s = dockContent();
        // Only the height of the pin offset is taken over. Without it, the next pin tick would
        // pull the dock back to where it was before the drag. When no Claude frame is known, the
        // plain point goes to the layout.
        const auto d = PinGeometry::dragged(p, *claudeFrame_, s.width(), s.height(), pinOffset_,
                                            feature(Feature::makeRoom) && expanded_);
        anchor_ = d.anchor;
        pinOffset_.y = d.offsetY;
    }
    relayout();
}

void Overlay::saveAnchor()
{
    // A pinned dock keeps its offset to the Claude window, a loose one its place on the screen.
    if (pinned_)
        storePoint(pinOffsetSetting.key, pinOffset_);
    else if (dockPlace_)
        storePlace(false, *dockPlace_);
}

void Overlay::unpinByDrag(NsPoint mouse)
{
    // Taken from the panel before setPinned(), whose layout uses it and may correct it. The drag
    // then begins anew from this mouse position and the resulting place, so later moves add only
    // the distance from here.
    if (panel_)
        dockPlace_ = DockGeometry::topRight(panel_->frame());
    setPinned(false);
    dragStart_ = DragStart{mouse, dockPlace_.value_or(anchor_), false};
    log(QStringLiteral("dock unpinned by a drag"));
}

std::optional<NsRect> Overlay::shownFrame() const
{
    // Empty when neither panel is visible; with both, one rectangle around the two, including the
    // gap between them.
    std::optional<NsRect> out;
    for (const OverlayPanel* p : {panel_.get(), iconPanel_.get()})
        if (p && p->isVisible())
            out = out ? out->united(p->frame()) : p->frame();
    return out;
}

NsRect Overlay::screenAt(NsPoint p) const
{
    platform::Screens& screens = deps_.desktop->screens();
    return DockGeometry::screenAt(p, screens.screens(), screens.mainScreen());
}

// --- Giving way to alerts ----------------------------------------------------------------------

void Overlay::giveWayTo(const QList<NsRect>& alerts)
{
    if (alerts == alerts_)
        return;
    // Asked before and after the list is replaced, so that only a change for the dock is logged;
    // the icon gives way without a line.
    const bool before = panel_ && givesWay(panel_.get());
    alerts_ = alerts;
    const bool now = panel_ && givesWay(panel_.get());
    if (before != now)
        log(now ? QStringLiteral("dock: out of the way of an alert") : QStringLiteral("dock: back, no alert under it"));
    showOrHide();
}

bool Overlay::givesWay(const OverlayPanel* p) const
{
    if (!p)
        return false;
    const NsRect f = p->frame();
    return std::any_of(alerts_.begin(), alerts_.end(), [&f](const NsRect& a) { return a.intersects(f); });
}

// --- Pinned beside the Claude window ---------------------------------------------------------

std::optional<platform::RunningApp> Overlay::claudeApp() const
{
    return ChatApps::running(deps_.desktop->workspace(), ChatApps::claudeApps(deps_.defaults));
}

std::optional<platform::RunningApp> Overlay::lastOtherApp() const
{
    return deps_.lastOtherApp ? deps_.lastOtherApp() : std::nullopt;
}

std::optional<platform::AxElement> Overlay::mainWindow(qint64 pid) const
{
    platform::Accessibility& ax = deps_.desktop->accessibility();
    const platform::AxElement app = ax.application(pid);
    // The main window is preferred and the focused one is the fallback; a null element counts as
    // no answer.
    for (const char* name : {"AXMainWindow", "AXFocusedWindow"}) {
        const platform::AxResult r = ax.attribute(app, QLatin1String(name));
        if (const auto* w = r.get<platform::AxElement>(); w && !w->isNull())
            return *w;
    }
    return std::nullopt;
}

std::optional<NsRect> Overlay::frontWindowFrame(qint64 pid) const
{
    // A window whose place the desktop keeps to itself (a Wayland client's) is not followed:
    // the dock stays beside its icon.
    if (!deps_.desktop->accessibility().placesOnScreen(pid)) {
        // The flag keeps this to one log line although pinTick() asks again every 400 ms, and
        // setPinned() watches it to tell the views.
        if (!toldNoPlace_) {
            toldNoPlace_ = true;
            log(QStringLiteral("dock: this desktop gives no place on the screen for Claude's window; the dock stays "
                               "beside its icon"));
        }
        return std::nullopt;
    }
    const auto w = mainWindow(pid);
    if (!w)
        return std::nullopt;
    platform::Accessibility& ax = deps_.desktop->accessibility();
    const platform::AxResult minimized = ax.attribute(*w, QStringLiteral("AXMinimized"));
    // A minimized window is not followed. If the attribute can't be read, the window counts as not
    // minimized.
    if (const bool* m = minimized.get<bool>(); m && *m)
        return std::nullopt;
    const platform::AxResult pos = ax.attribute(*w, QStringLiteral("AXPosition"));
    const platform::AxResult size = ax.attribute(*w, QStringLiteral("AXSize"));
    const auto* p = pos.get<platform::AxPoint>();
    const auto* s = size.get<platform::AxSize>();
    if (!p || !s || !(s->width > 0))
        return std::nullopt;
    const QList<platform::ScreenInfo> screens = deps_.desktop->screens().screens();
    const double h = screens.isEmpty() ? 0 : screens.first().frame.height;
    // Accessibility measures down from the top of the primary screen, this rectangle up from its
    // bottom. On a screen 1000 high, a window 600 high at 100 from the top gets y = 1000 - 100 -
    // 600 = 300.
    return NsRect{p->x, h - p->y - s->height, s->width, s->height};
}

bool Overlay::setWindowWidth(qint64 pid, double width) const
{
    const auto w = mainWindow(pid);
    if (!w)
        return false;
    platform::Accessibility& ax = deps_.desktop->accessibility();
    const platform::AxResult size = ax.attribute(*w, QStringLiteral("AXSize"));
    const auto* s = size.get<platform::AxSize>();
    if (!s)
        return false;
    // The size is one attribute, so the present height is sent along with the new width, which is
    // rounded to a whole point. False means that the window was not resized, and callers then
    // record or log nothing.
    return ax.setAttribute(*w, QStringLiteral("AXSize"), platform::AxSize{std::round(width), s->height})
           == platform::AxError::success;
}

void Overlay::adoptCurrentHeight()
{
    const auto claude = claudeApp();
    const auto w = claude ? frontWindowFrame(claude->pid) : std::nullopt;
    // With no Claude window to measure against, the earlier offset stays.
    if (!w)
        return;
    const double h = panel_ ? panel_->contentSize().height() : 0;
    pinOffset_.y = PinGeometry::adoptedOffsetY(anchor_.y, *w, h);
    storePoint(pinOffsetSetting.key, pinOffset_);
}

void Overlay::startPin()
{
    // Stopping first leaves a single timer however often this is called. It also clears
    // claudeFrame_, so the tick below can't take the window for one already followed.
    stopPin();
    pinTimer_ = deps_.scheduler->every(pinEveryMs, [this] { pinTick(); });
    pinTick();
    log(QStringLiteral("dock pinned to Claude"));
}

void Overlay::stopPin()
{
    if (pinTimer_) {
        deps_.scheduler->cancel(*pinTimer_);
        pinTimer_.reset();
    }
    // startPin() passes through here too, so room made earlier is returned before its first tick
    // decides afresh.
    giveRoomBack();
    claudeFrame_.reset();
    showOrHide();
    relayout();
}

void Overlay::pinTick()
{
    // The timer runs on while the feature is off, so following resumes by itself once it is on
    // again.
    if (!feature(Feature::pin))
        return;
    const auto claude = claudeApp();
    const auto w = claude ? frontWindowFrame(claude->pid) : std::nullopt;
    // A window that is gone, minimized or without a known place leaves the dock at its last
    // anchor.
    if (!w)
        return;
    // Read at each tick, so switching the feature off while room is held gives the width back at
    // the next one.
    const bool room = feature(Feature::makeRoom);
    if (room)
        makeRoom(*w, claude->pid);
    else
        giveRoomBack();
    const QSizeF s = dockContent();
    // Uses the frame read before makeRoom(); a width changed there is seen by the next tick, which
    // moves the dock if its anchor differs.
    const NsPoint a = PinGeometry::follow(*w, s.width(), s.height(), pinOffset_, room && expanded_);
    // Nothing has moved, so the layout is spared. An empty claudeFrame_ equals no frame, and the
    // first tick after a start goes on from here.
    if (claudeFrame_ == w && a == anchor_)
        return;
    claudeFrame_ = w;
    anchor_ = a;
    relayout();
}

void Overlay::makeRoom(const NsRect& w, qint64 pid)
{
    // While room is held the width is not worked out again, or each tick could start from a window
    // already resized.
    if (madeRoom_) {
        // A window the user has resized or moved since is theirs again; nothing is restored.
        if (!PinGeometry::claimHolds(w, madeRoom_->set))
            madeRoom_.reset();
        // Also taken right after the claim was dropped; whether the window needs room now is a
        // question for the next tick.
        return;
    }
    // A folded dock asks for no new room, though room made while it was open stays held.
    if (!expanded_)
        return;
    platform::Screens& screens = deps_.desktop->screens();
    const NsRect v = PinGeometry::windowScreen(w, screens.screens(), screens.mainScreen());
    const auto width = PinGeometry::roomWidth(w, v, dockContent().width());
    // If no width is offered or the window refuses it, madeRoom_ stays empty: nothing has to be
    // undone, and the next tick tries again.
    if (!width || !setWindowWidth(pid, *width))
        return;
    // For a window taken from 1400 to 1200, width holds 1400, to be restored later, and set holds
    // the frame 1200 wide, to tell whether the user has changed it since.
    madeRoom_ = MadeRoom{w.width, {w.x, w.y, *width, w.height}};
    log(QStringLiteral("make room: Claude %1 \u2192 %2 pt").arg(whole(w.width), whole(*width)));
}

void Overlay::giveRoomBack()
{
    if (!madeRoom_)
        return;
    // Copied and cleared before the checks, so the claim ends here even when the window is gone or
    // no longer has the width we set.
    const MadeRoom made = *madeRoom_;
    madeRoom_.reset();
    const auto claude = claudeApp();
    const auto w = claude ? frontWindowFrame(claude->pid) : std::nullopt;
    if (!w || !PinGeometry::widthStillSet(*w, made.set))
        return;
    if (setWindowWidth(claude->pid, made.width))
        log(QStringLiteral("make room: Claude back to %1 pt").arg(whole(made.width)));
}

// --- Window levels ---------------------------------------------------------------------------

bool Overlay::isPanelWindow(const QWindow* w)
{
    // Expects a window that is not null; the callers check before they ask.
    switch (w->type()) {
    case Qt::Tool:
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Drawer:
    case Qt::Sheet:
        return true;
    default:
        return false;
    }
}

bool Overlay::isTitled(const QWindow* w)
{
    // A frameless window does not count, so its level is left alone and focus on it is not taken
    // as a choice.
    return (w->type() == Qt::Window || w->type() == Qt::Dialog) && !w->flags().testFlag(Qt::FramelessWindowHint);
}

bool Overlay::isOurPanel(const QWindow* w) const
{
    return w && ((panel_ && panel_->window() == w) || (iconPanel_ && iconPanel_->window() == w));
}

QList<QWindow*> Overlay::ordinaryWindows(bool visibleOnly)
{
    QList<QWindow*> out;
    // Without a GUI application there are no windows to list, so the answer is empty.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return out;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (!isPanelWindow(w) && isTitled(w) && (!visibleOnly || w->isVisible()))
            out << w;
    return out;
}

bool Overlay::isRaised(const QWindow* w) const
{
    return std::any_of(raised_.begin(), raised_.end(), [w](const QPointer<QWindow>& r) { return r.data() == w; });
}

void Overlay::settleLevel()
{
    const bool active = isActive();
    platform::OwnWindows& own = deps_.desktop->ownWindows();
    // A destroyed window leaves a null pointer behind, which is dropped before the list is used.
    raised_.removeIf([](const QPointer<QWindow>& p) { return p.isNull(); });
    for (QWindow* w : ordinaryWindows()) {
        const bool lifted = raised_.contains(w);
        if (active) {
            // The panels float, so an ordinary window can come in front of them only at the same
            // level. A window that already has another level is neither raised nor recorded, and
            // so is not lowered later.
            if (w->isVisible() && own.level(w) == platform::WindowLevel::normal) {
                own.setLevel(w, platform::WindowLevel::floating);
                if (!lifted)
                    raised_ << w;
            }
        } else if (lifted) {
            // Only windows raised here go back to normal, so that they don't stay above other apps
            // once we are no longer in front.
            own.setLevel(w, platform::WindowLevel::normal);
            raised_.removeAll(w);
        }
    }
    for (OverlayPanel* p : {panel_.get(), iconPanel_.get()})
        if (p && p->window() && own.level(p->window()) != platform::WindowLevel::floating)
            own.setLevel(p->window(), platform::WindowLevel::floating);
    // At a shared level the order still has to be chosen, and the window touched last wins.
    if (active && touchedLast_ && touchedLast_->isVisible())
        own.orderFrontRegardless(touchedLast_);
}

void Overlay::became(QWindow* w)
{
    if (!w || isPanelWindow(w) || !isTitled(w) || !w->isVisible())
        return;
    // With a click on the dock at 1000 ms, a window that was open then and becomes key at 1300 is
    // not taken as chosen. At 1500 it is, and so is a window that was not open at the click.
    if (dockTouch_ && deps_.clock->nowMs() - dockTouch_->atMs < dockTouchMs && dockTouch_->open.contains(w)) {
        settleLevel();
        return;
    }
    touchedLast_ = w;
    settleLevel();
}

void Overlay::touched(QWindow* w)
{
    if (!w)
        return;
    const bool ours = isOurPanel(w);
    // Our own panels pass here although their window type alone would rule them out.
    if (!ours && (isPanelWindow(w) || !isTitled(w) || !w->isVisible()))
        return;
    if (ours) {
        // Notes which windows were open at the click, so that became() can tell those the system
        // brings forward from one the click opens.
        DockTouch t{deps_.clock->nowMs(), {}};
        for (QWindow* o : ordinaryWindows(true))
            t.open << o;
        dockTouch_ = t;
    }
    touchedLast_ = w;
    settleLevel();
    platform::OwnWindows& own = deps_.desktop->ownWindows();
    // settleLevel() orders a window front only while we are active; this covers the click that
    // comes when we are not.
    own.orderFrontRegardless(w);
    // Repeated once the click has been handled, in case that put another window in front; dropped
    // if a different window has been touched since.
    later([this, window = QPointer<QWindow>(w)] {
        // Not a window the click closed or folded meanwhile: ordering it front would show it.
        if (window && touchedLast_ == window && window->isVisible())
            deps_.desktop->ownWindows().orderFrontRegardless(window);
    });
}

void Overlay::dockClicked()
{
    // While we are active the app noted earlier stands, so a second click on the dock does not
    // lose it.
    if (isActive())
        return;
    // The app in front is remembered so closing the dock gives the keyboard back to it. The
    // click itself does not take the focus: the panels are tool windows that refuse it, so
    // the app the user types in keeps the keyboard (see docs/platform.md).
    const auto front = deps_.desktop->workspace().frontmost();
    const auto self = deps_.desktop->workspace().self();
    // Our own process is not noted. When this stays empty, toggle() falls back to the last other
    // app.
    focusBefore_ = front && !(self && front->pid == self->pid) ? front : std::nullopt;
}
