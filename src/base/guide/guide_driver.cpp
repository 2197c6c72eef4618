// The session, its looks and the request of each look to the guide agent.
#include "base/guide/guide_driver.h"

#include "base/agents/warm_agent.h"
#include "base/foundation/clock.h"
#include "base/foundation/plain_text.h"
#include "base/guide/guide_ask.h"
#include "base/guide/guide_models.h"
#include "base/guide/guide_screen.h"
#include "base/guide/instant_ring.h"
#include "base/shell/app_name.h"
#include "base/shell/log.h"

#include "base/shell/zephle.h"

#include <QRegularExpression>
#include <cmath>
#include <utility>

namespace Guide {

namespace {

const QString guideAgent = QStringLiteral("guide");
// A window has to be wider than this to count; at 10 or less the reading is handled as if there
// were no window.
constexpr double narrowestWindow = 10;
// How long a read ahead may be used, counted from the moment its picture arrived.
constexpr qint64 freshForMs = 60'000;
// Bound on the summed differences in x, y and width, not on each one alone.
constexpr double freshTolerance = 2;
constexpr int freshLimit = 200;

// The pointer doesn't own the driver and turns null by itself when the driver is destroyed, so
// shared() then returns null instead of a dangling address.
QPointer<GuideDriver>& sharedDriver()
{
    static QPointer<GuideDriver> driver;
    return driver;
}

// Whole kilobytes, rounded down: 2047 bytes are logged as 1, and a missing picture as 0.
QString kb(const GuideDriver::Picture& png) { return QString::number(png ? png->size() / 1024 : 0); }

} // namespace

// Whatever the caller left empty is filled with the application's own service, so a check can
// replace just the parts it needs. `screen` and `snap` get no default here and have to be
// supplied. The clock and the log must be settled before the last lines, which build the state
// from now() and hand the log to the step assembly.
GuideDriver::GuideDriver(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
    if (!deps_.log)
        deps_.log = [](const QString& line) { Log::line(line); };
    if (!deps_.warm)
        deps_.warm = &WarmAgent::guide();
    if (!deps_.picked)
        deps_.picked = [] { return Guide::picked(); };
    if (deps_.home.isEmpty())
        deps_.home = Zephle::home();
    if (!deps_.watch) {
        // Home, clock and scheduler are read from deps_ at each call, not copied when the function
        // is made.
        deps_.watch = [this](const QString& agent, const QString& id, RunState::Done done) {
            RunState::Deps d;
            d.home = deps_.home;
            d.clock = deps_.clock;
            d.scheduler = deps_.scheduler;
            RunState::watch(d, agent, id, std::move(done));
        };
    }
    if (deps_.appName.isEmpty())
        deps_.appName = AppName::shown();
    // A picture that comes back after the driver is gone (the application ends during a look)
    // goes to nobody.
    if (deps_.snap)
        deps_.snap = [snap = std::move(deps_.snap), self = QPointer<GuideDriver>(this)](
                         const platform::AxRect& area, int width, std::function<void(Picture)> done) {
            // `done` is not called at all once the driver is gone, which is why the picture
            // callbacks in prefetch() and ask() can capture a plain `this`.
            snap(area, width, [self, done = std::move(done)](Picture png) {
                if (self)
                    done(std::move(png));
            });
        };
    steps_ = StepAssembly(deps_.log);
    state_ = std::make_unique<GuideState>(now());
    // The step assembly is given a bare pointer to a state the driver owns, so it has to be told
    // again whenever state_ is replaced, as start() does.
    steps_.setState(state_.get());
}

GuideDriver::~GuideDriver() = default;

GuideDriver* GuideDriver::shared() { return sharedDriver().data(); }

void GuideDriver::setShared(GuideDriver* driver) { sharedDriver() = driver; }

qint64 GuideDriver::now() const { return deps_.clock->nowMs(); }

// Emits one of the driver's requests to the views, given as a member pointer. A dry run leaves
// these out, while the state, its change signals and the log go on as usual.
void GuideDriver::toViews(void (GuideDriver::*request)())
{
    if (!dryRun_)
        (this->*request)();
}

bool GuideDriver::runIdOk(const QString& id)
{
    // Eight digits, a hyphen and six digits, then optionally a hyphen with two to four more:
    // 12345678-123456 and 12345678-123456-07 match, 12345678-123456-7 doesn't.
    static const QRegularExpression form(QStringLiteral(R"(^\d{8}-\d{6}(-\d{2,4})?$)"));
    return form.match(id).hasMatch();
}

// Opens a new session: ends the one before, puts a new state in place and reads the screen ahead
// while the person is still writing the goal. No request goes to the agent until begin().
void GuideDriver::start()
{
    close();
    // Has to come after close(), which stops the warm agent.
    deps_.warm->prepare(std::nullopt);
    // Read before the ask panel is requested, since a panel of our own that takes the focus could
    // change the answer.
    const std::optional<platform::RunningApp> app = deps_.screen->frontApp();
    // Released rather than overwritten: assigning to state_ would destroy the old state before
    // stateReplaced has let the views move to the new one.
    GuideState* old = state_.release();
    state_ = std::make_unique<GuideState>(now());
    steps_.setState(state_.get());
    // The assembly outlives the session, so what it remembers of earlier controls is emptied by
    // hand.
    steps_.seenBefore.clear();
    rangAtOnce_ = false;
    state_->appName = app ? deps_.screen->shownName(*app) : QStringLiteral("this app");
    // The desktop does not say which app is in front (a Wayland desktop without KWin, with no
    // window marked active): the person says which, rather than the guide taking our own.
    if (!app)
        state_->choices = deps_.screen->appsToPick();
    emit stateReplaced(state_.get());
    // Views bound to the old state let go of it on this turn; it goes on the next.
    if (old)
        old->deleteLater();
    if (!dryRun_)
        emit askPanelRequested(state_.get());
    // Holds the reason to show when accessibility is off, and none when it is on. With it off, or
    // with no known app, there is nothing to read ahead.
    const std::optional<QString> off = deps_.screen->accessibilityOff();
    if (app && !off)
        prefetch(app->pid);
    log(QStringLiteral("guide: open for ") + state_->appName);
    if (!app) {
        QStringList names;
        for (const platform::RunningApp& a : state_->choices)
            names << deps_.screen->shownName(a);
        log(QStringLiteral("guide: the desktop doesn't say which app is in front; asking which of ")
            + QString::number(names.size())
            + (names.isEmpty() ? QString() : QStringLiteral(" (") + names.join(QStringLiteral(", ")) + u')'));
    }
    if (off)
        log(QStringLiteral("guide: ") + *off);
}

void GuideDriver::pick(const platform::RunningApp& app)
{
    deps_.screen->setTarget(app);
    // Tells close() that a target was set and must be taken back.
    picked_ = true;
    state_->choices.clear();
    state_->publish(&GuideState::appName, deps_.screen->shownName(app));
    log(QStringLiteral("guide: picked ") + state_->appName);
    if (!deps_.screen->accessibilityOff())
        prefetch(app.pid);
}

void GuideDriver::prefetch(qint64 pid)
{
    const qint64 t0 = now();
    // The old read ahead goes at once, so if this one finds no usable window, pre_ stays empty and
    // the look reads afresh.
    pre_.reset();
    // The read ahead belongs to no session: a later session for the same app may use it.
    deps_.screen->readScreen(this, pid, [this, pid, t0](ScreenReading r) {
        if (!r.window || r.window->width <= narrowestWindow)
            return;
        const platform::AxRect window = *r.window;
        // The picture takes in the whole screen the window is on, not just the window, as
        // describe() tells the agent.
        deps_.snap(deps_.screen->screenRect(window), 1280, [this, pid, t0, r, window](Picture png) {
            // The time and title are taken when the picture arrives, not at t0. If two reads ahead
            // overlap, the one that finishes last stays; freshPrefetch() checks its pid before
            // using it.
            pre_ = Look{pid, now(), window, r.found, png, deps_.screen->windowTitle(pid), r.titles};
            log(QStringLiteral("guide: screen read ahead in ") + QString::number(since(t0)) + QStringLiteral("ms (")
                + QString::number(r.found.size()) + QStringLiteral(" controls, picture ") + kb(png)
                + QStringLiteral(" KB)"));
        });
    });
}

// Hands back the read ahead if it still fits the screen, else none. The checks that need no window
// reading come first and call `done` before this returns; only when they pass is the window's
// rectangle read again, and `done` is called later. reads_ must exist by then, which look() sees
// to.
void GuideDriver::freshPrefetch(qint64 pid, std::function<void(std::optional<Look>)> done)
{
    if (!pre_ || pre_->pid != pid || since(pre_->atMs) >= freshForMs || deps_.screen->windowTitle(pid) != pre_->title) {
        done(std::nullopt);
        return;
    }
    // A copy, because pre_ may be replaced or reset while the window is being read.
    const Look look = *pre_;
    deps_.screen->read(reads_, pid, true, std::nullopt, freshLimit, [look, done](WindowReading w) {
        // A window moved by 1 across and made 0.5 wider sums to 1.5 and still fits; 1 across and 1
        // down sum to 2, which is not below the tolerance. A window that can't be found never
        // fits.
        const bool same = w.window
                          && std::abs(w.window->x - look.window.x) + std::abs(w.window->y - look.window.y)
                                     + std::abs(w.window->width - look.window.width)
                                 < freshTolerance;
        done(same ? std::optional<Look>(look) : std::nullopt);
    });
}

void GuideDriver::begin()
{
    // A goal of nothing but white space leaves the panel open and starts no look.
    if (state_->goal.trimmed().isEmpty())
        return;
    toViews(&GuideDriver::askPanelDismissed);
    look(true, std::nullopt, false);
}

void GuideDriver::requestRings()
{
    // A ring drawn by numbers that are not places on the screen would stand anywhere: the card
    // lists the steps and says why there are none.
    if (!state_ || state_->noRings.isEmpty())
        toViews(&GuideDriver::ringsRequested);
}

// Runs one look: clears what the last one left on the screen, finds the app, gets a reading and
// passes it to ask(). A first look tries the read ahead; later ones always read afresh, because
// the steps or the app have changed the screen since. The steps that finish later carry the
// session number from here and stop when live() refuses it.
void GuideDriver::look(bool first, const std::optional<QString>& note, bool changed)
{
    // The context of this session's readings; closing the guide drops it with them.
    if (!reads_)
        reads_ = new QObject(this);
    const quint64 session = session_;
    toViews(&GuideDriver::followEnded);
    steps_.elements.clear();
    toViews(&GuideDriver::watchEnded);
    toViews(&GuideDriver::ringsCleared);
    GuideState& s = *state_;
    s.clearForLook(now());
    rangAtOnce_ = false;
    s.phase = GuideState::Phase::looking;
    s.say = QStringLiteral("Reading the screen");
    emit s.changed();
    toViews(&GuideDriver::bubbleRequested);

    const std::optional<platform::RunningApp> app = deps_.screen->frontApp();
    if (!app) {
        // Choices still on the card mean the person was asked to name the app and hasn't yet, so
        // the message sends them back to it.
        failed(s.choices.isEmpty() ? QStringLiteral("There's no app in front to guide.")
                                   : QStringLiteral("This desktop doesn't say which app is in front: pick it on the "
                                                    "guide's card, then ask again."));
        return;
    }
    // Set again on each look, since another app may have come to the front since start().
    s.appName = deps_.screen->shownName(*app);
    // Nothing is read, so nothing is rung, while the switch the paste route goes by is off.
    if (const std::optional<QString> off = deps_.screen->accessibilityOff()) {
        failed(*off);
        return;
    }
    const qint64 pid = app->pid;
    const bool placed = deps_.screen->placesOnScreen(pid);
    // Has to be tested before the assignment below, which fills noRings and would keep the line
    // from ever being logged.
    if (!placed && s.noRings.isEmpty())
        log(QStringLiteral("guide: no rings, this desktop gives no place on the screen for ") + s.appName
            + QStringLiteral("'s windows"));
    s.noRings = placed ? QString()
                       : QStringLiteral("This desktop doesn't tell where %1's windows are, so the guide can't draw "
                                        "its rings here. Follow the steps below.")
                             .arg(s.appName);

    // Holds its values by copy, because it may be called from the freshPrefetch() callback after
    // look() has returned.
    auto afresh = [this, session, pid, first, note, changed] {
        const qint64 t0 = now();
        deps_.screen->readScreen(reads_, pid, [=, this](ScreenReading r) {
            if (!live(session))
                return;
            log(QStringLiteral("guide: read ") + QString::number(r.found.size()) + QStringLiteral(" controls in ")
                + QString::number(since(t0)) + QStringLiteral("ms")
                + (r.titles.size() >= 2
                       ? QStringLiteral(" from ") + QString::number(r.titles.size()) + QStringLiteral(" windows")
                       : QString()));
            // The session alone doesn't settle it: within one session the look may have failed or
            // moved on, and a late reading must not start a request then.
            if (state_->phase != GuideState::Phase::looking)
                return;
            if (r.window && r.window->width > narrowestWindow) {
                // Recorded only once a usable window was read, so a failed reading leaves the
                // earlier values as they were.
                lookedAt_ = {pid, deps_.screen->windowTitle(pid)};
                lookedTitles_ = r.titles;
                // No picture is passed, so ask() takes a new one to go with the new reading.
                ask(first, note, changed, *r.window, r.found, std::nullopt);
                return;
            }
            failed(deps_.appName + QStringLiteral(" can't see a window in ") + state_->appName + u'.');
        });
    };
    if (!first) {
        afresh();
        return;
    }
    freshPrefetch(pid, [this, session, first, note, changed, afresh](std::optional<Look> ahead) {
        if (!live(session) || state_->phase != GuideState::Phase::looking)
            return;
        if (ahead)
            lookWith(session, first, note, changed, *ahead);
        else
            afresh();
    });
}

// Goes on from a read ahead: may ring a control at once from the goal and the labels, then sends
// the request anyway with the picture already taken. The ring only fills the wait until the
// agent's own steps come in.
void GuideDriver::lookWith(quint64 session, bool first, const std::optional<QString>& note, bool changed,
                           const Look& look)
{
    Q_UNUSED(session);
    log(QStringLiteral("guide: using the screen read ahead ") + QString::number(since(look.atMs))
        + QStringLiteral("ms ago"));
    lookedAt_ = {look.pid, look.title};
    lookedTitles_ = look.titles;
    GuideState& s = *state_;
    // When this is empty the phase stays at looking, and send() shows that the agent is thinking.
    const GuideControls ring = instantSteps(s.goal, look.found);
    if (!ring.isEmpty()) {
        const GuideControl& f = ring.front();
        GuideStep step;
        // The first step that streams in replaces this one and takes the same number.
        step.id = s.count + 1;
        step.say = f.label;
        step.target = f.frame;
        step.role = f.role;
        step.control = f.n;
        // s.count is left as it is, which lets the first streamed step take this number: with a
        // count of 3, both are step 4.
        s.steps = {step};
        // Kept under the step's id, so the live element can be found from the step.
        if (f.element)
            steps_.elements.insert(step.id, *f.element);
        s.phase = GuideState::Phase::showing;
        // With the phase already at showing, this flag is what keeps the run's watcher in
        // started() checking the run.
        s.streaming = true;
        rangAtOnce_ = true;
        emit s.changed();
        log(QStringLiteral("guide: instant ring on \"") + f.label.left(40) + u'"');
        requestRings();
        toViews(&GuideDriver::watchRequested);
        toViews(&GuideDriver::bubbleRequested);
    }
    ask(first, note, changed, look.window, look.found, look.png);
}

// Sends what was read to the agent. `png` has two kinds of empty: none means no picture was taken
// yet, so one is taken here; a given Picture that is itself empty is passed on as it is, without a
// second try.
void GuideDriver::ask(bool first, const std::optional<QString>& note, bool changed, const platform::AxRect& window,
                      const GuideControls& found, std::optional<Picture> png)
{
    const quint64 session = session_;
    // Set before the request goes out, so the control numbers in the answer are looked up in the
    // same list the context describes.
    steps_.controls = found;
    steps_.remember(found);
    const platform::AxRect screen = deps_.screen->screenRect(window);
    const QString context = describe(state_->appName, window, screen, found);
    const QString prompt = lookPrompt(state_->goal, first, note, changed);
    log(QStringLiteral("guide: looking, ") + QString::number(found.size()) + QStringLiteral(" controls in ")
        + state_->appName);
    const qint64 t0 = now();
    // The picture may arrive after the guide was closed or opened again, so the session is checked
    // before anything is sent.
    auto go = [this, session, first, prompt, context, t0](const Picture& p) {
        if (!live(session))
            return;
        log(QStringLiteral("guide: picture in ") + QString::number(since(t0)) + QStringLiteral("ms (") + kb(p)
            + QStringLiteral(" KB)"));
        send(session, first, prompt, context, p);
    };
    if (png)
        go(*png);
    else
        deps_.snap(screen, 1280, go);
}

void GuideDriver::send(quint64 session, bool first, const QString& prompt, const QString& context, const Picture& png)
{
    GuideState& s = *state_;
    // After an instant ring the phase is showing, and the bubble keeps the step's words instead of
    // this one.
    if (s.phase == GuideState::Phase::looking) {
        s.say = QStringLiteral("Thinking");
        emit s.changed();
        toViews(&GuideDriver::bubbleRequested);
    }
    asked_ = now();
    // A first look stands alone; a later one names the run of the look before it as the one to
    // follow.
    const std::optional<QString> follow = first ? std::nullopt : s.runID;
    // Warm when the ready process fits, else one engine launch; the start is logged on both.
    WarmAgent::start(*deps_.warm, prompt, png, context, follow, std::nullopt,
                     [this, session, self = QPointer<GuideDriver>(this)](std::optional<QString> id) {
                         // The driver may be gone when the agent answers, so `self` is tested
                         // before started(), which reads the driver's members.
                         if (self)
                             started(session, id);
                     });
}

void GuideDriver::started(quint64 session, const std::optional<QString>& id)
{
    // Logged ahead of the session check, so the start time of a run whose session has closed is
    // recorded too.
    log(QStringLiteral("guide: claude started in ") + QString::number(asked_ ? since(*asked_) : 0)
        + QStringLiteral("ms"));
    if (!live(session))
        return;
    if (id && !runIdOk(*id))
        log(QStringLiteral("guide: the engine named a run that is not a run id"));
    // An id has to pass the form check before it is stored, streamed from or watched; a missing
    // one and a malformed one end the look in the same way.
    if (!id || !runIdOk(*id)) {
        failed(deps_.appName + QStringLiteral(" couldn't start the guide."));
        return;
    }
    // Set before the watch begins, because its callback compares the run with state_->runID.
    state_->runID = *id;
    streamSteps(*id);
    const QString run = *id;
    deps_.watch(guideAgent, run, [this, session, run, self = QPointer<GuideDriver>(this)](const RunState& r) {
        if (!self || !live(session))
            return;
        // A later look in the same session puts its own run in runID, so reports of the earlier
        // run fall away here. Once the steps are shown and no longer streaming, reports are
        // ignored as well.
        if (state_->runID == run && (state_->phase == GuideState::Phase::looking || state_->streaming))
            check(r);
    });
}

// Ends a look with a message but leaves the session open, so the person can ask again. Leaving the
// looking phase also turns away readings still under way.
void GuideDriver::failed(const QString& say)
{
    state_->say = say;
    state_->phase = GuideState::Phase::failed;
    emit state_->changed();
    toViews(&GuideDriver::bubbleRequested);
}

// Also runs at the head of each start(), so it has to work with nothing open: the flag is then
// false and deleting a null reads_ does nothing. The read ahead in pre_ is left alone.
void GuideDriver::close()
{
    // Whatever this session still has under way comes back to nobody; the person's pick was
    // for it alone.
    ++session_;
    // Reads and clears the flag in one go, so the target is reset only if pick() set it.
    if (std::exchange(picked_, false))
        deps_.screen->setTarget(std::nullopt);
    // Deleting the context drops the readings tied to it; look() makes a new one when it next
    // needs it.
    delete reads_;
    reads_ = nullptr;
    deps_.warm->stop();
    toViews(&GuideDriver::watchEnded);
    toViews(&GuideDriver::followEnded);
    toViews(&GuideDriver::askPanelDismissed);
    toViews(&GuideDriver::bubbleDismissed);
    toViews(&GuideDriver::ringsCleared);
}

} // namespace Guide
