/*
 * Carries a screenshot highlight from key chord or button to a delivered picture. Key monitors, or
 * the desktop's own shortcut where some are refused, feed flagsChanged, which calls begin;
 * beginFromButton gets there without keys. begin makes one Selection per screen, and their
 * callbacks or the release of the keys lead to finish, which waits briefly, then has capture
 * write, read and route the picture. A non-empty panels_ means a highlight is up, and end empties
 * it. Callbacks that may run late hold a weak reference to alive_, and those tied to one highlight
 * compare its generation number too.
 */
#include "base/highlight/highlighter.h"

#include "base/foundation/private_temp.h"
#include "platform/capture.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/hotkeys.h"
#include "platform/privacy.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cmath>

namespace {
// Hands out a reference to the one pointer, so setShared can assign it and the destructor can
// clear it through the same function.
Highlighter*& sharedSlot()
{
    static Highlighter* h = nullptr;
    return h;
}

QString yesNo(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Whole points toward zero, as the capture's geometry takes them.
double whole(double v) { return std::trunc(v); }
} // namespace

const QList<Highlighter::Trigger>& Highlighter::triggers()
{
    // Each mask is the sum of two modifier bits, as describe lists them: 0x140000 is 0x40000 (⌃)
    // plus 0x100000 (⌘). flagsChanged compares the whole mask, so a row needs its exact bits.
    static const QList<Trigger> table{{0xC0000, QStringLiteral("⌃⌥")},
                                      {0x60000, QStringLiteral("⌃⇧")},
                                      {0xA0000, QStringLiteral("⌥⇧")},
                                      {0x140000, QStringLiteral("⌃⌘")},
                                      {0x180000, QStringLiteral("⌥⌘")}};
    return table;
}

QString Highlighter::describe(quint64 flags)
{
    // The list's order sets the order of the symbols, not the size of the bits: 0x60000 holds
    // 0x20000 and 0x40000 and gives "⌃⇧".
    static const QList<std::pair<quint64, QString>> symbols{{0x40000, QStringLiteral("⌃")},
                                                            {0x80000, QStringLiteral("⌥")},
                                                            {0x20000, QStringLiteral("⇧")},
                                                            {0x100000, QStringLiteral("⌘")}};
    QString out;
    for (const auto& [bit, symbol] : symbols)
        if (flags & bit)
            out += symbol;
    return out.isEmpty() ? QStringLiteral("none") : out;
}

// Copies the stored settings into fields without emitting changed. Later changes have to go
// through the setters, which keep field and store in step. No key is watched until install is
// called.
Highlighter::Highlighter(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    Q_ASSERT(deps_.desktop && deps_.defaults && deps_.clock && deps_.scheduler && deps_.panels);
    const platform::Defaults& d = *deps_.defaults;
    mode_ = HighlightModes::fromStored(modeSetting.stored(d));
    canCapture_ = screenAccess();
    askAfterCapture_ = askAfterCaptureSetting.get(d);
    askWithVoice_ = askWithVoiceSetting.get(d);
    // Only the five chords are ever stored; a negative number is no chord at all, so the
    // default stands in for it.
    const qint64 stored = triggerSetting.get(d);
    // Cast as it stands, -1 would set all 64 bits, a mask that flags cut down to chordMask could
    // never equal.
    trigger_ = stored < 0 ? defaultTrigger : quint64(stored);
    finishOnKeys_ = finishOnKeysSetting.get(d);
}

Highlighter::~Highlighter()
{
    *alive_ = false;
    // Clears the slot only if it still points here, so a highlighter registered later stays
    // registered.
    if (sharedSlot() == this)
        sharedSlot() = nullptr;
    // The monitors' callbacks capture this object, so they are taken out before it goes.
    for (platform::MonitorToken t : monitors_)
        deps_.desktop->monitors().remove(t);
    if (!panels_.isEmpty())
        deps_.panels->close();
}

Highlighter* Highlighter::shared() { return sharedSlot(); }
void Highlighter::setShared(Highlighter* highlighter) { sharedSlot() = highlighter; }

void Highlighter::say(const QString& line) const
{
    if (deps_.log)
        deps_.log(line);
}

bool Highlighter::screenAccess() const { return deps_.desktop->privacy().screenAccess(); }

QString Highlighter::keysLabel() const
{
    // Fewer than four monitors means the desktop's shortcut may be standing in for the chord. Its
    // keys are shown only once it is bound and names some; until then the chord's own label is
    // used.
    if (monitors_.size() < 4) {
        const platform::Hotkeys& h = deps_.desktop->hotkeys();
        if (const QString keys = h.trigger(hotkeyId); h.state() == platform::Hotkeys::State::bound && !keys.isEmpty())
            return keys;
    }
    for (const Trigger& t : triggers())
        if (t.mask == trigger_)
            return t.label;
    // Reached for a mask outside the table: 0xE0000 gives "⌃⌥⇧".
    return describe(trigger_);
}

// ---- published settings -------------------------------------------------------------------

void Highlighter::setEnabled(bool on)
{
    if (enabled_ == on)
        return;
    enabled_ = on;
    emit changed();
}

void Highlighter::setMode(Mode mode)
{
    // Stored before the comparison, so the setting is written even when the field already matches.
    // An unknown stored word reads as area, and choosing area then replaces it with "area".
    modeSetting.set(*deps_.defaults, HighlightModes::rawValue(mode));
    if (mode_ == mode)
        return;
    mode_ = mode;
    emit changed();
}

void Highlighter::setCanCapture(bool canCapture)
{
    // Nothing is stored here: this mirrors a permission, not a user's choice. Only a real change
    // emits, so repeated permission checks do not rebuild the menus.
    if (canCapture_ == canCapture)
        return;
    canCapture_ = canCapture;
    emit changed();
}

void Highlighter::setAskAfterCapture(bool on)
{
    askAfterCaptureSetting.set(*deps_.defaults, on);
    if (askAfterCapture_ == on)
        return;
    askAfterCapture_ = on;
    emit changed();
}

void Highlighter::setAskWithVoice(bool on)
{
    askWithVoiceSetting.set(*deps_.defaults, on);
    if (askWithVoice_ == on)
        return;
    askWithVoice_ = on;
    emit changed();
}

void Highlighter::setTrigger(quint64 mask)
{
    // The mask is not checked against the table. A mask of 0 switches the chord off, since
    // flagsChanged never takes it as an exact match.
    triggerSetting.set(*deps_.defaults, qint64(mask));
    if (trigger_ == mask)
        return;
    trigger_ = mask;
    emit changed();
}

void Highlighter::setFinishOnKeys(bool on)
{
    finishOnKeysSetting.set(*deps_.defaults, on);
    if (finishOnKeys_ == on)
        return;
    finishOnKeys_ = on;
    emit changed();
}

// ---- the key monitors ---------------------------------------------------------------------

void Highlighter::install()
{
    platform::Monitors& m = deps_.desktop->monitors();
    // The old monitors go first; otherwise a second install would handle each key event twice.
    for (platform::MonitorToken t : monitors_)
        m.remove(t);
    monitors_.clear();
    // Without the callback, the edition counts as having the feature. An edition that lacks it
    // ends here with no monitors, since the old ones are already gone.
    if (deps_.editionHasCapture && !deps_.editionHasCapture()) {
        if (monitorsInstalled_) {
            monitorsInstalled_ = false;
            emit changed();
        }
        return;
    }
    using platform::InputEvent;
    using platform::InputMask::flagsChanged;
    using platform::InputMask::keyDown;
    const std::weak_ptr<bool> alive = alive_;
    const auto onFlags = [this, alive](const InputEvent& e) {
        if (!alive.expired())
            this->flagsChanged(e.flags);
    };
    // A global monitor can be refused and then gives no token, so the size of monitors_ tells
    // later code whether the full set is in.
    if (const auto t = m.addGlobal(flagsChanged, onFlags))
        monitors_ << *t;
    // Returns false so that modifier changes still reach our own windows.
    monitors_ << m.addLocal(flagsChanged, [onFlags](const InputEvent& e) {
        onFlags(e);
        return false;
    });
    if (const auto t = m.addGlobal(keyDown, [this, alive](const InputEvent& e) {
            if (!alive.expired())
                this->keyDown(e.keyCode);
        }))
        monitors_ << *t;
    // Keys typed into our own windows: an Esc meant for the highlight does not reach them.
    monitors_ << m.addLocal(keyDown, [this, alive](const InputEvent& e) {
        if (alive.expired())
            return false;
        // Worked out before keyDown runs: Esc ends the highlight there, and showing() would then
        // be false and let the key through.
        const bool consume = showing() && e.keyCode == escapeKey;
        this->keyDown(e.keyCode);
        return consume;
    });
    // Two global and two local monitors make four. With even one global refused, the count is 3 or
    // less and the desktop's shortcut is tried instead.
    const bool installed = monitors_.size() == 4 || bindHotkey();
    if (monitorsInstalled_ != installed) {
        monitorsInstalled_ = installed;
        emit changed();
    }
    const QString name = deps_.permissionName ? deps_.permissionName() : QStringLiteral("Accessibility");
    say(QStringLiteral("screenshot keys: monitor %1 (%2 %3)")
            .arg(installed ? QStringLiteral("in") : QStringLiteral("not in"), name,
                 deps_.desktop->privacy().trusted() ? QStringLiteral("on") : QStringLiteral("off")));
}

// Where the global monitors are refused, the desktop may bind a shortcut for us (the
// GlobalShortcuts portal on Wayland): its press and release stand for the chord.
bool Highlighter::bindHotkey()
{
    // Returns true only if the shortcut is bound by the time bind returns. A later answer updates
    // monitorsInstalled_ through the stateChanged handler.
    platform::Hotkeys& h = deps_.desktop->hotkeys();
    if (h.state() == platform::Hotkeys::State::unavailable)
        return false;
    // install can run many times, but the signals are connected once; a second set of connections
    // would run each handler twice.
    if (!hotkeyWatched_) {
        hotkeyWatched_ = true;
        const std::weak_ptr<bool> alive = alive_;
        // One press is one highlight: KDE's portal repeats its activation while the keys are
        // held, and a repeat after the highlight ended would start another over its picture.
        connect(&h, &platform::Hotkeys::pressed, this, [this, alive](const QString& id) {
            // With all four monitors in, they see the chord themselves, so the shortcut is ignored
            // to keep one press from being handled by both.
            if (alive.expired() || id != hotkeyId || monitors_.size() == 4 || hotkeyHeld_)
                return;
            hotkeyHeld_ = true;
            // Passing the trigger's own mask makes an exact match, and the release passes 0, so
            // the shortcut follows the same path as real keys.
            this->flagsChanged(trigger_);
        });
        connect(&h, &platform::Hotkeys::released, this, [this, alive](const QString& id) {
            if (alive.expired() || id != hotkeyId || monitors_.size() == 4)
                return;
            hotkeyHeld_ = false;
            this->flagsChanged(0);
        });
        connect(&h, &platform::Hotkeys::stateChanged, this, [this, alive] {
            if (alive.expired() || monitors_.size() == 4)
                return;
            using State = platform::Hotkeys::State;
            const State s = deps_.desktop->hotkeys().state();
            // These states are not an answer yet, so the last known result stands until the
            // desktop decides.
            if (s == State::asking || s == State::unknown)
                return;
            monitorsInstalled_ = s == State::bound;
            say(QStringLiteral("screenshot keys: the desktop's shortcut %1 (%2)")
                    .arg(monitorsInstalled_ ? QStringLiteral("bound") : QStringLiteral("not bound"), keysLabel()));
            emit changed();
        });
    }
    // Bound after the handlers are connected, so an answer that comes during the call is heard.
    h.bind({{hotkeyId, QStringLiteral("Highlight an area of the screen"), hotkeyTrigger}});
    // A desktop that answers later says so through stateChanged.
    return h.state() == platform::Hotkeys::State::bound;
}

void Highlighter::flagsChanged(quint64 flags)
{
    // Drops bits that are not chord modifiers: flags of 0xC0100 become 0xC0000 and still match ⌃⌥.
    // An extra modifier does not match: ⌃⌥⇧ is 0xE0000.
    const quint64 held = flags & chordMask;
    // A chord of no keys would start at every release.
    const bool exact = trigger_ != 0 && held == trigger_;
    if (exact) {
        // Noted before the on/off and permission checks, so keysSeenAt tells that the keys arrive
        // even when no highlight starts.
        keysSeenAt_ = deps_.clock->nowMs();
        emit changed();
    }
    // Leaves out ordinary typing: with ⌃⌥ as the trigger and no panels up, Shift alone logs
    // nothing.
    if ((held & trigger_) || showing())
        say(QStringLiteral("flags %1 held=%2 panels=%3 dragging=%4")
                .arg(describe(held), yesNo(exact))
                .arg(panels_.size())
                .arg(yesNo(dragging_)));
    if (exact) {
        const bool on = enabled_ && (!deps_.captureOn || deps_.captureOn());
        // While a highlight is up, an exact chord neither restarts it nor ends it, including one
        // begun from a button.
        if (!on || showing())
            return;
        if (!screenAccess()) {
            if (deps_.checkPermissions)
                deps_.checkPermissions();
            if (!toldNeed_) {
                // Set before the alert opens, so a chord pressed while it waits for an answer does
                // not open another. It is never reset, so the alert comes once per highlighter;
                // checkPermissions still runs at each chord.
                toldNeed_ = true;
                tellNeed();
            }
            return;
        }
        begin();
        return;
    }
    if (finishOnKeys_ && !fromButton_ && showing()) {
        // The first panel with something drawn supplies the picture. If none has, letting go of
        // the keys cancels the highlight.
        for (int i = 0; i < panels_.size(); ++i)
            if (const auto r = panels_[i]->drawn()) {
                finish(r, i);
                return;
            }
        end();
        return;
    }
    // Once a drag has begun, letting go of the keys does not end it; the selection's onDone does.
    // This line also runs for modifier changes with no highlight up, where end does nothing.
    if (!dragging_ && !fromButton_)
        end();
}

void Highlighter::keyDown(int keyCode)
{
    if (!showing())
        return;
    // Esc works in every highlight. Any other key ends only one that was begun with the chord and
    // has no drag under way.
    if (keyCode == escapeKey)
        cancel();
    else if (!dragging_ && !fromButton_)
        end();
}

// ---- dimming ------------------------------------------------------------------------------

void Highlighter::beginFromButton()
{
    if (showing())
        return;
    // The menus hide their rows when the policy turns capture off; a caller that does not
    // still starts nothing.
    if (deps_.captureAllowed && !deps_.captureAllowed()) {
        say(QStringLiteral("highlight: capture is turned off"));
        return;
    }
    // After asking for the permission, access is read again so the menus are up to date, but no
    // highlight starts even if it was just granted; the button has to be used again.
    if (!screenAccess()) {
        if (deps_.fixPermissions)
            deps_.fixPermissions();
        setCanCapture(screenAccess());
        return;
    }
    // Set before begin, which reads it to choose the hint and whether the selections take keys.
    fromButton_ = true;
    begin();
}

void Highlighter::begin()
{
    // Clears what the last highlight left behind, so one begun within the second after an Esc can
    // still finish. The new generation number makes callbacks of earlier highlights fail their
    // check.
    cancelled_ = false;
    finishing_ = false;
    ++generation_;
    const Mode mode = mode_;
    const bool keys = !fromButton_;
    const bool hold = keys && finishOnKeys_;
    // The hint is put together from the mode and the way out. Area mode with ⌃⌥ held reads "Drag
    // to select an area. Let go of ⌃⌥ to cancel."
    QString hint
        = mode == Mode::area ? QStringLiteral("Drag to select an area") : QStringLiteral("Draw around what you mean");
    if (!keys)
        hint += QStringLiteral(". Click to cancel.");
    else if (hold)
        hint += QStringLiteral(", then let go of ") + keysLabel() + QStringLiteral(". Esc cancels.");
    else
        hint += QStringLiteral(". Let go of ") + keysLabel() + QStringLiteral(" to cancel.");

    QList<std::shared_ptr<Selection>> panels;
    const std::weak_ptr<bool> alive = alive_;
    const QList<platform::ScreenInfo> screens = deps_.desktop->screens().screens();
    for (const platform::ScreenInfo& s : screens) {
        auto sel = std::make_shared<Selection>(mode, hint, s.frame);
        sel->holdToFinish = hold;
        sel->takesKeys = !keys;
        sel->place = s.axFrame;
        sel->onStart = [this, alive, mode] {
            if (alive.expired())
                return;
            dragging_ = true;
            say(QStringLiteral("drag start (") + HighlightModes::rawValue(mode) + QLatin1Char(')'));
        };
        // Taken before the selection is appended, so it equals the selection's position in
        // panels_: 0 for the first screen. finish, redraw and orderOut all rely on that match.
        const int index = int(panels.size());
        const quint64 generation = generation_;
        // A release that reaches a panel of an earlier highlight (gone with Esc or the keys)
        // finishes nothing.
        sel->onDone = [this, alive, index, generation](std::optional<platform::NsRect> r) {
            if (alive.expired() || generation != generation_ || !showing())
                return;
            finish(r, index);
        };
        sel->onCancel = [this, alive, generation] {
            if (!alive.expired() && generation == generation_ && showing())
                cancel();
        };
        panels << sel;
    }
    // Assigned before the panels are shown, because the callbacks ignore events while showing() is
    // false.
    panels_ = panels;
    deps_.panels->show(panels_);
    say(QStringLiteral("dim on %1 screen(s), %2, from %3")
            .arg(panels_.size())
            .arg(HighlightModes::rawValue(mode), keys ? QStringLiteral("keys") : QStringLiteral("button")));
}

void Highlighter::cancel()
{
    say(QStringLiteral("highlight cancelled with Esc"));
    // Set before the panels close, so a mouse-up arriving meanwhile finds finish blocked. It
    // clears after cancelHoldMs, or earlier when a new highlight begins.
    cancelled_ = true;
    end();
    const std::weak_ptr<bool> alive = alive_;
    deps_.scheduler->after(cancelHoldMs, [this, alive] {
        if (!alive.expired())
            cancelled_ = false;
    });
}

void Highlighter::end()
{
    // Makes a repeated call harmless; several paths call end without checking that a highlight is
    // up.
    if (panels_.isEmpty())
        return;
    say(QStringLiteral("dim off (dragging=%1)").arg(yesNo(dragging_)));
    deps_.panels->close();
    panels_.clear();
    dragging_ = false;
    fromButton_ = false;
}

void Highlighter::finish(std::optional<platform::NsRect> rect, int panel)
{
    // In draw mode the panels outlast the first call. With finishOnKeys_, letting go of ⌃ and then
    // ⌥ sends two flag changes that can both lead here, and finishing_ lets only the first
    // through.
    if (cancelled_ || finishing_)
        return;
    finishing_ = true;
    if (!rect) {
        say(QStringLiteral("drag too small, cancelled"));
        end();
        return;
    }
    say(QStringLiteral("drag done %1x%2").arg(qint64(whole(rect->width))).arg(qint64(whole(rect->height))));
    if (deps_.setStartedAt)
        deps_.setStartedAt(deps_.clock->nowMs());
    const std::weak_ptr<bool> alive = alive_;
    const platform::NsRect r = *rect;
    // Uses the mode the selection was made with, since mode_ may have been changed during the
    // highlight. It is read before end(), which empties panels_.
    const Mode mode = panel >= 0 && panel < panels_.size() ? panels_[panel]->mode() : mode_;
    if (mode == Mode::area) {
        // The panels close first and the capture waits areaPauseMs, so the dim is not in the
        // picture. Nothing is left to take away afterwards, hence the empty callback.
        end();
        deps_.scheduler->after(areaPauseMs, [this, alive, r] {
            if (!alive.expired())
                capture(r, [] {});
        });
        return;
    }
    // The ink stays on screen and becomes part of the picture; the panel leaves once the
    // capture has ended.
    for (int i = 0; i < panels_.size(); ++i) {
        if (i == panel) {
            panels_[i]->inkOnly = true;
            deps_.panels->redraw(i);
        } else {
            deps_.panels->orderOut(i);
        }
    }
    // The capture may end after another highlight has begun; comparing generations keeps it from
    // closing that one's panels.
    const quint64 generation = generation_;
    deps_.scheduler->after(drawPauseMs, [this, alive, r, generation] {
        if (alive.expired())
            return;
        capture(r, [this, alive, generation] {
            if (!alive.expired() && generation == generation_)
                end();
        });
    });
}

// ---- capturing ----------------------------------------------------------------------------

platform::AxRect Highlighter::captureArea(const platform::NsRect& r, const QList<platform::ScreenInfo>& screens)
{
    // Turns a bottom-left origin into a top-left one, measured from the top of the first screen.
    // With a 900-point-high primary screen at the origin, x 100.7, y 200, width 300.5 and height
    // 150.9 reach up to 350.9 and give 100, 549, 300, 150.
    const double primaryTop = screens.isEmpty() ? 0 : screens.first().frame.maxY();
    return {whole(r.minX()), whole(primaryTop - r.maxY()), whole(r.width), whole(r.height)};
}

QString Highlighter::geometryArgument(const platform::AxRect& a)
{
    return QStringLiteral("%1,%2,%3,%4").arg(qint64(a.x)).arg(qint64(a.y)).arg(qint64(a.width)).arg(qint64(a.height));
}

QString Highlighter::pictureName()
{
    // A fresh UUID for each picture matters because every capture deletes its own path at the end;
    // a shared name could remove another capture's file.
    return QStringLiteral("zephle-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
           + QStringLiteral(".png");
}

// Runs captured once, on failure too, unless the highlighter is gone by then. In draw mode that
// callback is what takes the ink panel away.
void Highlighter::capture(const platform::NsRect& rect, std::function<void()> captured)
{
    const platform::AxRect area = captureArea(rect, deps_.desktop->screens().screens());
    // What was on the screen may be private: the picture is written only into the user's own
    // folder, as a file only the user can read.
    const std::optional<QString> folder = deps_.captureFolder ? deps_.captureFolder() : std::nullopt;
    QString path;
    if (folder)
        path = QDir(*folder).filePath(pictureName());
    // The file is made before the capture starts, so the picture goes into one that is already
    // private. A failure here is told to the user and nothing is captured.
    if (!folder || !foundation::createPrivateFile(path)) {
        say(QStringLiteral("screencapture failed to start: ")
            + (folder ? QStringLiteral("cannot create ") + path : QStringLiteral("no private folder for the picture")));
        tellNoPicture(folder ? QStringLiteral("the file for it could not be made in ") + *folder
                             : QStringLiteral("there is no private folder to keep it in"));
        captured();
        return;
    }
    const qint64 started = deps_.clock->nowMs();
    const std::weak_ptr<bool> alive = alive_;
    deps_.desktop->capture().rect(area, path, [this, alive, path, rect, started, captured](int exit) {
        if (alive.expired()) {
            // Even with the highlighter gone, the picture must not stay on disk.
            QFile::remove(path);
            return;
        }
        // Called before the file is read, so the ink leaves the screen before a route or a notice
        // puts something there.
        captured();
        QByteArray png;
        bool read = false;
        if (exit == 0) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) {
                png = f.readAll();
                read = f.error() == QFileDevice::NoError;
            }
        }
        const qint64 ms = deps_.clock->nowMs() - started;
        say(QStringLiteral("screencapture exit=%1 bytes=%2 in %3ms").arg(exit).arg(read ? png.size() : 0).arg(ms));
        // The file was made empty before the capture; a capture that wrote nothing into it has
        // no picture to send.
        if (read && !png.isEmpty())
            route(png, rect);
        else
            tellNoPicture(exit != 0 ? deps_.desktop->capture().whyNoPicture() : QString());
        // Runs whether or not there was a picture. The routes receive the bytes, not the path, so
        // none of them depends on the file.
        QFile::remove(path);
    });
}

void Highlighter::tellNoPicture(const QString& why)
{
    // An empty reason, as when the capture exits with 0 but leaves the file empty, becomes a
    // general sentence.
    const QString text = QStringLiteral("No screenshot was taken: ")
                         + (why.isEmpty() ? QStringLiteral("the desktop gave no picture") : why);
    say(QStringLiteral("told: ") + text);
    if (deps_.notice)
        deps_.notice(text);
}

void Highlighter::route(const QByteArray& png, const platform::NsRect& rect)
{
    // The first route to take the picture ends the search. The enhancer declines by returning
    // false, and the picture then moves on to the ask panel or the paste route.
    if (deps_.routes.enhancer && deps_.routes.enhancer(png))
        return;
    if (askInstead(png, rect))
        return;
    if (deps_.routes.paste)
        deps_.routes.paste(png);
    else
        say(QStringLiteral("highlight: paste route not available in this build"));
}

bool Highlighter::askInstead(const QByteArray& png, const platform::NsRect& rect)
{
    // The ask route, the labs setting and the user's ask-after-capture choice must all be there.
    // The labs setting has no field here and is read from the store for each picture, so a change
    // counts at once.
    if (!deps_.routes.ask || !circleAskSetting.get(*deps_.defaults) || !askAfterCapture_)
        return false;
    deps_.routes.ask(png, rect, askWithVoice_);
    return true;
}

void Highlighter::tellNeed()
{
    const QString name = deps_.appName;
    platform::Alert a;
    // Without settings panes there is nothing to open, so this alert only explains and its single
    // button leads nowhere.
    if (!deps_.desktop->privacy().settingsPanes()) {
        // No pane grants it here: an X11 session gives every app the screen, others give none.
        a.message = QStringLiteral("Screenshots need an X11 session");
        a.informative = QStringLiteral("Wayland and sessions without a display give no app the screen, and "
                                       "nothing switches that on. Log in to an X11 session to take screenshots with ")
                        + name + u'.';
        a.buttons = {QStringLiteral("OK")};
        a.activate = true;
        deps_.desktop->dialogs().alert(a);
        return;
    }
    a.message = QStringLiteral("Screenshots need Screen Recording");
    a.informative
        = QStringLiteral("Turn on ") + name
          + QStringLiteral(" in System Settings → Privacy & Security → Screen & System Audio Recording. macOS "
                           "may ask you to quit and reopen ")
          + name + QStringLiteral(" after.");
    a.buttons = {QStringLiteral("Open System Settings"), QStringLiteral("Not Now")};
    a.activate = true;
    // alert gives the index of the chosen button: 0 is "Open System Settings", and "Not Now"
    // leaves things as they are.
    if (deps_.desktop->dialogs().alert(a) == 0 && deps_.fixPermissions)
        deps_.fixPermissions();
}
