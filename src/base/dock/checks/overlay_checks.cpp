/*
 * Two self-checks that drive a real Overlay through a fixed script and print a line per result.
 * floatCheck() covers where the icon and the dock stand, when they show and who owns the menu bar;
 * orderCheck() covers which window is in front of which. Each step starts from the state the one
 * before it left, so steps cannot be reordered freely. The waits give the window system time to
 * act before its state is read. Both return 0 when nothing failed and 1 otherwise.
 */
#include "base/dock/checks/overlay_checks.h"

#include "base/dock/checks/check_lines.h"
#include "base/dock/dock_geometry.h"
#include "base/dock/dock_settings.h"
#include "base/dock/overlay.h"
#include "base/foundation/point_text.h"
#include "base/shell/shell_settings.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/windows.h"

#include <cmath>

using platform::NsPoint;
using platform::NsRect;

namespace OverlayChecks {

namespace {
// The stored settings floatCheck() puts back. A step that writes another key has to add it here,
// or the changed value outlives the check.
const QStringList snapshotKeys{shell_settings::iconAnchor.key, shell_settings::iconAnchorScale.key,
                               dock_settings::dockAnchor.key,  dock_settings::dockAnchorScale.key,
                               dock_settings::expanded.key,    dock_settings::icon.key,
                               shell_settings::iconPinned.key, shell_settings::iconPinOffset.key};

// Puts the settings back when it goes, whichever way the check ends.
class SettingsSnapshot {
public:
    explicit SettingsSnapshot(platform::Defaults& d) : defaults_(d)
    {
        // values_ runs parallel to snapshotKeys, with an empty optional for a key that had no
        // value.
        for (const QString& key : snapshotKeys)
            values_.append(d.object(key));
    }
    ~SettingsSnapshot()
    {
        for (qsizetype i = 0; i < snapshotKeys.size(); ++i) {
            // A key that was unset is removed again rather than written, so that its default
            // applies as before.
            if (values_[i])
                defaults_.set(snapshotKeys[i], *values_[i]);
            else
                defaults_.remove(snapshotKeys[i]);
        }
    }

private:
    platform::Defaults& defaults_;
    QList<std::optional<QVariant>> values_;
};

bool samePid(const std::optional<platform::RunningApp>& a, const std::optional<platform::RunningApp>& b)
{
    // Two absent apps count as the same, so a caller that needs a real app has to test for one
    // itself.
    if (!a || !b)
        return !a && !b;
    return a->pid == b->pid;
}

QString nameOf(const std::optional<platform::RunningApp>& app, const QString& none)
{
    // `none` stands in for a missing app, a missing name and an empty name alike.
    return app && app->localizedName && !app->localizedName->isEmpty() ? *app->localizedName : none;
}

std::optional<NsPoint> storedPoint(const platform::Defaults& d, const QString& key)
{
    const auto v = d.object(key);
    // Places are stored as text; a value of another type counts as no stored place.
    if (!v || v->typeId() != QMetaType::QString)
        return std::nullopt;
    const foundation::PointValue p = foundation::pointFromText(v->toString());
    return NsPoint{p.x, p.y};
}

QString pointText(NsPoint p) { return foundation::pointText(p.x, p.y); }

// Whether `a` is nearer the front than `b` in the window system's on-screen list.
bool above(platform::Desktop& desktop, const QWindow* a, const QWindow* b)
{
    if (!a || !b)
        return false;
    platform::OwnWindows& own = desktop.ownWindows();
    const quint64 na = own.windowNumber(a), nb = own.windowNumber(b);
    const QList<platform::WindowInfo> list = desktop.windowList().onScreenWindows(false);
    qsizetype ia = -1, ib = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].number == na && ia < 0)
            ia = i;
        if (list[i].number == nb && ib < 0)
            ib = i;
    }
    // The list runs from front to back, so the smaller index is nearer the front. A window missing
    // from the list gives false whichever way round the two are asked about, so false alone does
    // not mean that `b` is in front.
    return ia >= 0 && ib >= 0 && ia < ib;
}

// Whether `w` is in front of every other window of ours that the window system shows at its
// level.
bool frontOfItsLayer(platform::Desktop& desktop, const QWindow* w)
{
    platform::OwnWindows& own = desktop.ownWindows();
    const int layer = own.shownLevel(w);
    const QList<platform::WindowInfo> list = desktop.windowList().onScreenWindows(false);
    const quint64 number = own.windowNumber(w);
    // Walks from the front until it meets `w`. One of our other windows at the same shown level
    // met earlier settles it as false; windows of other apps and of other levels are passed over.
    for (const platform::WindowInfo& shown : list) {
        if (shown.number == number)
            return true;
        for (QWindow* other : Overlay::ordinaryWindows(true))
            if (other != w && own.windowNumber(other) == shown.number && own.shownLevel(other) == layer)
                return false;
    }
    // `w` is not on screen at all, which does not count as being in front.
    return false;
}

qsizetype positionOf(const QList<platform::WindowInfo>& list, quint64 number)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].number == number)
            return i;
    return -1;
}
} // namespace

int floatCheck(Overlay& o, const Io& io)
{
    platform::Defaults& d = o.defaults();
    // Restores the stored settings on the early return too. It does not touch what the Overlay
    // holds in memory, which the end of the check sets back by hand.
    SettingsSnapshot snapshot(d);
    OverlayPanel* dock = o.panel();
    OverlayPanel* icon = o.iconPanel();
    if (!dock || !icon) {
        io.print(QStringLiteral("FAIL no panels"));
        return 1;
    }
    int failures = 0;
    auto check = [&](const QString& name, bool pass, const QString& detail = {}) {
        if (!pass)
            ++failures;
        io.print(CheckLines::floatLine(name, pass, detail));
    };
    auto iconRect = [&] { return CheckLines::rect(icon->frame()); };
    auto dockRect = [&] { return CheckLines::rect(dock->frame()); };
    platform::Workspace& workspace = o.desktop().workspace();
    // Taken before the icon moves, so the later targets all refer to the screen it started on.
    const NsRect screen = o.screenAt(o.iconAnchor());

    const NsPoint iconAnchorBefore = o.iconAnchor();
    const bool wasPinned = o.pinned();
    // The script starts unpinned, closed and without a dock place, so that the next toggle() is a
    // first open. The place is cleared both in the overlay and in the defaults.
    if (wasPinned)
        o.setPinned(false);
    if (o.expanded())
        o.toggle();
    o.setDockPlace(std::nullopt);
    d.remove(dock_settings::dockAnchor.key);

    check(QStringLiteral("closed: icon shown, dock hidden"), icon->isVisible() && !dock->isVisible(),
          QStringLiteral("icon ") + iconRect());

    o.toggle();
    // The dock's right edge belongs besideGap to the left of the artwork, which starts
    // artworkInset inside the icon's frame. With the icon at 500, an inset of 6 and a gap of 8 it
    // would be 498; the comparison allows less than one point either way.
    const double expectedRight
        = icon->frame().minX() + DockGeometry::artworkInset(icon->frame().width) - DockGeometry::besideGap;
    check(QStringLiteral("first open: beside the icon"),
          dock->isVisible() && std::abs(dock->frame().maxX() - expectedRight) < 1,
          QStringLiteral("icon ") + iconRect() + QStringLiteral(", dock ") + dockRect());
    check(QStringLiteral("its place is kept from then on"), storedPoint(d, dock_settings::dockAnchor.key).has_value());

    const NsRect dockBefore = dock->frame();
    // Setting the anchor, laying out and saving stand in for a drag of the icon; the dock's frame
    // must come through exactly equal.
    o.setIconAnchor({screen.minX() + 200, screen.midY()});
    o.relayout();
    o.saveIconAnchor();
    check(QStringLiteral("dragging the icon leaves the dock where it is"), dock->frame() == dockBefore,
          QStringLiteral("icon ") + iconRect() + QStringLiteral(", dock ") + dockRect());

    const NsRect iconBefore = icon->frame();
    const NsPoint target{screen.midX() + 150, screen.maxY() - 40};
    // moveTo() runs while a drag start is set, as in a drag by mouse, and the start is cleared
    // before the place is saved.
    o.setDragStart(Overlay::DragStart{o.desktop().screens().mouseLocation(), o.anchor(), false});
    o.moveTo(target);
    o.setDragStart(std::nullopt);
    o.saveAnchor();
    // Kept for two checks: the one on saving, and the one after the dock has been closed and
    // reopened.
    const std::optional<NsPoint> saved = storedPoint(d, dock_settings::dockAnchor.key);
    check(QStringLiteral("dragging the dock leaves the icon where it is"),
          icon->frame() == iconBefore && std::abs(dock->frame().maxX() - target.x) < 1,
          QStringLiteral("dock ") + dockRect());
    // Compared exactly, so the check also needs the stored text to give back the same coordinates
    // without rounding.
    const NsPoint corner = DockGeometry::topRight(dock->frame());
    check(QStringLiteral("the dock's place is saved"), saved && *saved == corner,
          saved ? pointText(*saved) : QStringLiteral("nil"));

    // Closes the dock and opens it again; the icon now stands near the left edge, so opening
    // beside it would show as a different corner.
    o.toggle();
    o.toggle();
    check(QStringLiteral("the icon opens it at its own place, not beside the icon"),
          dock->isVisible() && saved && *saved == DockGeometry::topRight(dock->frame()),
          QStringLiteral("dock ") + dockRect());

    // Aims 400 points past the right and top edges. saveAnchor() is not called here, so the check
    // passes only if moving or laying out stores the corrected place itself.
    o.moveTo({screen.maxX() + 400, screen.maxY() + 400});
    o.relayout();
    const NsPoint savedOff = storedPoint(d, dock_settings::dockAnchor.key).value_or(NsPoint{});
    check(QStringLiteral("an off-screen dock place is brought in and saved"),
          dock->frame().maxX() <= screen.maxX() && dock->frame().maxY() <= screen.maxY()
              && savedOff == DockGeometry::topRight(dock->frame()),
          QStringLiteral("saved ") + pointText(savedOff) + QStringLiteral(", dock ") + dockRect());

    const std::optional<platform::RunningApp> frontBefore = workspace.frontmost();
    if (o.isActive()) {
        // Another app in front first, as when the user comes from it.
        if (const auto other = o.lastOtherApp()) {
            workspace.activate(*other);
            io.wait(600);
        }
    }
    // Read after the switch to another app: this is the owner that the two menu bar checks below
    // compare against.
    const std::optional<platform::RunningApp> earlierOwner = workspace.menuBarOwner();
    const std::optional<platform::RunningApp> self = workspace.self();

    o.dockClicked();
    io.wait(800);
    const std::optional<platform::RunningApp> ownerAfterClick = workspace.menuBarOwner();
    // Printed directly instead of through check(), because the other outcome is only a note and
    // must not count as a failure.
    if (samePid(ownerAfterClick, self))
        io.print(
            CheckLines::floatLine(QStringLiteral("a click on the dock: Mossby's menus in the menu bar"), true, {}));
    else
        io.print(QStringLiteral("NOTE a click on the dock asked for focus; macOS gives it only for a real click, so "
                                "it's checked live (menu bar: %1)")
                     .arg(nameOf(ownerAfterClick, QStringLiteral("nobody"))));

    o.toggle();
    io.wait(800);
    const std::optional<platform::RunningApp> ownerNow = workspace.menuBarOwner();
    // Both owners must exist, since samePid() alone would accept two absent ones.
    check(QStringLiteral("hidden by the icon: the menu bar is the app's that had it"),
          !dock->isVisible() && ownerNow && earlierOwner && samePid(ownerNow, earlierOwner),
          QStringLiteral("before %1, after %2")
              .arg(nameOf(earlierOwner, QStringLiteral("?")), nameOf(ownerNow, QStringLiteral("?"))));

    o.toggle();
    io.wait(600);
    // The owner is read while the dock is open; the dock is closed again before the comparison is
    // printed.
    const std::optional<platform::RunningApp> ownerOpen = workspace.menuBarOwner();
    o.toggle();
    check(QStringLiteral("the icon's own click doesn't take focus"), samePid(ownerOpen, earlierOwner));

    check(QStringLiteral("icon floats, above our windows"),
          o.desktop().ownWindows().level(icon->window()) == platform::WindowLevel::floating);

    o.setIconOn(false);
    o.setVisible(true);
    o.showOrHide();
    // toggle() flips the state, so it is called only if the steps above left the dock closed.
    if (!o.expanded())
        o.toggle();
    check(QStringLiteral("icon off: hidden, the menu bar opens the dock"), !icon->isVisible() && dock->isVisible());

    if (o.expanded())
        o.toggle();
    o.setIconOn(true);
    // The anchor and the pin are handed back to the overlay itself, as the snapshot writes only to
    // the defaults.
    o.setIconAnchor(iconAnchorBefore);
    o.relayout();
    if (wasPinned)
        o.setPinned(true);
    // The snapshot goes back as the check returns; the app that was in front comes back too.
    if (frontBefore)
        workspace.activate(*frontBefore);
    io.print(CheckLines::summary(failures));
    return failures > 0 ? 1 : 0;
}

int orderCheck(Overlay& o, const Io& io, const Windows& windows)
{
    OverlayPanel* dock = o.panel();
    OverlayPanel* icon = o.iconPanel();
    if (!dock || !icon) {
        io.print(QStringLiteral("FAIL no panels"));
        return 1;
    }
    platform::Desktop& desktop = o.desktop();
    platform::OwnWindows& own = desktop.ownWindows();
    int failures = 0;
    auto check = [&](const QString& name, bool pass, const QString& detail = {}) {
        if (!pass)
            ++failures;
        io.print(CheckLines::orderLine(name, pass, detail));
    };
    // Remembered so that finish() closes only a dock that this check opened.
    const bool wasOpen = o.expanded();
    if (!wasOpen)
        o.toggle();
    // The common way out once the dock is open. A given status is returned as it is, without a
    // summary; an empty one prints the summary and takes the status from the failure count.
    auto finish = [&](std::optional<int> status) {
        if (windows.close)
            windows.close();
        // A dock the check opened is closed again, and its stored state with it.
        if (!wasOpen && o.expanded())
            o.toggle();
        // Written after the toggle, so the stored state ends as closed whatever toggle() stored.
        if (!wasOpen)
            o.defaults().set(dock_settings::expanded.key, false);
        if (status)
            return *status;
        io.print(CheckLines::summary(failures));
        return failures > 0 ? 1 : 0;
    };

    if (windows.openEnhance)
        windows.openEnhance();
    io.wait(1000);
    QWindow* enhance = nullptr;
    // Found by its exact title; without it none of the later comparisons has a subject, so the
    // check ends there with status 1.
    for (QWindow* w : Overlay::ordinaryWindows(true))
        if (w->title() == QLatin1String("Enhance")) {
            enhance = w;
            break;
        }
    if (!enhance) {
        io.print(QStringLiteral("FAIL no Enhance window"));
        return finish(1);
    }
    QWindow* dockWindow = dock->window();

    check(QStringLiteral("Enhance opens above the dock"), above(desktop, enhance, dockWindow),
          QStringLiteral("Enhance level %1, dock %2").arg(own.level(enhance)).arg(own.level(dockWindow)));
    // touched() stands in for a click on the window it is given. The dock and Enhance take turns,
    // so each has to come forward from behind the other.
    o.touched(dockWindow);
    io.wait(500);
    check(QStringLiteral("a click on the dock: the dock above Enhance"), above(desktop, dockWindow, enhance));
    o.touched(enhance);
    io.wait(500);
    check(QStringLiteral("a click or drag on Enhance: Enhance above the dock"), above(desktop, enhance, dockWindow));
    o.touched(dockWindow);
    // Much shorter than the other waits, so that became() reports the focus while the dock click
    // is still recent; the longer wait comes before the order is read.
    io.wait(100);
    o.became(enhance);
    io.wait(500);
    check(QStringLiteral("Enhance getting focus back right after a dock click doesn't jump it over the dock"),
          above(desktop, dockWindow, enhance));

    if (windows.openSettings)
        windows.openSettings();
    io.wait(1000);
    QWindow* settings = nullptr;
    // The first ordinary window other than Enhance is taken for Settings, without a look at its
    // title.
    for (QWindow* w : Overlay::ordinaryWindows(true))
        if (w != enhance) {
            settings = w;
            break;
        }
    if (!settings) {
        // Counted as a failure, but the script goes on; the later check that Settings is ordinary
        // again then fails as well.
        check(QStringLiteral("Settings opens"), false);
    } else {
        // Sets the overlay's active state for these steps instead of relying on real focus. It is
        // cleared after them, before Claude is brought to the front.
        o.setActiveForCheck(true);
        o.touched(settings);
        io.wait(500);
        // Where the window system keeps a titled window in the normal layer (X11), the lifted
        // Settings stays under the floating dock: there it counts as lifted and comes in front
        // of our other windows of its layer.
        if (own.shownLevel(settings) < own.level(settings))
            check(QStringLiteral("a click on Settings (Mossby in front): Settings lifted, in front of our windows of "
                                 "its layer"),
                  own.level(settings) == platform::WindowLevel::floating && frontOfItsLayer(desktop, settings),
                  QStringLiteral("Settings level %1, shown at %2")
                      .arg(own.level(settings))
                      .arg(own.shownLevel(settings)));
        else
            check(QStringLiteral("a click on Settings (Mossby in front): Settings above the dock"),
                  above(desktop, settings, dockWindow), QStringLiteral("Settings level %1").arg(own.level(settings)));
        o.touched(dockWindow);
        io.wait(500);
        check(QStringLiteral("then a click on the dock: the dock above Settings"),
              above(desktop, dockWindow, settings));
        o.setActiveForCheck(std::nullopt);
    }

    const auto claude = o.claudeApp();
    // Without Claude the rest is skipped and not failed, so the results so far decide the status.
    if (!claude) {
        io.print(QStringLiteral("SKIP Claude isn't running"));
        return finish(std::nullopt);
    }
    // Under macOS's cooperative activation the active app yields to another before that one is
    // activated, so this comes first.
    desktop.workspace().yieldActivation(*claude);
    desktop.workspace().activate(*claude);
    o.settleLevel();
    io.wait(1000);
    // As the change of the active app does in the running application.
    o.settleLevel();

    const QString front = nameOf(desktop.workspace().frontmost(), QStringLiteral("?"));
    const int floating = platform::WindowLevel::floating;
    check(QStringLiteral("Claude in front: Enhance, the dock and the icon still floating and shown"),
          own.level(enhance) == floating && own.level(dockWindow) == floating && own.level(icon->window()) == floating
              && dock->isVisible() && icon->isVisible(),
          QStringLiteral("front %1, Enhance level %2").arg(front).arg(own.level(enhance)));
    // A missing Settings window fails here and prints level -1.
    check(QStringLiteral("Claude in front: Settings an ordinary window again"),
          settings && own.level(settings) == platform::WindowLevel::normal,
          QStringLiteral("front %1, Settings level %2").arg(front).arg(settings ? own.level(settings) : -1));
    // One list serves both positions, since indexes from two separate readings could not be
    // compared.
    const QList<platform::WindowInfo> list = desktop.windowList().onScreenWindows(false);
    qsizetype claudeAt = -1;
    // Stops at Claude's frontmost window in the normal layer; its windows in other layers say
    // nothing about the order against the dock.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].ownerPid == claude->pid && list[i].layer == platform::WindowLevel::normal) {
            claudeAt = i;
            break;
        }
    const qsizetype dockAt = positionOf(list, own.windowNumber(dockWindow));
    // Both must be listed: the dock at 2 and Claude at 5 pass, while a dock at -1 would otherwise
    // look as if it were in front.
    check(QStringLiteral("the dock above Claude's window"), claudeAt >= 0 && dockAt >= 0 && dockAt < claudeAt);
    return finish(std::nullopt);
}

} // namespace OverlayChecks
