/*
 * Turns what the user does, and what the screen shows, into crossed-off guide steps. Two paths
 * lead there: clicks and keys from a global monitor go through onEvent and act, and a repeating
 * tick reads titles, control frames, box texts and the page address. Both end in cross, which
 * flips a step, publishes the list and emits the signals for rings, bubble or another look.
 * Accessibility reads run through the offload function and their results are applied in its
 * completion callback. Those callbacks compare a generation number that reset raises, so a late
 * read cannot touch a newer state.
 */
#include "base/guide/guide_follow.h"

#include "base/foundation/main_thread.h"
#include "base/guide/control_reader.h"
#include "base/guide/crossing.h"
#include "base/guide/guide_screen.h"
#include "base/guide/guide_settings.h"
#include "base/guide/outcome.h"
#include "platform/desktop.h"
#include "platform/screens.h"

#include <QStringList>
#include <algorithm>

namespace Guide {

namespace {
// A tick's reads may take longer than this interval; followTick skips a turn while the previous
// read is still out.
constexpr qint64 followTickMs = 500;
// Focus is read this long after a click, since the clicked app needs a moment to move it.
constexpr qint64 clickFocusDelayMs = 350;
// The pause between the last step being crossed off and the next look; the steps are checked again
// when it ends.
constexpr qint64 againDelayMs = 1000;
constexpr int returnKeyCode = 36;
constexpr int keypadEnterKeyCode = 76;
constexpr quint64 commandFlag = 0x100000;
constexpr quint64 controlFlag = 0x40000;
// A moved control: |Δx| + |Δy| + |Δwidth| + |Δheight| above this moves its ring.
constexpr double moveSlack = 3;
// Frames this wide or narrower are ignored when rings are moved, so a collapsed control does not
// drag its ring along.
constexpr double narrowest = 2;
// One tick's reads of the controls together: well under a second even for an app that hangs.
constexpr qint64 tickBudgetMs = 1500;
constexpr double tickTimeout = 0.3;

// True at the first character that is neither a control character nor in U+F700 to U+F8FF, where
// macOS puts arrow and function keys. Tab (U+0009) and an arrow (U+F700) give false, "a" gives
// true, and an empty string gives false.
bool typesSomething(const QString& characters)
{
    for (const QChar c : characters) {
        const ushort u = c.unicode();
        if (c.category() == QChar::Other_Control || (u >= 0xF700 && u <= 0xF8FF))
            continue;
        return true;
    }
    return false;
}
} // namespace

// Return and keypad Enter are tested before the modifiers, so Command-Return still counts as
// returnKey, while Command-C is none. Shift is not in the mask, so a capital letter counts as
// typing.
KeyKind keyKind(const platform::InputEvent& e)
{
    if (e.keyCode == returnKeyCode || e.keyCode == keypadEnterKeyCode)
        return KeyKind::returnKey;
    if (e.flags & (commandFlag | controlFlag))
        return KeyKind::none;
    return typesSomething(e.characters) ? KeyKind::typing : KeyKind::none;
}

// A key waiting for its focus lookup. The generation is the one current when the key was pressed,
// so a key from before a reset is dropped when its turn comes.
struct GuideFollow::Pending {
    KeyKind kind = KeyKind::none;
    quint64 generation = 0;
};

// The result of one tick, filled by the worker and read by applyTick only after the worker has
// finished, so it needs no lock. An empty optional means the value was not asked for or could not
// be read.
struct GuideFollow::TickRead {
    std::optional<QString> lookedTitle; // the looked-at app's window now (front only)
    std::optional<QString> frontTitle;  // the app in front's window now (all windows)
    bool pageChanged = false;
    QList<std::pair<int, std::optional<platform::AxRect>>> frames;
    std::optional<QString> url;
    QHash<int, QString> boxes;
    // Without the watch: the click's marks each open click step's control shows now.
    QHash<int, quint8> took;
};

namespace {
// A click's marks on a control, where no app is told of another's clicks (Wayland): it has the
// keyboard focus (1), or what it holds shows (2: a menu bar's item holds its menu's items, which
// show once it is open). Bounded as the tick's other reads.
quint8 clickMarks(BoundedAx& ax, const platform::AxElement& e, double timeout)
{
    quint8 marks = 0;
    if (ax.get(e, QStringLiteral("AXFocused"), timeout).value == platform::AxValue(true))
        marks |= 1;
    // At most the first four children are asked, and the loop ends at the first one showing, which
    // keeps a long menu from using up the tick's budget. A focused control with a showing child
    // gives 1 | 2 = 3.
    const platform::AxResult kids = ax.get(e, QStringLiteral("AXChildren"), timeout);
    if (const auto* list = std::get_if<QList<platform::AxElement>>(&kids.value))
        for (qsizetype i = 0; i < std::min<qsizetype>(list->size(), 4) && !(marks & 2); ++i)
            if (ax.get(list->at(i), QStringLiteral("AXShowing"), timeout).value == platform::AxValue(true))
                marks |= 2;
    return marks;
}
} // namespace

GuideFollow::GuideFollow(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.offload)
        deps_.offload = foundation::poolOffload();
}

GuideFollow::~GuideFollow()
{
    stopWatching();
    stopFollowing();
    scheduler().cancel(clickFocusTask_);
    scheduler().cancel(againTask_);
}

foundation::Scheduler& GuideFollow::scheduler() const
{
    return deps_.scheduler ? *deps_.scheduler : foundation::Scheduler::main();
}

platform::Defaults& GuideFollow::defaults() const
{
    return deps_.defaults ? *deps_.defaults : deps_.desktop->standardDefaults();
}

void GuideFollow::log(const QString& line) const
{
    if (deps_.log)
        deps_.log(line);
}

// The reset comes before the new pointer is stored: it cancels timers and raises the generation,
// so work begun for the old state finds itself stale instead of acting on the new one.
void GuideFollow::setState(GuideState* state)
{
    reset();
    deps_.state = state;
}

void GuideFollow::startFollowing()
{
    if (dryRun)
        return;
    // Stopping first keeps a single timer running however often this is called.
    stopFollowing();
    timer_ = scheduler().every(followTickMs, [this] { followTick(); });
    // Where clicks are looked for on the controls, what they show before any click is read now.
    if (watchRefused_)
        followTick();
}

void GuideFollow::stopFollowing()
{
    scheduler().cancel(timer_);
    timer_ = 0;
}

// Needs a state to be set, since the phase is read through it. Call it before startFollowing,
// which looks at watchRefused_ to decide on an immediate first tick.
void GuideFollow::watchForYou()
{
    if (dryRun)
        return;
    stopWatching();
    if (deps_.state->phase != GuideState::Phase::showing)
        return;
    token_ = deps_.desktop->monitors().addGlobal(platform::InputMask::leftMouseDown | platform::InputMask::keyDown,
                                                 [this](const platform::InputEvent& e) { onEvent(e); });
    // No token means the desktop gave no global monitor; followTick then looks for click marks on
    // the controls instead. The flag outlasts stopWatching and is cleared by reset.
    watchRefused_ = !token_;
}

void GuideFollow::stopWatching()
{
    if (token_)
        deps_.desktop->monitors().remove(*token_);
    token_.reset();
    keys_.clear();
}

void GuideFollow::reset()
{
    stopWatching();
    stopFollowing();
    scheduler().cancel(clickFocusTask_);
    scheduler().cancel(againTask_);
    clickFocusTask_ = againTask_ = 0;
    clickFocus.reset();
    elements.clear();
    tookBefore_.clear();
    watchRefused_ = false;
    // Offloaded reads cannot be called back, so raising the number is what makes their completions
    // drop the result.
    ++generation_;
}

void GuideFollow::onEvent(const platform::InputEvent& e)
{
    foundation::assertMainThread();
    if (e.type == platform::InputEvent::leftMouseDown) {
        const QList<platform::ScreenInfo> screens = deps_.desktop->screens().screens();
        // Event positions count up from the bottom, step targets down from the top, so y is
        // flipped against the top edge of the first screen. With maxY 900, an event at y 100
        // becomes 800.
        const double top = screens.isEmpty() ? 0 : screens.first().frame.maxY();
        act(guide_act::Click{{e.location.x, top - e.location.y}});
        return;
    }
    if (e.type != platform::InputEvent::keyDown)
        return;
    // Only the kind of key goes on; the characters stay in the event, which is dropped here.
    const KeyKind kind = keyKind(e);
    if (kind == KeyKind::none)
        return;
    // Finding the focused control needs an accessibility read, so the key is queued rather than
    // handled inside the event callback.
    keys_.push_back({kind, generation_});
    runNextKey();
}

// Looks up the focus for one key at a time, so keys reach act in the order they were pressed: a
// Return typed right after text cannot overtake it. Each completion starts the next key.
void GuideFollow::runNextKey()
{
    if (keyInFlight_ || keys_.empty())
        return;
    const Pending key = keys_.front();
    keys_.pop_front();
    keyInFlight_ = true;
    auto focus = std::make_shared<std::optional<Focus>>();
    platform::Accessibility* ax = &deps_.desktop->accessibility();
    deps_.offload(
        this, [ax, focus] { *focus = GuideScreen::focusNow(*ax); },
        [this, key, focus] {
            // Cleared even for a stale key, otherwise the queue would stay blocked after a reset.
            keyInFlight_ = false;
            if (key.generation == generation_) {
                const std::optional<Focus>& f = *focus;
                const std::optional<platform::AxRect> frame = f ? f->frame : std::nullopt;
                const bool text = f && f->text;
                // True when the focus is still on the element that the last matching click
                // focused.
                const bool afterClick = f && clickFocus && f->element == *clickFocus;
                if (key.kind == KeyKind::returnKey)
                    act(guide_act::ReturnKey{frame, text, afterClick});
                else
                    act(guide_act::Typed{frame, text, afterClick});
            }
            runNextKey();
        });
}

// Common entry for clicks, keys and click marks. crossing picks the step the act belongs to, and
// an act that matches none changes nothing. After a matching click the focus is read a little
// later and kept in clickFocus for the keys that follow.
void GuideFollow::act(const GuideAct& a)
{
    const std::optional<int> id = crossing(deps_.state->steps, a);
    if (!id)
        return;
    cross(*id);
    if (!std::holds_alternative<guide_act::Click>(a))
        return;
    // A newer click replaces a focus read still waiting on its timer, so two quick clicks lead to
    // one read.
    scheduler().cancel(clickFocusTask_);
    const quint64 generation = generation_;
    clickFocusTask_ = scheduler().after(clickFocusDelayMs, [this, generation] {
        clickFocusTask_ = 0;
        auto focus = std::make_shared<std::optional<Focus>>();
        platform::Accessibility* ax = &deps_.desktop->accessibility();
        deps_.offload(
            this, [ax, focus] { *focus = GuideScreen::focusNow(*ax); },
            [this, generation, focus] {
                if (generation != generation_)
                    return;
                if (*focus)
                    clickFocus = (*focus)->element;
                else
                    clickFocus.reset();
            });
    });
}

// Flips the step instead of setting it, so a second call for the same id opens it again. When no
// step is left open and the stream has ended, it either asks for another look or, if these were
// the last steps, ends the guide.
void GuideFollow::cross(int id)
{
    GuideState& s = *deps_.state;
    if (s.phase != GuideState::Phase::showing)
        return;
    // Edited as a copy and handed to publish, so the change goes through the state's own path
    // rather than around it.
    QList<GuideStep> steps = s.steps;
    const auto it = std::find_if(steps.begin(), steps.end(), [&](const GuideStep& t) { return t.id == id; });
    if (it == steps.end())
        return;
    it->done = !it->done;
    const bool done = it->done;
    s.publish(&GuideState::steps, std::move(steps));
    log(QStringLiteral("guide: step %1 %2").arg(id).arg(done ? QStringLiteral("done") : QStringLiteral("not done")));
    emit ringsRequested();
    emit bubbleRequested();
    // While steps are still streaming in, a fully crossed list is not the end, as more may follow.
    if (std::any_of(s.steps.begin(), s.steps.end(), [](const GuideStep& t) { return !t.done; }) || s.streaming)
        return;
    stopWatching();
    if (!s.last) {
        scheduler().cancel(againTask_);
        const quint64 generation = generation_;
        againTask_ = scheduler().after(againDelayMs, [this, generation] {
            againTask_ = 0;
            const GuideState& st = *deps_.state;
            // Checked again after the delay, because a step may have been opened again meanwhile.
            const bool allDone
                = std::all_of(st.steps.begin(), st.steps.end(), [](const GuideStep& t) { return t.done; });
            if (generation == generation_ && allDone && st.phase == GuideState::Phase::showing)
                emit lookRequested(!st.runID.has_value(), false);
        });
        return;
    }
    // Set before the phase, so the closing words are in place once the phase turns to done.
    s.say = s.after.isEmpty() ? QStringLiteral("All done.") : s.after;
    s.publish(&GuideState::phase, GuideState::Phase::done);
    emit ringsCleared();
    emit bubbleRequested();
}

void GuideFollow::crossByOutcome(const std::optional<QString>& url,
                                 const std::function<std::optional<QString>(int)>& boxText)
{
    // The full list of hits is taken before the first crossing, since cross replaces the steps
    // that were tested.
    const QList<int> hits = outcomeHits(deps_.state->steps, url, boxText);
    if (hits.isEmpty())
        return;
    QStringList ids;
    for (int id : hits)
        ids << QString::number(id);
    log(QStringLiteral("guide: crossed off by what's on screen: [") + ids.join(QStringLiteral(", ")) + u']');
    for (int id : hits)
        cross(id);
}

void GuideFollow::lookAgain(bool changed)
{
    // With lookedAt empty, the next ticks have no title to compare, so one page change does not
    // ask for a look again every half second. It is cleared before the signal, so a value set by
    // the receiver is kept.
    lookedAt.reset();
    emit lookRequested(!deps_.state->runID.has_value(), changed);
}

// Gathers on the main thread what the worker needs, as copies, then offloads the reads. Only open
// steps with a known element take part; a step can land in more than one list.
void GuideFollow::followTick()
{
    const GuideState& s = *deps_.state;
    if (s.phase != GuideState::Phase::showing || tickInFlight_)
        return;
    const bool frontOnly = GuideSettings::frontOnly.get(defaults());
    const std::optional<LookedAt> looked = lookedAt;
    std::optional<qint64> frontPid;
    if (!frontOnly && looked)
        if (const std::optional<platform::RunningApp> front = deps_.screen->frontApp())
            frontPid = front->pid;
    std::optional<qint64> urlPid;
    if (looked)
        urlPid = looked->pid;
    else if (const std::optional<platform::RunningApp> front = deps_.desktop->workspace().frontmost())
        urlPid = front->pid;
    QList<std::pair<int, platform::AxElement>> controls;
    QList<std::pair<int, platform::AxElement>> boxes;
    QList<std::pair<int, platform::AxElement>> clicks;
    for (const GuideStep& step : s.steps) {
        const auto e = elements.constFind(step.id);
        if (step.done || e == elements.constEnd())
            continue;
        if (step.target)
            controls.append({step.id, *e});
        // The watch sees the clicks where the desktop lets it; elsewhere their marks are looked for.
        if (step.target && step.kind == GuideStep::Kind::click && watchRefused_)
            clicks.append({step.id, *e});
        // Only typing that needs no Enter can be judged by the box's text alone.
        if (step.kind == GuideStep::Kind::type && !step.thenEnter && step.value())
            boxes.append({step.id, *e});
    }

    tickInFlight_ = true;
    auto read = std::make_shared<TickRead>();
    // The worker reads through the desktop alone, which outlives the guide's own objects.
    platform::Accessibility* ax = &deps_.desktop->accessibility();
    deps_.offload(
        this,
        [=] {
            if (frontOnly && looked && looked->title) {
                read->lookedTitle = GuideScreen::windowTitle(*ax, looked->pid);
                // A title that cannot be read does not count as a page change.
                read->pageChanged = read->lookedTitle && *read->lookedTitle != *looked->title;
            } else if (frontPid) {
                read->frontTitle = GuideScreen::windowTitle(*ax, *frontPid);
            }
            // applyTick asks for a new look in this case and uses nothing else from the read, so
            // the rest is skipped.
            if (read->pageChanged)
                return;
            ReadBudget budget(tickBudgetMs);
            BoundedAx bounded(*ax, budget);
            for (const auto& [id, e] : controls)
                read->frames.append({id, frameOf(bounded, e, tickTimeout)});
            for (const auto& [id, e] : boxes)
                if (const platform::AxResult v = bounded.get(e, QStringLiteral("AXValue"), tickTimeout);
                    v.get<QString>())
                    read->boxes.insert(id, *v.get<QString>());
            for (const auto& [id, e] : clicks)
                read->took.insert(id, clickMarks(bounded, e, tickTimeout));
            if (urlPid) {
                // The address gets its own budget, so slow controls cannot leave it without time.
                ReadBudget urlBudget(tickBudgetMs);
                BoundedAx urlAx(*ax, urlBudget);
                read->url = currentURL(urlAx, *urlPid);
            }
        },
        [this, read, generation = generation_] {
            // Cleared before the result is applied and whether or not it is stale, or following
            // would stop for good.
            tickInFlight_ = false;
            applyTick(*read, generation);
            emit ticked();
        });
}

// Order matters: a changed page ends the tick first, as the old steps no longer fit it. Then
// targets follow moved controls, so that the click marks after them use current positions, and
// outcomes come last.
void GuideFollow::applyTick(const TickRead& read, quint64 generation)
{
    GuideState& s = *deps_.state;
    if (generation != generation_ || s.phase != GuideState::Phase::showing)
        return;
    if (read.pageChanged) {
        log(QStringLiteral("guide: the page changed, looking again"));
        lookAgain(true);
        return;
    }
    if (lookedAt && read.frontTitle && !lookedTitles.contains(*read.frontTitle)) {
        log(QStringLiteral("guide: a new page in front, looking again"));
        lookAgain(true);
        return;
    }
    if (!s.steps.isEmpty()) {
        QList<GuideStep> steps = s.steps;
        bool moved = false;
        for (const auto& [id, frame] : read.frames) {
            const auto it
                = std::find_if(steps.begin(), steps.end(), [id = id](const GuideStep& t) { return t.id == id; });
            if (it == steps.end() || it->done || !it->target || !frame || frame->width <= narrowest)
                continue;
            const platform::AxRect& t = *it->target;
            // Measured against the last published target, not the last tick. A shift of 2 + 1 = 3
            // leaves the ring in place, but a control creeping 2 per tick reaches 4 on the second
            // and moves it.
            const double shift = std::abs(frame->x - t.x) + std::abs(frame->y - t.y) + std::abs(frame->width - t.width)
                                 + std::abs(frame->height - t.height);
            if (shift > moveSlack) {
                it->target = *frame;
                moved = true;
            }
        }
        if (moved) {
            s.publish(&GuideState::steps, std::move(steps));
            log(QStringLiteral("guide: a control moved, rings follow"));
            emit ringsRequested();
            emit bubbleRequested();
        }
    }
    // A control that shows a click's mark it did not show at the tick before: the person's click
    // on it. What it showed at the first tick counts as before (the box that had the keyboard).
    if (tookBefore_.isEmpty() && !read.took.isEmpty())
        log(QStringLiteral("guide: watching the ringed controls for clicks (this desktop tells no app of "
                           "another's clicks)"));
    for (auto it = read.took.constBegin(); it != read.took.constEnd(); ++it) {
        // A control seen for the first time is compared with itself, so it never counts as
        // clicked. After that only new marks count: from 1 to 3, 3 & ~1 = 2 is a click, while from
        // 3 to 1 nothing is left.
        const quint8 before = tookBefore_.value(it.key(), it.value());
        tookBefore_.insert(it.key(), it.value());
        if (!(it.value() & ~before))
            continue;
        // Searched anew on each turn, because act may publish a new step list and leave older
        // iterators invalid.
        const auto step
            = std::find_if(s.steps.begin(), s.steps.end(), [id = it.key()](const GuideStep& t) { return t.id == id; });
        if (step == s.steps.end() || step->done || !step->target)
            continue;
        log(QStringLiteral("guide: step %1's control took a click").arg(it.key()));
        // The middle of the target stands in for the mouse position, so the mark takes the same
        // path as a real click.
        act(guide_act::Click{{step->target->midX(), step->target->midY()}});
        if (s.phase != GuideState::Phase::showing)
            return;
    }
    const QHash<int, QString> boxes = read.boxes;
    // A box that could not be read gives nothing, which keeps it apart from a box that was read
    // and is empty.
    crossByOutcome(read.url, [&boxes](int id) -> std::optional<QString> {
        const auto it = boxes.constFind(id);
        return it == boxes.constEnd() ? std::nullopt : std::optional(*it);
    });
}

} // namespace Guide
