/*
 * Simulates a whole desktop in memory: apps, windows and accessibility elements that refer to each
 * other by id, plus keyboard, mouse, pasteboard and links. Accessibility calls pass through
 * request(), which checks the permission, lets the app's latency elapse on the clock and then
 * answers under the lock. Simulated input changes the front app and is reported to the global
 * monitors. Delayed effects go through later() and find their targets again by id when they run.
 * lock_ guards this state and is taken again by nested calls on the same thread, so it has to be
 * recursive; methods ending in Locked expect it to be held.
 */
#include "platform/sim/sim_desktop.h"

#include "platform/keys.h"
#include "platform/sim/sim_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QTextBoundaryFinder>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace platform::sim {

namespace {
// Elements of the simulation carry this backend number.
constexpr quint64 simBackend = 0x51;
// Pid of the system-wide element. request() charges it the latency of the front app, and read()
// answers just the two focus questions for it.
constexpr qint64 systemWidePid = -1;

// Negative delays become 0 and the rest is rounded to the nearest millisecond: 0.0006 s gives 1,
// 0.0004 s gives 0.
qint64 ms(double seconds) { return qint64(std::llround(std::max(0.0, seconds) * 1000)); }

// The left and top edges belong to the rectangle, the right and bottom ones do not, so a point on
// the border between two adjoining elements falls into just one of them.
bool contains(const AxRect& r, AxPoint p) { return p.x >= r.x && p.x < r.maxX() && p.y >= r.y && p.y < r.maxY(); }

// The text without its last user-perceived character.
QString dropLastGrapheme(const QString& text)
{
    if (text.isEmpty())
        return text;
    // One visible character can span several QChars, such as an emoji or a letter with a combining
    // accent. Cutting a single QChar would leave a broken remainder, so the cut is made at the
    // last grapheme boundary.
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    f.toEnd();
    const qsizetype cut = f.toPreviousBoundary();
    return text.left(std::max<qsizetype>(cut, 0));
}
} // namespace

SimDesktop::SimDesktop(std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<RealClock>()), selfPid_(QCoreApplication::applicationPid())
{
    // The permissions get a scheduling function instead of a timer of their own, so their delays
    // run on the same clock as the rest of the desktop and a manual clock moves both.
    privacy_ = std::make_shared<SimPrivacy>(
        [this](qint64 ms, std::function<void()> fn) { clock_->after(ms, std::move(fn)); });
    dialogs_ = std::make_shared<SimDialogs>();
}

SimDesktop::~SimDesktop() = default;

SimDialogs& SimDesktop::dialogs() const { return *dialogs_; }

// Builds a handle from ids without looking anything up; whether the element still exists is
// decided when a request uses it. Node 0 stands for the application itself.
AxElement SimDesktop::axFor(qint64 pid, quint64 node, double timeout) const
{
    AxElement e;
    e.backend = simBackend;
    e.pid = pid;
    e.node = node;
    e.timeout = timeout;
    return e;
}

AxElement SimDesktop::elementFor(quint64 id) const
{
    std::lock_guard l(lock_);
    auto it = elements_.find(id);
    return it == elements_.end() ? AxElement{} : axFor(it->pid, id, AxElement::defaultTimeout);
}

// The result points into the container, so use it only under the lock and do not keep it across
// code that may add or remove apps. Delayed work captures the pid and asks again.
SimApp* SimDesktop::appLocked(qint64 pid)
{
    auto it = apps_.find(pid);
    return it == apps_.end() ? nullptr : &*it;
}

// As with appLocked(), the pointer is for immediate use under the lock. Keep the id instead when
// elements may be added in between.
SimElement* SimDesktop::elementLocked(quint64 id)
{
    auto it = elements_.find(id);
    return it == elements_.end() ? nullptr : &*it;
}

QList<SimApp> SimDesktop::apps() const
{
    std::lock_guard l(lock_);
    QList<SimApp> out;
    for (qint64 pid : appOrder_)
        out << apps_[pid];
    return out;
}

std::optional<SimApp> SimDesktop::app(qint64 pid) const
{
    std::lock_guard l(lock_);
    auto it = apps_.find(pid);
    return it == apps_.end() ? std::nullopt : std::optional<SimApp>(*it);
}

// When several running apps share the bundle id, the first one in appOrder_ is returned.
std::optional<SimApp> SimDesktop::app(const QString& bundleId) const
{
    std::lock_guard l(lock_);
    for (qint64 pid : appOrder_)
        if (apps_[pid].bundleId == bundleId)
            return apps_[pid];
    return std::nullopt;
}

std::optional<SimElement> SimDesktop::element(quint64 id) const
{
    std::lock_guard l(lock_);
    auto it = elements_.find(id);
    return it == elements_.end() ? std::nullopt : std::optional<SimElement>(*it);
}

// Handles of another backend are refused even if their node number happens to exist here. Node 0
// is an application, which has no SimElement behind it.
std::optional<SimElement> SimDesktop::element(const AxElement& e) const
{
    if (e.backend != simBackend || e.node == 0)
        return std::nullopt;
    return element(e.node);
}

std::optional<qint64> SimDesktop::frontmostPid() const
{
    std::lock_guard l(lock_);
    return front_;
}

// With an empty role the label is first tried as a key in keys_, and a hit is returned without
// comparing its pid. Otherwise the role must match exactly, and the label may equal the
// description, title, placeholder or key. An empty label takes the first element of that role.
AxElement SimDesktop::find(qint64 pid, const QString& role, const QString& label) const
{
    std::lock_guard l(lock_);
    if (role.isEmpty() && keys_.contains(label))
        return elementFor(keys_.value(label));
    // Sorted so that the lowest id wins when several elements match, whatever order the container
    // keeps them in. This makes the result repeatable between runs.
    QList<quint64> ids = elements_.keys();
    std::sort(ids.begin(), ids.end());
    for (quint64 id : ids) {
        const SimElement& e = elements_[id];
        if (e.pid != pid || e.role != role)
            continue;
        if (label.isEmpty() || e.description == label || e.title == label || e.placeholder == label || e.key == label)
            return axFor(pid, id, AxElement::defaultTimeout);
    }
    return {};
}

QList<QJsonObject> SimDesktop::record() const
{
    std::lock_guard l(lock_);
    return record_;
}

// Adds one effect to the record in memory and, when a path is set, to a file holding one compact
// JSON object per line. Callers often hold the lock already, so entries stand in the order in
// which the effects happened.
void SimDesktop::note(const QString& effect, QJsonObject fields)
{
    std::lock_guard l(lock_);
    // The record counts in seconds on the simulation's clock, so 1500 ms is written as 1.5.
    fields.insert(QStringLiteral("t"), clock_->nowMs() / 1000.0);
    fields.insert(QStringLiteral("effect"), effect);
    record_.append(fields);
    if (recordPath_.isEmpty())
        return;
    // Appended and closed at once, so a check reading the file after the process ends sees it all.
    QFile f(recordPath_);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
}

// Schedules an effect on the clock. The function runs later without the lock, so it must take it
// itself and look up its app and elements again by id, since they may be gone by then. With the
// manual clock even a zero delay waits for the next advance().
void SimDesktop::later(SimDelay delay, std::function<void()> fn)
{
    if (!delay)
        return; // "never"
    clock_->after(ms(*delay), std::move(fn));
}

// Has an effect only when the desktop runs on a manual clock; with another clock the call does
// nothing.
void SimDesktop::advance(double seconds)
{
    if (ManualClock* m = manualClock())
        m->advance(ms(seconds));
}

// The role alone decides what counts as a text field. Typing, pasting, writing AXValue and focus
// by click all depend on this test.
bool SimDesktop::isText(const SimElement& e) const
{
    return e.role == QLatin1String("AXTextArea") || e.role == QLatin1String("AXTextField")
           || e.role == QLatin1String("AXComboBox") || e.role == QLatin1String("AXSearchField");
}

// ---------------------------------------------------------------------------------------------
// Z-order, focus and activation

QList<const SimWindow*> SimDesktop::zOrderLocked() const
{
    // These pointers lead into windows_, so the list is for use under the lock and before windows
    // are added or removed.
    QList<const SimWindow*> out;
    for (const SimWindow& w : windows_)
        if (w.visible && !w.minimized)
            out << &w;
    // Front to back: a higher layer comes before a lower one whatever their age, and within a
    // layer the window raised last comes first.
    std::sort(out.begin(), out.end(), [](const SimWindow* a, const SimWindow* b) {
        return a->layer != b->layer ? a->layer > b->layer : a->recency > b->recency;
    });
    return out;
}

// Moves the focus inside one app; an unknown element or one of another app changes nothing. The
// focused window follows the element, except when the element belongs to no window. The stacking
// order stays as it is, so raising the window is a separate step.
void SimDesktop::focusLocked(SimApp& app, quint64 id)
{
    SimElement* e = elementLocked(id);
    if (!e || e->pid != app.pid)
        return;
    app.focusedElement = id;
    if (e->window)
        app.focusedWindow = e->window;
}

void SimDesktop::bringToFrontLocked(SimApp& app, bool announce)
{
    // Has to be worked out before front_ is overwritten, or the app would always look as if it had
    // been in front already.
    const bool changed = announce && front_ != app.pid;
    front_ = app.pid;
    // Its windows come up together, the focused one on top.
    QList<quint64> order = app.windows;
    // With windows 1, 2 and 3 and the focus in 1, the order becomes 2, 3, 1. Each takes the next
    // recency number in turn, so window 1 gets the highest and ends on top.
    if (order.removeOne(app.focusedWindow))
        order.append(app.focusedWindow);
    for (quint64 n : order)
        windows_[n].recency = ++recency_;
    // The announcement goes through the clock rather than being made here, where the lock is held
    // and the change is half way through a caller's work. The weak pointer lets it lapse if the
    // object is destroyed first. The app's details are those of this moment.
    if (changed)
        clock_->after(0, [self = weak_from_this(), running = app.running()] {
            if (auto s = self.lock())
                s->emitActivated(running);
        });
}

// Answers true as soon as the app is known, before anything has come to the front. The switch
// follows after the app's activation delay, and an app whose delay is unset never comes forward.
// This lets callers be tested against slow and unwilling apps.
bool SimDesktop::requestActivation(qint64 pid)
{
    std::lock_guard l(lock_);
    SimApp* a = appLocked(pid);
    if (!a)
        return false;
    note(QStringLiteral("activate"), {{QStringLiteral("bundle"), a->bundleId}, {QStringLiteral("pid"), pid}});
    later(a->activation, [this, pid] {
        // The app is looked up afresh, because it may have quit during the delay.
        std::lock_guard relock(lock_);
        if (SimApp* app = appLocked(pid))
            bringToFrontLocked(*app);
    });
    return true;
}

// Switches at once, without the app's activation delay and without an entry in the record, unlike
// requestActivation(). An unknown bundle id changes nothing.
void SimDesktop::activate(const QString& bundleId)
{
    std::lock_guard l(lock_);
    for (qint64 pid : appOrder_)
        if (apps_[pid].bundleId == bundleId) {
            bringToFrontLocked(apps_[pid]);
            return;
        }
}

void SimDesktop::moveWindow(qint64 pid, quint64 number, double dx, double dy)
{
    std::lock_guard l(lock_);
    const auto w = windows_.find(number);
    if (w == windows_.end() || w->pid != pid)
        return;
    w->frame.x += dx;
    w->frame.y += dy;
    // Element frames are in screen coordinates, not relative to their window, so they have to be
    // shifted by the same amount. Left behind, they would no longer be found by clicks inside the
    // moved window.
    for (SimElement& e : elements_)
        if (e.pid == pid && e.window == number) {
            e.frame.x += dx;
            e.frame.y += dy;
        }
}

void SimDesktop::activateSelf()
{
    std::lock_guard l(lock_);
    // Repeated calls while we are in front already must not announce the activation again.
    if (front_ == selfPid_)
        return;
    front_ = selfPid_;
    // As in bringToFrontLocked(), listeners hear of it through the clock. Our own entry is asked
    // from the workspace at delivery, and both the object and its desktop may be gone by then.
    clock_->after(0, [self = weak_from_this()] {
        auto s = self.lock();
        auto d = s ? s->desktop_.lock() : nullptr;
        if (!d)
            return;
        if (const auto me = d->workspace().self())
            s->emitActivated(*me);
    });
}

// ---------------------------------------------------------------------------------------------
// Typing, keys and pasting

void SimDesktop::typeInto(SimApp& app, const QString& text)
{
    // Typing goes to the end of the focused element, as the model has no caret. It is lost when
    // nothing is focused, when the element is not a text field or when it is disabled. A field
    // without a value starts from the empty string.
    SimElement* e = elementLocked(app.focusedElement);
    if (!e || !isText(*e) || !e->enabled)
        return;
    e->value = e->value.value_or(QString()) + text;
}

// A field that had no value holds an empty string afterwards, so reading its AXValue then succeeds
// instead of giving noValue.
void SimDesktop::backspace(SimApp& app)
{
    SimElement* e = elementLocked(app.focusedElement);
    if (!e || !isText(*e) || !e->enabled)
        return;
    e->value = dropLastGrapheme(e->value.value_or(QString()));
}

void SimDesktop::pasteInto(SimApp& app)
{
    SimElement* target = elementLocked(app.focusedElement);
    if (!target || !isText(*target))
        return;
    // Just the ids are kept for the delayed part, since element pointers may not survive until the
    // paste lands.
    const quint64 box = target->id;
    const qint64 pid = app.pid;
    // Text wins over a picture when the pasteboard offers both. It is read now and carried along,
    // so a pasteboard changed or restored before the landing does not alter what arrives. That
    // holds for text only; the picture's bytes are not used at all.
    if (const std::optional<QString> text = general_->string()) {
        later(app.landing, [this, pid, box, text = *text] {
            std::lock_guard l(lock_);
            if (SimElement* e = elementLocked(box)) {
                e->value = e->value.value_or(QString()) + text;
                note(QStringLiteral("landed"), {{QStringLiteral("pid"), pid},
                                                {QStringLiteral("kind"), QStringLiteral("text")},
                                                {QStringLiteral("text"), text}});
            }
        });
        return;
    }
    const QStringList types = general_->types();
    if (!types.contains(PasteboardType::png) && !types.contains(PasteboardType::tiff))
        return;
    // A picture lands as new elements under the box's grandparent, standing for the composer. If
    // the box has no such ancestor by then, nothing is added and nothing is recorded.
    later(app.pictureLanding, [this, pid, box] {
        std::lock_guard l(lock_);
        SimElement* e = elementLocked(box);
        SimElement* parent = e ? elementLocked(e->parent) : nullptr;
        SimElement* grand = parent ? elementLocked(parent->parent) : nullptr;
        if (!grand)
            return;
        // The picture sits beside the box, so the composer grows by its height.
        const AxRect boxFrame = e->frame;
        // Moving the top up by as much as the height grows keeps the bottom edge in place: y 500
        // with height 100 becomes y 436 with height 164, and both end at 600.
        grand->frame.y -= 64;
        grand->frame.height += 64;
        // Taken out before add() is called, because adding elements may move the stored ones and
        // leave e, parent and grand pointing nowhere.
        const quint64 g = grand->id;
        const quint64 window = grand->window;
        SimElement image;
        image.role = QStringLiteral("AXImage");
        image.description = QStringLiteral("Pasted image");
        // The picture is 56 high and starts 60 above the box, which leaves a gap of 4 between
        // them.
        image.frame = {boxFrame.x, boxFrame.y - 60, 56, 56};
        image.window = window;
        image.pid = pid;
        add(image, g);
        SimElement remove;
        remove.role = QStringLiteral("AXButton");
        remove.description = QStringLiteral("Remove");
        // The button covers 44 to 60 across, counted from the box's left edge, while the picture
        // ends at 56. It therefore overlaps the picture's top right corner and sticks out a
        // little.
        remove.frame = {boxFrame.x + 44, boxFrame.y - 62, 16, 16};
        remove.window = window;
        remove.pid = pid;
        add(remove, g);
        note(QStringLiteral("landed"),
             {{QStringLiteral("pid"), pid}, {QStringLiteral("kind"), QStringLiteral("picture")}});
    });
}

// Sends what the box holds when the delay has passed, not what it held at the request, so a paste
// landing in between is sent too. An empty box sends nothing and leaves no entry in the record.
void SimDesktop::sendMessage(SimApp& app)
{
    const qint64 pid = app.pid;
    later(app.send, [this, pid] {
        std::lock_guard l(lock_);
        SimApp* a = appLocked(pid);
        SimElement* box = a ? elementLocked(a->box) : nullptr;
        if (!box || box->value.value_or(QString()).isEmpty())
            return;
        const QString text = *box->value;
        box->value = QString();
        // An app without a transcript still counts as having sent: the box is emptied and the
        // entry written, only no message element appears.
        if (SimElement* t = elementLocked(a->transcript)) {
            SimElement message;
            message.role = QStringLiteral("AXStaticText");
            message.value = text;
            message.window = t->window;
            message.pid = pid;
            // Messages are stacked by the number of children already there. The first starts 10
            // below the transcript's top and the third at 10 + 30 * 2 = 70; each is 26 high, so 4
            // remain between them.
            message.frame = {t->frame.x + 10, t->frame.y + 10 + 30.0 * t->children.size(), t->frame.width - 20, 26};
            add(message, t->id);
        }
        note(QStringLiteral("sent"), {{QStringLiteral("pid"), pid}, {QStringLiteral("text"), text}});
    });
}

// Carries out an element's scripted reactions in order, under the caller's lock. A target is a key
// that keys_ turns into an element id, though some kinds use it as a title or a bundle id instead.
// Unknown kinds are passed over. Sending and pasting follow the app's own delays, so later actions
// in the list may take effect before them.
void SimDesktop::runActions(SimApp& app, const QList<SimAction>& actions)
{
    for (const SimAction& a : actions) {
        const quint64 target = keys_.value(a.target);
        if (a.kind == QLatin1String("focus")) {
            focusLocked(app, target);
        } else if (a.kind == QLatin1String("setValue")) {
            if (SimElement* e = elementLocked(target))
                e->value = a.text;
        } else if (a.kind == QLatin1String("send")) {
            // The target is not used here: the message is taken from the app's own box.
            sendMessage(app);
        } else if (a.kind == QLatin1String("paste")) {
            pasteInto(app);
        } else if (a.kind == QLatin1String("navigate")) {
            // Acts on the focused window, else on the app's first one. The text becomes the
            // document, and the target, when given, the title; without one the document serves as
            // both.
            quint64 n = app.focusedWindow ? app.focusedWindow : (app.windows.isEmpty() ? 0 : app.windows.first());
            if (windows_.contains(n)) {
                windows_[n].document = a.text;
                windows_[n].title = a.target.isEmpty() ? a.text : a.target;
            }
        } else if (a.kind == QLatin1String("show") || a.kind == QLatin1String("hide")) {
            if (SimElement* e = elementLocked(target))
                e->hidden = a.kind == QLatin1String("hide");
        } else if (a.kind == QLatin1String("openWindow")) {
            // Each new window sits 24 to the right of and below the app's last one and has its
            // size. For an app without windows the fallback frame gives a first window at 124,
            // 124.
            const AxRect f = app.windows.isEmpty() ? AxRect{100, 100, 800, 600} : windows_[app.windows.last()].frame;
            SimWindow& w = addWindow(app, a.text, {f.x + 24, f.y + 24, f.width, f.height});
            // Set before the app comes forward, because bringToFrontLocked() puts the focused
            // window on top of the others.
            app.focusedWindow = w.number;
            bringToFrontLocked(app);
        } else if (a.kind == QLatin1String("activate")) {
            // An empty target means the app that runs the action. If several apps share the bundle
            // id they all come forward in turn, and the last one stays in front.
            for (qint64 pid : appOrder_)
                if (apps_[pid].bundleId == a.target || (a.target.isEmpty() && pid == app.pid))
                    bringToFrontLocked(apps_[pid]);
        }
    }
}

// Plays a key that our program posts. It is recorded even when no app takes it, and the global
// monitors are not told, unlike with key() and type(). The result is true in each case, as it
// speaks for the posting and not for its effect.
bool SimDesktop::postKey(const KeyEvent& k)
{
    std::lock_guard l(lock_);
    note(QStringLiteral("key"), {{QStringLiteral("code"), k.macKeyCode},
                                 {QStringLiteral("flags"), qint64(k.flags)},
                                 {QStringLiteral("down"), k.down}});
    // Releases are recorded but do nothing more, or each posted press and release would type
    // twice.
    if (!k.down || !front_)
        return true;
    SimApp* a = appLocked(*front_);
    if (!a)
        return true;
    const bool command = k.flags & ModifierFlag::command;
    if (command && k.macKeyCode == MacKey::v) {
        pasteInto(*a);
    } else if (k.macKeyCode == MacKey::deleteKey) {
        backspace(*a);
    } else if (k.macKeyCode == MacKey::returnKey || k.macKeyCode == MacKey::keypadEnter) {
        if (SimElement* e = elementLocked(a->focusedElement))
            runActions(*a, e->onReturn);
    } else if (!command && !(k.flags & ModifierFlag::control)) {
        // Shortcuts held with command or control insert nothing, and the isPrint() test keeps out
        // keys whose characters are control codes.
        const QString chars = KeyTable::characters(k.macKeyCode, k.flags);
        if (!chars.isEmpty() && chars.at(0).isPrint())
            typeInto(*a, chars);
    }
    return true;
}

// The user's own typing reaches the front app and the global monitors.
void SimDesktop::userKey(int code, quint64 flags, const QString& chars)
{
    InputEvent e;
    e.type = InputEvent::keyDown;
    e.keyCode = code;
    // Modifiers held down through flags() count for each later key, on top of those passed with
    // the key itself.
    e.flags = flags | heldFlags_;
    e.characters = chars;
    e.charactersIgnoringModifiers = KeyTable::characters(code, 0);
    // The pointer is kept with its origin at the top left, while events carry it from the bottom
    // left. The flip needs the height of the first screen; without screens 0 is used.
    e.location = toNs(pointer_, screens_.isEmpty() ? 0 : screens_.first().axFrame.height);
    emitGlobal(e);
}

// Types one visible character at a time, so an emoji of several code units arrives as one key
// event. The app gets the character before the monitors hear of it. The front app is looked up
// anew for each character, because a monitor's handler may have brought another one forward.
void SimDesktop::type(const QString& text)
{
    std::lock_guard l(lock_);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = f.toNextBoundary(); end != -1; end = f.toNextBoundary()) {
        const QString g = text.mid(start, end - start);
        start = end;
        if (front_)
            if (SimApp* a = appLocked(*front_))
                typeInto(*a, g);
        // The key is chosen by the first code unit. A character that no key produces is sent with
        // code 0 and still carries its text in the event.
        const auto typed = KeyTable::forCharacter(g.at(0));
        userKey(typed ? typed->macKeyCode : 0, typed && typed->shift ? ModifierFlag::shift : 0, g);
    }
}

// The user's own key press: the front app reacts much as it does in postKey(), but nothing is
// added to the record, and the global monitors are told afterwards. The app's reaction looks at
// the flags passed in, not at modifiers held through flags().
void SimDesktop::key(int code, quint64 flags)
{
    std::lock_guard l(lock_);
    if (front_)
        if (SimApp* a = appLocked(*front_)) {
            if (code == MacKey::deleteKey)
                backspace(*a);
            else if (code == MacKey::returnKey || code == MacKey::keypadEnter) {
                if (SimElement* e = elementLocked(a->focusedElement))
                    runActions(*a, e->onReturn);
            } else if ((flags & ModifierFlag::command) && code == MacKey::v)
                pasteInto(*a);
            else if (!(flags & (ModifierFlag::command | ModifierFlag::control))) {
                const QString c = KeyTable::characters(code, flags);
                if (!c.isEmpty() && c.at(0).isPrint())
                    typeInto(*a, c);
            }
        }
    userKey(code, flags, KeyTable::characters(code, flags));
}

void SimDesktop::flags(quint64 mask)
{
    std::lock_guard l(lock_);
    const quint64 before = heldFlags_;
    heldFlags_ = mask;
    InputEvent e;
    e.type = InputEvent::flagsChanged;
    e.flags = mask;
    // The key whose press or release made the change.
    const quint64 moved = (before ^ mask) & ModifierFlag::independentMask;
    for (int code :
         {MacKey::command, MacKey::shift, MacKey::option, MacKey::control, MacKey::function, MacKey::capsLock})
        if (KeyTable::modifierOf(code) & moved) {
            e.keyCode = code;
            break;
        }
    e.location = toNs(pointer_, screens_.isEmpty() ? 0 : screens_.first().axFrame.height);
    emitGlobal(e);
}

// ---------------------------------------------------------------------------------------------
// Clicks and hit tests

quint64 SimDesktop::deepestAt(quint64 id, AxPoint p) const
{
    // Finds the innermost visible element at a point, starting from one the caller has already
    // matched. The first child that contains the point is followed without trying its siblings
    // afterwards. A child reaching beyond its parent's frame is not found out there, and a hidden
    // one hides its whole subtree.
    const auto it = elements_.find(id);
    if (it == elements_.end())
        return 0;
    // Later children are drawn over earlier ones, so they are tried first.
    for (qsizetype i = it->children.size() - 1; i >= 0; --i) {
        const auto c = elements_.find(it->children[i]);
        if (c == elements_.end() || c->hidden || !contains(c->frame, p))
            continue;
        return deepestAt(c->id, p);
    }
    return id;
}

// A user's click, played on the topmost window at that point, ours included. It brings the app
// forward, tells the monitors, and then focuses a text field or runs the actions of an enabled
// button or menu item. The result is the element hit, or an empty handle when the click met one of
// our own windows or no window.
AxElement SimDesktop::click(AxPoint p)
{
    std::lock_guard l(lock_);
    pointer_ = p;
    InputEvent ev;
    ev.type = InputEvent::leftMouseDown;
    ev.flags = heldFlags_;
    ev.location = toNs(p, screens_.isEmpty() ? 0 : screens_.first().axFrame.height);
    const QList<WindowInfo> list = windowList();
    for (const WindowInfo& w : list) {
        if (!contains(w.bounds, p))
            continue;
        if (w.ownerPid == selfPid_) {
            // A window of ours that lets clicks through (the guide's rings) is not there for
            // the mouse; any other takes the click.
            if (passesClicks(w.number))
                continue;
            // Returned before the event is sent out, since global monitors do not see clicks on
            // our own windows.
            return {};
        }
        const SimWindow& win = windows_[w.number];
        SimApp* a = appLocked(win.pid);
        if (!a)
            return {};
        const quint64 hit = deepestAt(win.element, p);
        // The clicked window has to be the focused one before the app comes forward; otherwise the
        // window focused earlier would be raised above it.
        a->focusedWindow = win.number;
        bringToFrontLocked(*a);
        // Sent after the switch on purpose: emitGlobal() stays silent while our process is in
        // front, so a click that leaves us for another app would go unheard if it were sent first.
        emitGlobal(ev);
        // Looked up after the monitors have run, because their handlers may have changed the
        // elements.
        SimElement* e = elementLocked(hit);
        if (e && isText(*e))
            focusLocked(*a, hit);
        else if (e && e->enabled && (e->role == QLatin1String("AXButton") || e->role == QLatin1String("AXMenuItem")))
            runActions(*a, e->onPress);
        return axFor(a->pid, hit, AxElement::defaultTimeout);
    }
    // A click beside all windows still reaches the monitors, unless we are in front, but no app is
    // activated.
    emitGlobal(ev);
    return {};
}

// Drags inside one of our own windows by sending it real Qt mouse events. False means the topmost
// window at the start point is not ours; the attempt is recorded either way. Events are delivered
// synchronously, so this has to be called on the GUI thread.
bool SimDesktop::drag(AxPoint from, AxPoint to)
{
    QPointer<QWindow> target;
    AxRect bounds;
    {
        std::lock_guard l(lock_);
        pointer_ = from;
        for (const WindowInfo& w : windowList()) {
            if (!contains(w.bounds, from))
                continue;
            // A window of another app on top ends the search, as it would receive the drag instead
            // of ours below it.
            if (w.ownerPid != selfPid_)
                break;
            for (const QPointer<QWindow>& own : ownWindows_)
                if (own && quint64(own->winId()) == w.number)
                    target = own;
            bounds = w.bounds;
            break;
        }
        note(QStringLiteral("drag"), {{QStringLiteral("from"), QJsonArray{from.x, from.y}},
                                      {QStringLiteral("to"), QJsonArray{to.x, to.y}},
                                      {QStringLiteral("own"), !target.isNull()}});
    }
    if (!target)
        return false;
    // Delivered outside the lock: the window's handlers may ask the desktop again.
    const auto send = [&](QEvent::Type type, AxPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        // A handler may destroy the window in the middle of the drag. The QPointer then turns null
        // and the remaining events are dropped.
        if (!target)
            return;
        const QPointF local(p.x - bounds.x, p.y - bounds.y);
        QMouseEvent e(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    constexpr int steps = 8;
    // Eight even steps, the last exactly at the end point: a drag from 0 to 80 moves to 10, 20 and
    // so on up to 80 and is released there.
    for (int i = 1; i <= steps; ++i)
        send(QEvent::MouseMove, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps},
             Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    std::lock_guard l(lock_);
    pointer_ = to;
    return true;
}

AxResult SimDesktop::hitTest(const AxElement& app, AxPoint point)
{
    // The platform takes the point in single precision.
    const AxPoint p{double(float(point.x)), double(float(point.y))};
    // Only the asked app's windows are considered, so it answers even where another app's window
    // covers the point. Where it has several windows, the frontmost one wins.
    return request(app, [&]() -> AxResult {
        const QList<const SimWindow*> order = zOrderLocked();
        for (const SimWindow* w : order) {
            if (w->pid != app.pid || !contains(w->frame, p))
                continue;
            return {AxError::success, axFor(w->pid, deepestAt(w->element, p), app.timeout)};
        }
        return {AxError::noValue, {}};
    });
}

// ---------------------------------------------------------------------------------------------
// Accessibility requests

AxResult SimDesktop::request(const AxElement& e, const std::function<AxResult()>& answer)
{
    // The gate for accessibility calls. The checks come first, then the waiting, then the answer,
    // and a refusal at the checks costs no time.
    if (e.backend != simBackend)
        return {AxError::invalidElement, {}};
    if (!privacy_->granted(Permission::accessibility))
        return {AxError::apiDisabled, {}};
    // Copied out so that the lock is free during the wait. Holding it would block other threads
    // for the whole latency.
    double latency = 0;
    bool hung = false;
    {
        std::lock_guard l(lock_);
        const qint64 pid = e.pid == systemWidePid ? front_.value_or(0) : e.pid;
        const SimApp* a = appLocked(pid);
        // A system-wide request goes on without a front app and then costs no latency; one to an
        // app that is not running fails at once.
        if (!a && e.pid != systemWidePid)
            return {AxError::invalidElement, {}};
        if (a) {
            latency = a->latency;
            hung = a->hung;
        }
    }
    if (hung) {
        // A hung app uses up the caller's full timeout: with a timeout of 2 seconds, 2000 ms pass
        // before the error.
        clock_->pass(ms(e.timeout));
        return {AxError::cannotComplete, {}};
    }
    clock_->pass(ms(latency));
    // The app may have changed or quit while time passed, so answers have to work from fresh
    // lookups and not from what was seen above.
    std::lock_guard l(lock_);
    return answer();
}

AxValue SimDesktop::valueOf(const SimElement& e, const QString& name, int* error) const
{
    *error = AxError::success;
    // An empty text counts as an attribute that exists without a value. This is a different error
    // from one the element does not have at all, which ends in attributeUnsupported at the bottom.
    auto text = [&](const QString& s) -> AxValue {
        if (s.isEmpty())
            *error = AxError::noValue;
        return s;
    };
    const double timeout = AxElement::defaultTimeout;
    // Set for window elements only. Their title, position and size come from the SimWindow rather
    // than the element's own fields, so moving or renaming the window shows here at once.
    const auto found = e.role == QLatin1String("AXWindow") ? windows_.constFind(e.window) : windows_.constEnd();
    const SimWindow* w = found != windows_.constEnd() ? &*found : nullptr;
    if (name == QLatin1String("AXRole"))
        return e.role;
    if (name == QLatin1String("AXSubrole"))
        return text(e.subrole);
    if (name == QLatin1String("AXTitle"))
        return w ? AxValue(w->title) : text(e.title);
    if (name == QLatin1String("AXDescription"))
        return text(e.description);
    if (name == QLatin1String("AXHelp"))
        return text(e.help);
    if (name == QLatin1String("AXIdentifier"))
        return text(e.identifier);
    if (name == QLatin1String("AXPlaceholderValue"))
        return text(e.placeholder);
    if (name == QLatin1String("AXValue")) {
        // A text field without a value says noValue, while other roles say they have no such
        // attribute. Callers can thus tell an empty input from a plain element.
        if (!e.value) {
            *error = isText(e) ? AxError::noValue : AxError::attributeUnsupported;
            return {};
        }
        return *e.value;
    }
    if (name == QLatin1String("AXEnabled"))
        return e.enabled;
    if (name == QLatin1String("AXFocused")) {
        const auto a = apps_.find(e.pid);
        return a != apps_.end() && a->focusedElement == e.id;
    }
    if (name == QLatin1String("AXPosition"))
        return AxPoint{w ? w->frame.x : e.frame.x, w ? w->frame.y : e.frame.y};
    if (name == QLatin1String("AXSize"))
        return AxSize{w ? w->frame.width : e.frame.width, w ? w->frame.height : e.frame.height};
    if (name == QLatin1String("AXChildren")) {
        QList<AxElement> out;
        for (quint64 c : e.children)
            if (!elements_[c].hidden)
                out << axFor(e.pid, c, timeout);
        return out;
    }
    if (name == QLatin1String("AXParent")) {
        // The chain upwards goes from the element to its parent, then to its window, then to the
        // application. A window element skips the middle step, as it would otherwise be its own
        // parent.
        if (e.parent)
            return axFor(e.pid, e.parent, timeout);
        if (e.window && !w)
            return axFor(e.pid, windows_[e.window].element, timeout);
        return axFor(e.pid, 0, timeout);
    }
    if (name == QLatin1String("AXWindow")) {
        if (!e.window) {
            *error = AxError::noValue;
            return {};
        }
        return axFor(e.pid, windows_[e.window].element, timeout);
    }
    // Other roles fall through to attributeUnsupported for these names. The defaults returned
    // along with noValue are not seen by callers, since read() and snapshot() drop the value when
    // an error is set.
    if (e.role == QLatin1String("AXMenuItem")) {
        if (name == QLatin1String("AXMenuItemCmdChar")) {
            if (!e.menuChar)
                *error = AxError::noValue;
            return e.menuChar.value_or(QString());
        }
        if (name == QLatin1String("AXMenuItemCmdModifiers")) {
            if (!e.menuModifiers)
                *error = AxError::noValue;
            return e.menuModifiers.value_or(0);
        }
        if (name == QLatin1String("AXMenuItemCmdGlyph")) {
            if (!e.menuGlyph)
                *error = AxError::noValue;
            return e.menuGlyph.value_or(0);
        }
    }
    if (w) {
        if (name == QLatin1String("AXMinimized"))
            return w->minimized;
        if (name == QLatin1String("AXMain"))
            return w->main;
        if (name == QLatin1String("AXDocument")) {
            if (!w->document)
                *error = AxError::noValue;
            return w->document.value_or(QString());
        }
    }
    *error = AxError::attributeUnsupported;
    return {};
}

// Answers one attribute for the system-wide element, an application (node 0) or an ordinary
// element, in that order. The elements it returns take over the timeout of the one asked, so a
// caller that shortened it keeps the short wait while following them.
AxResult SimDesktop::read(const AxElement& el, const QString& name)
{
    return request(el, [&]() -> AxResult {
        auto wrap = [&](AxElement x) {
            x.timeout = el.timeout;
            return x;
        };
        auto withTimeout = [&](AxValue v) {
            if (auto* x = std::get_if<AxElement>(&v))
                x->timeout = el.timeout;
            if (auto* list = std::get_if<QList<AxElement>>(&v))
                for (AxElement& x : *list)
                    x.timeout = el.timeout;
            return v;
        };
        if (el.pid == systemWidePid) {
            const SimApp* a = front_ ? appLocked(*front_) : nullptr;
            if (name == QLatin1String("AXFocusedUIElement") && a && a->focusedElement)
                return {AxError::success, wrap(axFor(a->pid, a->focusedElement, 0))};
            if (name == QLatin1String("AXFocusedApplication") && a)
                return {AxError::success, wrap(axFor(a->pid, 0, 0))};
            return {AxError::noValue, {}};
        }
        const SimApp* a = appLocked(el.pid);
        if (el.node == 0) {
            // Front to back as on the screen; invisible and minimized windows are left out.
            auto windowElements = [&] {
                QList<AxElement> out;
                for (const SimWindow* w : zOrderLocked())
                    if (w->pid == a->pid)
                        out << wrap(axFor(a->pid, w->element, 0));
                return out;
            };
            if (name == QLatin1String("AXRole"))
                return {AxError::success, QStringLiteral("AXApplication")};
            if (name == QLatin1String("AXTitle"))
                return {AxError::success, a->name};
            if (name == QLatin1String("AXFrontmost"))
                return {AxError::success, front_ == a->pid};
            if (name == QLatin1String("AXWindows"))
                return {AxError::success, windowElements()};
            if (name == QLatin1String("AXChildren")) {
                // An application's children are its windows, then its loose elements, then its
                // menu bar, so a walk from the application reaches the windows first.
                QList<AxElement> out = windowElements();
                for (quint64 c : a->children)
                    out << wrap(axFor(a->pid, c, 0));
                if (a->menuBar)
                    out << wrap(axFor(a->pid, a->menuBar, 0));
                return {AxError::success, out};
            }
            if (name == QLatin1String("AXFocusedWindow") || name == QLatin1String("AXMainWindow")) {
                quint64 n = a->focusedWindow;
                // Only visibility is checked, so a minimized window can be the focused one
                // although AXWindows does not list it.
                if (!windows_.contains(n) || !windows_[n].visible)
                    return {AxError::noValue, {}};
                return {AxError::success, wrap(axFor(a->pid, windows_[n].element, 0))};
            }
            if (name == QLatin1String("AXFocusedUIElement")) {
                if (!a->focusedElement)
                    return {AxError::noValue, {}};
                return {AxError::success, wrap(axFor(a->pid, a->focusedElement, 0))};
            }
            if (name == QLatin1String("AXMenuBar")) {
                if (!a->menuBar)
                    return {AxError::noValue, {}};
                return {AxError::success, wrap(axFor(a->pid, a->menuBar, 0))};
            }
            if (name == QLatin1String("AXExtrasMenuBar")) {
                if (a->extras.isEmpty())
                    return {AxError::noValue, {}};
                return {AxError::success, wrap(axFor(a->pid, a->extras.first(), 0))};
            }
            return {AxError::attributeUnsupported, {}};
        }
        const SimElement* e = elementLocked(el.node);
        // The node must still exist and belong to the pid in the handle, so a handle that mixes
        // the two is refused.
        if (!e || e->pid != el.pid)
            return {AxError::invalidElement, {}};
        int error = AxError::success;
        AxValue v = valueOf(*e, name, &error);
        if (error != AxError::success)
            return {error, {}};
        return {AxError::success, withTimeout(v)};
    });
}

void SimDesktop::setPlacesOnScreen(qint64 pid, bool onScreen)
{
    std::lock_guard l(lock_);
    if (SimApp* a = appLocked(pid))
        a->placesOnScreen = onScreen;
}

// An app that is not running counts as placing on screen; only a known one with the flag cleared
// says no.
bool SimDesktop::placesOnScreen(qint64 pid) const
{
    const std::optional<SimApp> a = app(pid);
    return !a || a->placesOnScreen;
}

// Changes an attribute if the element's role and the value's type both fit, and gives back an
// AxError code. Only accepted writes reach the record; a value of the wrong type is answered like
// an unknown attribute.
int SimDesktop::write(const AxElement& el, const QString& name, const AxValue& v)
{
    return request(el,
                   [&]() -> AxResult {
                       SimElement* e = elementLocked(el.node);
                       SimApp* a = appLocked(el.pid);
                       if (!e || !a)
                           return {AxError::invalidElement, {}};
                       SimWindow* w = e->role == QLatin1String("AXWindow") && windows_.contains(e->window)
                                          ? &windows_[e->window]
                                          : nullptr;
                       QJsonObject fields{{QStringLiteral("pid"), el.pid},
                                          {QStringLiteral("role"), e->role},
                                          {QStringLiteral("attribute"), name}};
                       if (name == QLatin1String("AXFocused") && std::holds_alternative<bool>(v)) {
                           // Writing false succeeds and is recorded, but the focus stays where it
                           // is.
                           if (std::get<bool>(v))
                               focusLocked(*a, e->id);
                           fields.insert(QStringLiteral("value"), std::get<bool>(v));
                       } else if (name == QLatin1String("AXValue") && std::holds_alternative<QString>(v)
                                  && isText(*e)) {
                           e->value = std::get<QString>(v);
                           fields.insert(QStringLiteral("value"), std::get<QString>(v));
                       } else if (name == QLatin1String("AXSelectedText") && std::holds_alternative<QString>(v)
                                  && isText(*e) && e->enabled && a->insertsText) {
                           // No caret in the model: typing goes at the end, and so does this.
                           e->value = e->value.value_or(QString()) + std::get<QString>(v);
                           fields.insert(QStringLiteral("value"), std::get<QString>(v));
                       } else if (name == QLatin1String("AXSize") && w && std::holds_alternative<AxSize>(v)) {
                           // The top-left corner stays where it is.
                           w->frame.width = std::get<AxSize>(v).width;
                           w->frame.height = std::get<AxSize>(v).height;
                           fields.insert(QStringLiteral("value"), QJsonArray{w->frame.width, w->frame.height});
                       } else if (name == QLatin1String("AXPosition") && w && std::holds_alternative<AxPoint>(v)) {
                           w->frame.x = std::get<AxPoint>(v).x;
                           w->frame.y = std::get<AxPoint>(v).y;
                           fields.insert(QStringLiteral("value"), QJsonArray{w->frame.x, w->frame.y});
                       } else if (name == QLatin1String("AXMinimized") && w && std::holds_alternative<bool>(v)) {
                           w->minimized = std::get<bool>(v);
                           fields.insert(QStringLiteral("value"), w->minimized);
                       } else if (name == QLatin1String("AXMain") && w && std::holds_alternative<bool>(v)) {
                           if (std::get<bool>(v)) {
                               // Makes the window the top one among its app's windows without
                               // bringing the app forward. As with AXFocused, false changes
                               // nothing.
                               a->focusedWindow = w->number;
                               w->recency = ++recency_;
                           }
                           fields.insert(QStringLiteral("value"), std::get<bool>(v));
                       } else {
                           return {AxError::attributeUnsupported, {}};
                       }
                       note(QStringLiteral("set"), fields);
                       return {AxError::success, {}};
                   })
        .error;
}

// Performs AXPress, or AXRaise on a window. A press runs the element's scripted actions and fails
// on a disabled element before anything is recorded.
int SimDesktop::press(const AxElement& el, const QString& action)
{
    return request(
               el,
               [&]() -> AxResult {
                   SimElement* e = elementLocked(el.node);
                   SimApp* a = appLocked(el.pid);
                   if (!e || !a)
                       return {AxError::invalidElement, {}};
                   if (action == QLatin1String("AXRaise") && e->role == QLatin1String("AXWindow")) {
                       a->focusedWindow = e->window;
                       // Puts the window on top of its layer, but leaves the front app as it is:
                       // raising does not activate.
                       windows_[e->window].recency = ++recency_;
                   } else if (action == QLatin1String("AXPress")) {
                       if (!e->enabled)
                           return {AxError::cannotComplete, {}};
                       // Copies: an action may add or remove elements.
                       const QList<SimAction> actions = e->onPress;
                       // Recorded before the actions run, so the press stands ahead of the effects
                       // it causes.
                       note(QStringLiteral("press"), {{QStringLiteral("pid"), el.pid},
                                                      {QStringLiteral("role"), e->role},
                                                      {QStringLiteral("title"), e->title},
                                                      {QStringLiteral("description"), e->description}});
                       runActions(*a, actions);
                       return {AxError::success, {}};
                   } else {
                       return {AxError::actionUnsupported, {}};
                   }
                   note(QStringLiteral("press"), {{QStringLiteral("pid"), el.pid}, {QStringLiteral("action"), action}});
                   return {AxError::success, {}};
               })
        .error;
}

// Reads a tree of elements with the given attributes, breadth first, into a flat list in which
// each node names its parent by index. The list is its own queue: the loop walks along it while
// children are appended at the end, so a parent stands before its children. No permission, a hung
// app or an unknown app gives an empty list.
QList<AxNode> SimDesktop::snapshot(const AxElement& root, const QStringList& attributes, int maxNodes,
                                   const AxDescend& descend)
{
    QList<AxNode> nodes;
    if (maxNodes <= 0)
        return nodes;
    // One round trip for the whole walk: the latency is paid once, a hung app costs the timeout.
    const AxResult r = request(root, [&]() -> AxResult { return {AxError::success, {}}; });
    if (!r.ok())
        return nodes;
    std::lock_guard l(lock_);
    // Reserved up front (walks budget a few thousand nodes): growing the list and each node's
    // values as the walk goes took two thirds of its time.
    nodes.reserve(qMin(maxNodes, 10000));
    nodes.append({root, -1, 0, {}});
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        // A copy, because appending children may reallocate the list. For the same reason the
        // values are reached through the index each time.
        const AxElement element = nodes[i].element;
        const SimElement* e = element.node ? elementLocked(element.node) : nullptr;
        nodes[i].values.reserve(attributes.size());
        for (const QString& name : attributes) {
            if (e) {
                int error = AxError::success;
                AxValue v = valueOf(*e, name, &error);
                if (auto* x = std::get_if<AxElement>(&v))
                    x->timeout = root.timeout;
                if (auto* list = std::get_if<QList<AxElement>>(&v))
                    for (AxElement& x : *list)
                        x.timeout = root.timeout;
                nodes[i].values.append(error == AxError::success ? AxResult{error, v} : AxResult{error, {}});
            } else {
                nodes[i].values.append(read(element, name));
            }
        }
        // A node at which descend says no, or which comes after the limit is reached, keeps its
        // values but gets no children. With maxNodes 3 and a root of five children, the result is
        // the root and the first two.
        if (nodes.size() >= maxNodes || (descend && !descend(nodes[i])))
            continue;
        QList<AxElement> children;
        if (e) {
            for (quint64 c : e->children)
                if (!elements_[c].hidden)
                    children << axFor(e->pid, c, root.timeout);
        } else if (const AxResult all = read(element, QStringLiteral("AXChildren")); all.ok()) {
            children = *all.get<QList<AxElement>>();
        }
        for (const AxElement& c : children) {
            if (nodes.size() >= maxNodes)
                break;
            nodes.append({c, int(i), nodes[i].depth + 1, {}});
        }
    }
    return nodes;
}

// ---------------------------------------------------------------------------------------------
// Window list, links, monitors, pasteboard, permissions

QList<WindowInfo> SimDesktop::windowList() const
{
    std::lock_guard l(lock_);
    struct Entry {
        WindowInfo info;
        qint64 recency;
    };
    QList<Entry> all;
    for (const SimWindow* w : zOrderLocked()) {
        const auto a = apps_.find(w->pid);
        // A window whose app is no longer listed stays in the list with an empty owner name.
        all.append(
            {{w->number, w->pid, w->layer, w->frame, a == apps_.end() ? QString() : a->name, w->title}, w->recency});
    }
    const OwnWindows levels;
    for (const QPointer<QWindow>& w : ownWindows_) {
        if (!w || !w->isVisible())
            continue;
        const AxRect bounds = axFromQt(QRectF(w->frameGeometry()), primaryGeometry());
        // Our windows take their numbers from the same recency counter as the simulated ones, so
        // the two kinds can be sorted together.
        all.append({{quint64(w->winId()), selfPid_, levels.level(w), bounds, QString(), w->title()},
                    ownRecency_.value(w.data())});
    }
    // zOrderLocked() ordered the simulated windows alone, so the merged list is sorted once more
    // by the same rule. On a tie the simulated window stays in front, since the sort is stable and
    // it was added first.
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        return a.info.layer != b.info.layer ? a.info.layer > b.info.layer : a.recency > b.recency;
    });
    QList<WindowInfo> out;
    for (const Entry& e : all)
        out << e.info;
    return out;
}

bool SimDesktop::passesClicks(quint64 number) const
{
    // On a Wayland session our windows are XWayland's, and the compositor gives each every click
    // inside its rectangle.
    if (privacy_->wayland())
        return false;
    for (const QPointer<QWindow>& w : ownWindows_)
        if (w && quint64(w->winId()) == number)
            return w->flags().testFlag(Qt::WindowTransparentForInput);
    return false;
}

// Lets the desktop know one of our real windows, so that it shows in the window list and can take
// clicks and drags. Noting a window again gives it a new recency and so raises it within its
// layer.
void SimDesktop::noteOwnWindow(QWindow* w)
{
    std::lock_guard l(lock_);
    if (!w)
        return;
    ownWindows_.removeIf([](const QPointer<QWindow>& p) { return p.isNull(); });
    if (!ownWindows_.contains(w))
        ownWindows_.append(w);
    ownRecency_[w] = ++recency_;
}

bool SimDesktop::takesLinks(const QString& scheme) const
{
    std::lock_guard l(lock_);
    // A scheme counts as handled unless it was set otherwise. Keys are looked up in lower case, as
    // URL schemes ignore case.
    return links_.value(scheme.toLower(), true);
}

bool SimDesktop::openUrl(const QUrl& url)
{
    std::lock_guard l(lock_);
    // Recorded first, so that links nobody takes are seen in the record too.
    note(QStringLiteral("url"), {{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}});
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("x-apple.systempreferences"))
        return privacy_->openPane(url.toString());
    // Other schemes count as opened without any further effect.
    if (scheme != QLatin1String("claude"))
        return true;
    SimApp* claude = nullptr;
    // The app is found by the template it was made from, not by its bundle id, and the first match
    // takes the link. Without one the opening fails.
    for (qint64 pid : appOrder_)
        if (apps_[pid].templateName == QLatin1String("claude")) {
            claude = &apps_[pid];
            break;
        }
    if (!claude)
        return false;
    if (url.path() == QLatin1String("/new")) {
        const QUrlQuery q(url);
        const QString prompt = q.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        // A new chat: the transcript empties and the prompt lands in the box.
        if (SimElement* t = elementLocked(claude->transcript)) {
            for (quint64 c : t->children)
                elements_.remove(c);
            t->children.clear();
        }
        // The box is emptied at once, while the prompt follows after the landing delay, so a
        // caller can observe the gap between the two.
        if (SimElement* box = elementLocked(claude->box))
            box->value = QString();
        const qint64 pid = claude->pid;
        later(claude->landing, [this, pid, prompt] {
            std::lock_guard relock(lock_);
            SimApp* a = appLocked(pid);
            if (SimElement* box = a ? elementLocked(a->box) : nullptr) {
                box->value = prompt;
                focusLocked(*a, box->id);
                note(QStringLiteral("landed"), {{QStringLiteral("pid"), pid},
                                                {QStringLiteral("kind"), QStringLiteral("link")},
                                                {QStringLiteral("text"), prompt}});
            }
        });
        // Coming to the front has its own delay, independent of the landing, so the prompt may
        // arrive before or after the app is in front.
        requestActivation(pid);
    }
    return true;
}

std::optional<MonitorToken> SimDesktop::addGlobal(quint64 mask, std::function<void(const InputEvent&)> handler)
{
    if (!privacy_->granted(Permission::input)) {
        // The flag stays set after the first refusal, so the message is logged once and not at
        // each attempt.
        if (!toldMonitors_.test_and_set())
            qInfo("platform: global input monitors refused by the simulated desktop (input monitoring not granted)");
        return std::nullopt;
    }
    std::lock_guard l(lock_);
    const MonitorToken t = nextToken_++;
    globals_.insert(t, {mask, std::move(handler)});
    return t;
}

void SimDesktop::removeGlobal(MonitorToken token)
{
    std::lock_guard l(lock_);
    globals_.remove(token);
}

void SimDesktop::emitGlobal(const InputEvent& e)
{
    // Global monitors never see what reaches our own windows.
    if (front_ == selfPid_)
        return;
    // Bit n of the mask stands for the event type numbered n; type 10, for example, is asked for
    // with 1024.
    const quint64 bit = 1ull << int(e.type);
    // Works on a copy, because a handler may add or remove monitors. One removed by an earlier
    // handler therefore still receives this event.
    const QList<Global> all = globals_.values();
    for (const Global& g : all)
        if ((g.mask & bit) && g.handler)
            g.handler(e);
}

Pasteboard& SimDesktop::general() const { return *general_; }

void SimDesktop::copy(const QString& text) { copyItems({PasteboardItem{{PasteboardType::string, text.toUtf8()}}}); }

void SimDesktop::copyItems(const QList<PasteboardItem>& items)
{
    // Works only on the in-memory pasteboard; with a different one the call changes nothing.
    if (auto* m = dynamic_cast<MemoryPasteboard*>(general_.get()))
        m->replaceFromOutside(items);
}

void SimDesktop::grant(Permission p, bool granted) { privacy_->set(p, granted); }

// Applies from the next request on. One that is already waiting read the flag before it began to
// wait.
void SimDesktop::setHung(qint64 pid, bool hung)
{
    std::lock_guard l(lock_);
    if (SimApp* a = appLocked(pid))
        a->hung = hung;
}

} // namespace platform::sim
