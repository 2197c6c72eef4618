/*
 * Reads the controls on screen into one numbered list: the front window first, then windows behind
 * it, then what aroundScreen adds. All requests go through one BoundedAx, so a slow early part
 * leaves less time for the later ones. Rectangles of the windows passed so far gather in
 * `covering` and decide which controls further back still show. Since the calls block under the
 * budget, what was gathered by the deadline is still returned.
 */
#include "base/guide/screen_reader.h"

#include "base/guide/around_screen.h"
#include "base/guide/control_reader.h"
#include "base/guide/guide_geometry.h"
#include "base/shell/log.h"
#include "platform/windows.h"
#include "platform/workspace.h"

namespace Guide {

using platform::AxElement;
using platform::AxRect;
using platform::AxResult;

// Without a frame the title is that of the app's focused window. With one, the app's windows are
// asked for their positions until the first match, as an app may have several; no match gives
// none.
std::optional<QString> title(BoundedAx& ax, qint64 pid, const std::optional<AxRect>& frame)
{
    const double t = BehindLimits::titleTimeout;
    const AxElement app = ax.ax().application(pid);
    std::optional<AxElement> window;
    if (!frame) {
        const AxResult r = ax.get(app, QStringLiteral("AXFocusedWindow"), t);
        if (const auto* w = r.get<AxElement>())
            window = *w;
    } else {
        const AxResult r = ax.get(app, QStringLiteral("AXWindows"), t);
        if (const auto* list = r.get<QList<AxElement>>())
            for (const AxElement& w : *list) {
                const AxResult at = ax.get(w, QStringLiteral("AXPosition"), t);
                if (const auto* p = at.get<platform::AxPoint>(); p && GuideGeometry::samePosition(*p, *frame)) {
                    window = w;
                    break;
                }
            }
    }
    if (!window)
        return std::nullopt;
    const AxResult r = ax.get(*window, QStringLiteral("AXTitle"), t);
    if (const auto* s = r.get<QString>())
        return *s;
    return std::nullopt;
}

ScreenReading readScreen(const ScreenSources& sources, const ScreenRequest& request)
{
    // Both branches create the budget directly in place; it holds a QMutex and so could be neither
    // copied nor moved.
    ReadBudget budget = sources.now ? ReadBudget(sources.now, sources.allowMs) : ReadBudget(sources.allowMs);
    BoundedAx ax(*sources.ax, budget);
    ScreenReading out;

    WindowReading front
        = read(ax, request.pid, request.under, false, std::nullopt, BehindLimits::front, ReadArea{request.shown, {}});
    out.window = front.window;
    out.found = front.controls;
    if (std::optional<QString> t = title(ax, request.pid, std::nullopt))
        out.titles.insert(*t);

    // Without a known front window the loop could not tell it from the others and might read it
    // twice, so nothing behind is read then.
    if (!request.frontOnly && out.window && sources.windows) {
        QList<AxRect> covering;
        int taken = 0;
        // The covering test needs this list to run from front to back.
        for (const platform::WindowInfo& w : sources.windows->onScreenWindows(true)) {
            if (budget.expired())
                break;
            // Windows on other layers and our own are left out of `covering` too, so they hide
            // nothing behind them.
            if (w.layer != 0 || w.ownerPid == 0 || w.ownerPid == sources.selfPid)
                continue;
            const AxRect& b = w.bounds;
            const bool frontWindow = w.ownerPid == request.pid && GuideGeometry::sameFrontWindow(b, *out.window);
            if (frontWindow || taken >= BehindLimits::windows || b.width < BehindLimits::narrowest
                || b.height < BehindLimits::lowest || !b.intersects(request.shown)) {
                // Not read, but still in the way: a small or surplus window hides what lies under
                // it.
                covering << b;
                continue;
            }
            // What the windows in front cover whole is not read at all.
            const WindowReading behind
                = read(ax, w.ownerPid, request.under, false, b, BehindLimits::each, ReadArea{request.shown, covering});
            // A control half covered stays as long as its centre is free.
            GuideControls kept;
            for (const GuideControl& c : behind.controls)
                if (!GuideGeometry::centreCovered(c.frame, covering))
                    kept << c;
            if (behind.window && !kept.isEmpty()) {
                const std::optional<platform::RunningApp> owner
                    = sources.workspace ? sources.workspace->app(w.ownerPid) : std::nullopt;
                QString name = owner && owner->localizedName ? *owner->localizedName : QStringLiteral("an app");
                // The full title goes into `titles`, while the label takes only its first
                // titleLength characters, as in "an app: Draft".
                if (const std::optional<QString> t = title(ax, w.ownerPid, b); t && !t->isEmpty()) {
                    out.titles.insert(*t);
                    name += QStringLiteral(": ") + t->left(BehindLimits::titleLength);
                }
                for (GuideControl& c : kept) {
                    c.window = name;
                    out.found << c;
                }
                // Only windows that gave a visible control count, so empty ones do not use up the
                // limit.
                ++taken;
            }
            // Added after its own reading, or the window would hide its own controls.
            covering << b;
        }
    }
    // Numbers start at 1 and are given before aroundScreen's controls join, which keep the `n`
    // they come with. The count passed to it is the last number used: 12 after twelve controls.
    for (qsizetype i = 0; i < out.found.size(); ++i)
        out.found[i].n = int(i + 1);
    if (sources.workspace)
        out.found << aroundScreen(ax, *sources.workspace, sources.selfPid, int(out.found.size()), request.shown);

    // Taken after the last request, so time, reason and control count describe the whole reading.
    out.ms = budget.elapsedMs();
    out.cutShort = budget.cutShort();
    if (!out.cutShort.isEmpty())
        (sources.log ? sources.log : &Log::line)(
            QStringLiteral("guide: the screen reading ended early (%1) after %2ms with %3 controls")
                .arg(out.cutShort)
                .arg(out.ms)
                .arg(out.found.size()));
    return out;
}

} // namespace Guide
