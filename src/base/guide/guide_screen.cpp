/*
 * Finds the app the guide should look at and gathers what a reading of its window needs. The
 * target is a set app, the one in front, or the last other app that was active, which activation
 * events keep up to date while our own window is in front. Readings are prepared on the main
 * thread, run through the offload and hand their result to a callback. Small reads, such as the
 * title and the keyboard focus, are bounded by their own time budgets and have static forms that
 * need only an accessibility object.
 */
#include "base/guide/guide_screen.h"

#include "base/foundation/main_thread.h"
#include "base/guard/access.h"
#include "base/guide/guide_geometry.h"
#include "base/guide/guide_settings.h"
#include "base/paste/other_app.h"
#include "base/shell/log.h"
#include "platform/ax.h"
#include "platform/desktop.h"
#include "platform/privacy.h"
#include "platform/screens.h"
#include "platform/windows.h"

#include <QSet>

#include <memory>

namespace Guide {

using platform::AxElement;
using platform::AxRect;

GuideScreen::GuideScreen(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.offload)
        deps_.offload = foundation::poolOffload();
    if (!deps_.log)
        deps_.log = [](const QString& line) { Log::line(line); };
    connect(&deps_.desktop->workspace(), &platform::Workspace::didActivateApplication, this,
            &GuideScreen::noteActivated);
    // Made once our own window is in front (the launch flag opens the guide over the agents
    // window): the app the user was in is the one in front, or else the owner of the highest
    // ordinary window, until another comes forward.
    platform::Workspace& ws = deps_.desktop->workspace();
    if (const std::optional<platform::RunningApp> front = ws.frontmost(); front && !isSelf(*front))
        lastApp_ = front;
    else
        lastApp_ = OtherApp(ws, deps_.desktop->windowList()).topWindowApp();
}

// A match by process or by bundle identifier is enough, so a second process of our own app is not
// taken for another app. Without an identifier on either side, only the process decides.
bool GuideScreen::isSelf(const platform::RunningApp& app) const
{
    const std::optional<platform::RunningApp> self = deps_.desktop->workspace().self();
    if (self && self->pid == app.pid)
        return true;
    const std::optional<QString>& ours = deps_.desktop->bundle().identifier;
    return ours && app.bundleId && *app.bundleId == *ours;
}

void GuideScreen::noteActivated(const platform::RunningApp& app)
{
    // Our own activation is skipped, so the app the user came from stays remembered while the
    // guide has the front.
    if (!isSelf(app))
        lastApp_ = app;
}

void GuideScreen::setTarget(std::optional<platform::RunningApp> app) { target_ = std::move(app); }

// A set target wins outright, even over the app in front. The remembered app is used only when we
// are in front ourselves, and only while it still runs; otherwise there is nothing to look at.
std::optional<platform::RunningApp> GuideScreen::frontApp() const
{
    foundation::assertMainThread();
    if (target_)
        return target_;
    const std::optional<platform::RunningApp> front = deps_.desktop->workspace().frontmost();
    if (!front)
        return std::nullopt;
    if (!isSelf(*front))
        return front;
    if (lastApp_ && !deps_.desktop->workspace().terminated(*lastApp_))
        return lastApp_;
    return std::nullopt;
}

QList<platform::RunningApp> GuideScreen::appsToPick() const
{
    platform::Workspace& ws = deps_.desktop->workspace();
    QList<platform::RunningApp> out;
    QSet<QString> seen;
    for (const platform::RunningApp& a : ws.runningApps()) {
        // Only a definite "no window" rules an app out; when the workspace can't tell, the app
        // stays in the list. For several processes with one bundle identifier, the first one
        // listed stands for all.
        if (a.policy != platform::ActivationPolicy::regular || !a.bundleId || isSelf(a) || seen.contains(*a.bundleId)
            || ws.showsWindow(a.pid) == std::optional(false))
            continue;
        seen.insert(*a.bundleId);
        out << a;
    }
    return out;
}

// Tries the workspace's name for the bundle, then the process's own name, then a general phrase,
// so the result is never empty.
QString GuideScreen::shownName(const platform::RunningApp& app) const
{
    if (app.bundleId)
        if (const std::optional<QString> name = deps_.desktop->workspace().applicationName(*app.bundleId);
            name && !name->isEmpty())
            return *name;
    return app.localizedName && !app.localizedName->isEmpty() ? *app.localizedName : QStringLiteral("this app");
}

// No value means the controls can be read; otherwise the text gives the reason, with the command
// that switches access on where the platform has one.
std::optional<QString> GuideScreen::accessibilityOff() const
{
    platform::Privacy& privacy = deps_.desktop->privacy();
    if (privacy.trusted())
        return std::nullopt;
    const QString off = Access::permissionName() + QStringLiteral(" is off, so no app's controls can be read");
    const std::optional<QString> command = privacy.trustCommand();
    return command ? off + QStringLiteral("; to switch it on, run: ") + *command : off + u'.';
}

bool GuideScreen::placesOnScreen(qint64 pid) const { return deps_.desktop->accessibility().placesOnScreen(pid); }

std::optional<QString> GuideScreen::windowTitle(qint64 pid) const
{
    return windowTitle(deps_.desktop->accessibility(), pid);
}

std::optional<QString> GuideScreen::windowTitle(platform::Accessibility& ax, qint64 pid)
{
    // The budget is in milliseconds and the timeout in seconds: a timeout of 0.5 s would give 600
    // ms, leaving a little over one full wait.
    ReadBudget budget(qint64(1000 * BehindLimits::titleTimeout) + 100);
    BoundedAx bounded(ax, budget);
    return title(bounded, pid, std::nullopt);
}

QList<AxRect> GuideScreen::ourFrames() const { return deps_.ourFrames ? deps_.ourFrames() : QList<AxRect>(); }

namespace {
QList<AxRect> screenFrames(platform::Screens& screens)
{
    QList<AxRect> out;
    for (const platform::ScreenInfo& s : screens.screens())
        out << s.axFrame;
    return out;
}
} // namespace

AxRect GuideScreen::shownArea() const { return GuideGeometry::shownArea(screenFrames(deps_.desktop->screens())); }

AxRect GuideScreen::screenRect(const AxRect& around) const
{
    platform::Screens& screens = deps_.desktop->screens();
    // The main screen may be unknown; the choice then falls to the first screen, or to the
    // rectangle itself when there are none.
    const std::optional<platform::ScreenInfo> main = screens.mainScreen();
    return GuideGeometry::screenAround(around, screenFrames(screens),
                                       main ? std::optional<AxRect>(main->axFrame) : std::nullopt);
}

std::optional<Focus> GuideScreen::focusNow() const { return focusNow(deps_.desktop->accessibility()); }

// Asks the system for the focused element, then reads that element's frame and role. The static
// form takes the accessibility object as an argument, so it can be called without a GuideScreen.
std::optional<Focus> GuideScreen::focusNow(platform::Accessibility& ax)
{
    AxElement system = ax.systemWide();
    // Asked on every key press: a short bound, so a hung app costs a moment at most.
    platform::Accessibility::setMessagingTimeout(system, 0.3);
    const platform::AxResult r = ax.attribute(system, QStringLiteral("AXFocusedUIElement"));
    const auto* e = r.get<AxElement>();
    // A failed read and a null element both mean that no focus is known.
    if (!e || e->isNull())
        return std::nullopt;
    // Covers the frame and role reads together, on top of the 0.3 s limit each of them has.
    ReadBudget budget(1000);
    BoundedAx bounded(ax, budget);
    Focus f;
    f.element = *e;
    f.frame = frameOf(bounded, *e, 0.3);
    // Raw system role names, since the role is compared here as read and not passed through
    // roleText().
    static const QStringList texts{QStringLiteral("AXTextField"), QStringLiteral("AXTextArea"),
                                   QStringLiteral("AXComboBox"), QStringLiteral("AXSearchField")};
    f.text = texts.contains(bounded.get(*e, QStringLiteral("AXRole"), 0.3).string());
    return f;
}

std::optional<AxRect> GuideScreen::focusFrame() const
{
    const std::optional<Focus> f = focusNow();
    return f ? f->frame : std::nullopt;
}

// Collects what a worker needs into one value, so the job doesn't reach back into this object. The
// pointers belong to the desktop, which must outlive the reading.
ScreenSources GuideScreen::sources() const
{
    ScreenSources s;
    s.ax = &deps_.desktop->accessibility();
    s.windows = &deps_.desktop->windowList();
    s.workspace = &deps_.desktop->workspace();
    const std::optional<platform::RunningApp> self = deps_.desktop->workspace().self();
    // The process's own id stands in when the workspace has no entry for us.
    s.selfPid = self ? self->pid : QCoreApplication::applicationPid();
    s.log = deps_.log;
    s.now = deps_.now;
    s.allowMs = deps_.allowMs;
    return s;
}

// Our frames, the screen area and the setting are read here on the main thread and copied into the
// request; the worker sees only those copies.
void GuideScreen::readScreen(QObject* context, qint64 pid, std::function<void(ScreenReading)> done)
{
    foundation::assertMainThread();
    ScreenRequest request;
    request.pid = pid;
    request.under = ourFrames();
    request.shown = shownArea();
    platform::Defaults& defaults = deps_.defaults ? *deps_.defaults : deps_.desktop->standardDefaults();
    request.frontOnly = GuideSettings::frontOnly.get(defaults);
    // Shared by both halves of the job: the worker fills it, and the callback moves it out
    // afterwards. It must live on past this call, which returns before the reading is done.
    auto result = std::make_shared<ScreenReading>();
    deps_.offload(
        context, [sources = sources(), request, result] { *result = Guide::readScreen(sources, request); },
        [result, done = std::move(done)] { done(std::move(*result)); });
}

// Reads a single window with the given pick and limit. Unlike readScreen(), it sets up the bounded
// access itself.
void GuideScreen::read(QObject* context, qint64 pid, bool windowOnly, std::optional<AxRect> pick, int limit,
                       std::function<void(WindowReading)> done)
{
    foundation::assertMainThread();
    auto result = std::make_shared<WindowReading>();
    // The captures with initialisers are evaluated now, on the main thread, so the frames and
    // screens are those at the time of the call and not of the worker's start.
    deps_.offload(
        context,
        [sources = sources(), under = ourFrames(), shown = shownArea(), pid, windowOnly, pick, limit, result] {
            // Made inside the job, not when it is queued, with the supplied clock if there is one
            // and the default clock otherwise.
            ReadBudget budget = sources.now ? ReadBudget(sources.now, sources.allowMs) : ReadBudget(sources.allowMs);
            BoundedAx ax(*sources.ax, budget);
            *result = Guide::read(ax, pid, under, windowOnly, pick, limit, ReadArea{shown, {}});
        },
        [result, done = std::move(done)] { done(std::move(*result)); });
}

} // namespace Guide
