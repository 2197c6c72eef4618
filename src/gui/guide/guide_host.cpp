/*
 * Builds the parts of a guide session over one desktop and joins them by signals. Clicks in the
 * bubble and the goal panel become calls on the driver or the follow, and their signals come back
 * here to show, hide or refresh windows. The driver's state is the shared data: the follow and the
 * bubble hold a pointer to it, while the ring handlers ask the driver for it at each call. Results
 * of a look are copied to the follow by syncFollow before rings, a watch or following start. The
 * rest places the goal panel and manages the one application-wide host.
 */
#include "gui/guide/guide_host.h"

#include "base/foundation/wired.h"
#include "base/guide/guide_driver.h"
#include "base/guide/screen_picture.h"
#include "base/guide/step_copy.h"
#include "base/look/clear_place.h"
#include "base/shell/app_name.h"
#include "base/shell/log.h"
#include "gui/guide/bubble_window.h"
#include "gui/guide/guide_ask_view.h"
#include "gui/guide/guide_rings.h"
#include "gui/guide/guide_windows.h"
#include "gui/shell/window_shape.h"
#include "platform/desktop.h"
#include "platform/pasteboard.h"
#include "platform/screens.h"
#include "platform/windows.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>

namespace {

// Where the ask panel's top edge stands below the top of the main screen's visible area.
constexpr double guideHostAskDrop = 60;
constexpr int guideHostAlertGap = 12;

// Returns a reference to the pointer itself, so callers can assign through it: shared() fills it
// and the destructor empties it.
GuideHost*& guideHostShared()
{
    static GuideHost* host = nullptr;
    return host;
}

} // namespace

// The order matters: the defaults for the log and the name come first because the parts below copy
// them, and the driver takes the screen's address and supplies the state that the follow and the
// bubble start with.
GuideHost::GuideHost(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.log)
        deps_.log = [](const QString& line) { Log::line(line); };
    if (deps_.appName.isEmpty())
        deps_.appName = AppName::shown();
    platform::Desktop* desktop = deps_.desktop;

    Guide::GuideScreen::Deps sd;
    sd.desktop = desktop;
    sd.defaults = deps_.defaults;
    sd.ourFrames = [] { return GuideWindows::ourFrames(); };
    sd.log = deps_.log;
    screen_ = std::make_unique<Guide::GuideScreen>(sd);

    Guide::GuideDriver::Deps dd;
    dd.screen = screen_.get();
    dd.snap = [desktop, log = deps_.log](const platform::AxRect& area, int width,
                                         std::function<void(Guide::GuideDriver::Picture)> done) {
        Guide::PictureDeps p;
        p.capture = &desktop->capture();
        // The displays are read at each capture, not once at construction, so a screen plugged in
        // or rearranged in between is taken into account.
        for (const platform::ScreenInfo& s : desktop->screens().screens())
            p.displays << s.axFrame;
        p.log = log;
        Guide::snap(p, area, width, std::move(done));
    };
    dd.warm = deps_.warm;
    dd.home = deps_.home;
    dd.picked = deps_.picked;
    dd.clock = deps_.clock;
    dd.scheduler = deps_.scheduler;
    dd.log = deps_.log;
    dd.appName = deps_.appName;
    dd.askWithVoice = deps_.askWithVoice;
    dd.speak = deps_.speak;
    driver_ = std::make_unique<Guide::GuideDriver>(dd);

    rings_ = std::make_unique<GuideRings>(*desktop);

    Guide::GuideFollow::Deps fd;
    fd.state = driver_->state();
    fd.desktop = desktop;
    fd.screen = screen_.get();
    fd.defaults = deps_.defaults;
    fd.scheduler = deps_.scheduler;
    fd.log = deps_.log;
    follow_ = std::make_unique<Guide::GuideFollow>(fd);
    // The follow's own wish for rings is dropped while the state's noRings holds text. The
    // driver's request further down has no such check.
    connect(follow_.get(), &Guide::GuideFollow::ringsRequested, this, [this] {
        if (driver_->state()->noRings.isEmpty())
            rings_->show(driver_->state()->steps);
    });
    connect(follow_.get(), &Guide::GuideFollow::ringsCleared, this, [this] { rings_->clear(); });
    connect(follow_.get(), &Guide::GuideFollow::lookRequested, this,
            [this](bool first, bool changed) { driver_->look(first, std::nullopt, changed); });

    BubbleWindow::Deps bd;
    bd.desktop = desktop;
    bd.defaults = deps_.defaults;
    bd.state = driver_->state();
    bd.appName = deps_.appName;
    bd.clock = deps_.clock;
    bubble_ = std::make_unique<BubbleWindow>(bd);
    BubbleWindow* bubble = bubble_.get();
    connect(follow_.get(), &Guide::GuideFollow::bubbleRequested, bubble, &BubbleWindow::show);
    connect(bubble, &BubbleWindow::closeClicked, this, &GuideHost::close);
    connect(bubble, &BubbleWindow::lookAgainClicked, this,
            [this](bool first) { driver_->look(first, std::nullopt, false); });
    connect(bubble, &BubbleWindow::crossClicked, this, [this](int id) { follow_->cross(id); });
    // The state is looked up at the click, so the id is resolved against the current steps even
    // after the state object was replaced.
    connect(bubble, &BubbleWindow::copyClicked, this, [this, desktop](int id) {
        Guide::copy(*driver_->state(), desktop->pasteboards().general(),
                    deps_.scheduler ? *deps_.scheduler : foundation::Scheduler::main(), id);
    });
    connect(bubble, &BubbleWindow::questionBoxClicked, this, [this] { driver_->openMore(); });
    connect(bubble, &BubbleWindow::questionSent, this, [this] { driver_->tell(); });

    // The windows and watches the session asks for.
    Guide::GuideDriver* driver = driver_.get();
    using D = Guide::GuideDriver;
    connect(driver, &D::askPanelRequested, this, &GuideHost::showAskPanel);
    connect(driver, &D::askPanelDismissed, this, &GuideHost::hideAskPanel);
    connect(driver, &D::bubbleRequested, bubble, &BubbleWindow::show);
    connect(driver, &D::bubbleDismissed, bubble, &BubbleWindow::close);
    connect(driver, &D::bubbleFocusRequested, bubble, &BubbleWindow::makeKey);
    // The follow gets the look's results before the rings are drawn; the watch and follow handlers
    // below keep the same order, so the follow doesn't start on the elements of an earlier look.
    connect(driver, &D::ringsRequested, this, [this] {
        syncFollow();
        rings_->show(driver_->state()->steps);
    });
    connect(driver, &D::ringsCleared, this, [this] { rings_->clear(); });
    connect(driver, &D::watchRequested, this, [this] {
        syncFollow();
        follow_->watchForYou();
    });
    connect(driver, &D::watchEnded, this, [this] { follow_->stopWatching(); });
    connect(driver, &D::followRequested, this, [this] {
        syncFollow();
        follow_->startFollowing();
    });
    // A look begins or the guide closes: what the follow knew of the last look goes with it.
    connect(driver, &D::followEnded, this, [this] { follow_->reset(); });
    // The follow and the bubble were given a raw state pointer above and must be repointed when
    // the driver changes its state object.
    connect(driver_.get(), &Guide::GuideDriver::stateReplaced, this, &GuideHost::replaced);
}

// Both shared pointers are emptied only when they point at this host or its driver, so destroying
// a separately built host leaves the application's in place. It runs before the members go, and it
// still uses the desktop to hide the panel, so the desktop must outlive the host.
GuideHost::~GuideHost()
{
    if (guideHostShared() == this)
        guideHostShared() = nullptr;
    if (Guide::GuideDriver::shared() == driver_.get())
        Guide::GuideDriver::setShared(nullptr);
    hideAskPanel();
    delete ask_.data();
}

GuideHost::Deps GuideHost::Deps::process() { return wired::make<Deps>("GuideHost::Deps"); }

// Needs a QCoreApplication, which becomes the parent. The QPointer in the quit handler turns the
// delete into a no-op if the host is already gone.
GuideHost& GuideHost::shared()
{
    if (!guideHostShared()) {
        auto* host = new GuideHost(Deps::process(), QCoreApplication::instance());
        guideHostShared() = host;
        Guide::GuideDriver::setShared(&host->driver());
        // Its windows are widgets and its watch is the desktop's: they go while the
        // application and the desktop are still whole.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                         [guard = QPointer<GuideHost>(host)] { delete guard.data(); });
    }
    return *guideHostShared();
}

GuideHost* GuideHost::existing() { return guideHostShared(); }

GuideAskView* GuideHost::askPanel() const { return ask_.data(); }

void GuideHost::open() { driver_->start(); }

void GuideHost::close() { driver_->close(); }

void GuideHost::begin()
{
    GuideState* state = driver_->state();
    driver_->begin();
    // Still asking after begin() means no look started, so the goal panel keeps its place and no
    // other app is brought forward.
    if (state->phase == GuideState::Phase::asking)
        return;
    // Opened from one of our own windows (the menu bar of the agents window, the dock), the
    // guide would leave that window over the app it guides: the app comes forward, under its
    // rings, as the user was in it.
    platform::Workspace& workspace = deps_.desktop->workspace();
    const std::optional<platform::RunningApp> front = workspace.frontmost(), self = workspace.self();
    const std::optional<platform::RunningApp> guided = screen_->frontApp();
    // Activates only when our own process is in front, judged by pid. If the user has already
    // moved to another app, the focus stays there.
    if (guided && front && self && front->pid == self->pid)
        workspace.activate(*guided);
}

void GuideHost::restyleRings()
{
    if (!rings_->isEmpty())
        rings_->show(driver_->state()->steps);
}

void GuideHost::replaced(GuideState* state)
{
    follow_->setState(state);
    bubble_->setState(state);
}

void GuideHost::syncFollow()
{
    // With no looked-at value in the driver, the follow's is reset too, so one from an earlier
    // look can't linger.
    if (const auto& at = driver_->lookedAt())
        follow_->lookedAt = Guide::LookedAt{at->first, at->second};
    else
        follow_->lookedAt.reset();
    follow_->lookedTitles = driver_->lookedTitles();
    follow_->elements = driver_->steps().elements;
}

void GuideHost::showAskPanel(GuideState* state)
{
    // ask_ tracks a single panel, so an earlier one is taken down before it is overwritten.
    hideAskPanel();
    GuideState* s = state;
    auto* view = new GuideAskView(*s, s->appName, deps_.appName);
    connect(view, &GuideAskView::begun, this, &GuideHost::begin);
    connect(view, &GuideAskView::cancelled, this, &GuideHost::close);
    if (!s->choices.isEmpty()) {
        QStringList names;
        for (const platform::RunningApp& a : s->choices)
            names << screen_->shownName(a);
        // The list is captured by copy: index i refers to the apps as they were offered, even if
        // the state's choices change while the panel is up.
        view->offerApps(names, [this, choices = s->choices](int i) { driver_->pick(choices.at(i)); });
    }
    view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    view->setWindowTitle(QStringLiteral("Guide me"));
    // Asking for the id forces the native window into being; without it windowHandle() below could
    // be null.
    view->winId();
    view->adjustSize();
    QWindow* w = view->windowHandle();
    platform::OwnWindows& own = deps_.desktop->ownWindows();
    own.setNonActivating(w, true);
    own.setLevel(w, platform::WindowLevel::floating);
    WindowShape::cutToRoundedRect(view, GuideAskView::corner,
                                  [desktop = deps_.desktop] { return desktop->ownWindows().composited(); });
    // Set before placing, because placeAskPanel reads the panel and its adjusted size through
    // ask_.
    ask_ = view;
    placeAskPanel();
    own.orderFrontRegardless(w);
    // The goal is typed here: the panel takes the keyboard, now and again on the next turn, as
    // a menu that opened the guide gives the keyboard back to its own window when it closes.
    w->requestActivate();
    view->field()->setFocus();
    // The view is the timer's context, so the call is dropped if the panel is deleted first and w
    // isn't used after its widget is gone.
    QTimer::singleShot(0, view, [w] { w->requestActivate(); });
}

// The frames are remembered even with no panel up, since the next showAskPanel places by them. An
// unchanged list returns early and leaves the card where it is.
void GuideHost::clearOf(const QList<platform::NsRect>& alerts)
{
    if (alerts == alerts_)
        return;
    alerts_ = alerts;
    if (ask_)
        placeAskPanel();
}

void GuideHost::placeAskPanel()
{
    QWindow* w = ask_->windowHandle();
    const std::optional<platform::ScreenInfo> main = deps_.desktop->screens().mainScreen();
    const platform::NsRect visible = main ? main->visibleFrame : platform::NsRect{};
    const QSize size = ask_->size();
    // Ns coordinates grow upwards, so maxY is the top edge. With a visible area of 1440 by 800 at
    // the origin and a card of 400 by 200, x is 720 - 200 = 520 and y is 800 - 200 - 60 = 540,
    // which puts the card's top at 740.
    platform::NsRect card{visible.midX() - size.width() / 2.0, visible.maxY() - size.height() - guideHostAskDrop,
                          double(size.width()), double(size.height())};
    // An alert of ours that is up (the prerequisite one at the first start) stays uncovered: the
    // card goes the nearest place beside it where the screen has room.
    if (!alerts_.isEmpty()) {
        const QRectF primary = platform::primaryGeometry();
        QList<QRect> alerts;
        for (const platform::NsRect& a : alerts_)
            alerts << platform::qtFromNs(a, primary).toAlignedRect();
        // The search works in whole Qt pixels with y downwards, hence the conversions both ways;
        // toAlignedRect rounds outwards, so no fraction of an alert is lost. When no clear place
        // is found, the card keeps its usual position.
        if (const std::optional<QRect> clear
            = ClearPlace::away(platform::qtFromNs(card, primary).toAlignedRect(),
                               platform::qtFromNs(visible, primary).toAlignedRect(), alerts, guideHostAlertGap))
            card = platform::nsFromQt(QRectF(*clear), primary);
    }
    platform::place(w, card);
}

void GuideHost::hideAskPanel()
{
    if (!ask_)
        return;
    GuideAskView* view = ask_.data();
    // Cleared before the window is ordered out, so askPanel() answers null at once although the
    // widget lives on until the event loop deletes it.
    ask_.clear();
    deps_.desktop->ownWindows().orderOut(view->windowHandle());
    // Later: Return and Escape come from inside the panel.
    view->deleteLater();
}
