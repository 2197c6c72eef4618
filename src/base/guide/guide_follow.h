#pragma once
// Following the user while the steps are shown: a global watch of clicks and key presses in other
// apps, the 0.5 s follow tick (a new page in front, controls that moved, outcomes on screen) and
// crossing a step off with what follows from it. The accessibility reads of a key press and of a
// tick run on a worker, each bounded; their results are applied on the GUI thread only while the
// same look is still shown. Typed characters are looked at to tell typing from other keys and
// then dropped: nothing here keeps or logs them. Where the desktop gives no app another's clicks
// (Wayland), a click step is crossed when its control shows it took a click: it took the keyboard
// focus, or the menu it holds came up.
#include "base/foundation/clock.h"
#include "base/foundation/offload.h"
#include "base/guide/guide_act.h"
#include "base/guide/guide_state.h"
#include "platform/ax.h"
#include "platform/monitors.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <deque>
#include <functional>
#include <optional>

namespace platform {
class Desktop;
class Defaults;
} // namespace platform

namespace Guide {

class GuideScreen;
struct Focus;

// The app and window title of the last look that read a window.
struct LookedAt {
    qint64 pid = 0;
    std::optional<QString> title;
};

// A key press as the watch sees it: Return, typing, or neither.
enum class KeyKind { none, returnKey, typing };
KeyKind keyKind(const platform::InputEvent& e);

class GuideFollow : public QObject {
    Q_OBJECT
public:
    struct Deps {
        GuideState* state = nullptr;
        platform::Desktop* desktop = nullptr;
        GuideScreen* screen = nullptr;
        platform::Defaults* defaults = nullptr; // the standard defaults when null
        foundation::Scheduler* scheduler = nullptr;
        foundation::Offload offload; // the pool's when empty
        std::function<void(const QString&)> log;
    };
    explicit GuideFollow(Deps deps, QObject* parent = nullptr);
    ~GuideFollow() override;

    // What the session's looks record, read here.
    std::optional<LookedAt> lookedAt;
    QSet<QString> lookedTitles;
    QHash<int, platform::AxElement> elements;
    std::optional<platform::AxElement> clickFocus;
    // No watch and no timer: a check mode runs the guide without windows.
    bool dryRun = false;

    // A new session's state: what was followed for the old one goes.
    void setState(GuideState* state);

    void startFollowing();
    void stopFollowing();
    void watchForYou();
    void stopWatching();
    // A look begins or the guide closes: the watch and the timer stop, what the look knew goes.
    void reset();

    // Flips the step's done flag and carries out what follows; only while steps are shown.
    void cross(int id);
    // Crosses off every open step whose outcome shows, with the open steps before it.
    void crossByOutcome(const std::optional<QString>& url, const std::function<std::optional<QString>(int)>& boxText);
    // One tick of the follow timer; its reads run on a worker, one tick at a time.
    void followTick();
    // An act the watch saw, once its focus is known.
    void act(const GuideAct& act);

    bool watching() const { return token_.has_value(); }
    bool following() const { return timer_ != 0; }

signals:
    // A tick's reads came back and were applied (or dropped): for tests that wait on a tick.
    void ticked();

signals:
    // What the session's windows are to show after a step was crossed or moved, and the next
    // look (first when no run has begun yet; changed when the screen changed under the steps).
    void ringsRequested();
    void ringsCleared();
    void bubbleRequested();
    void lookRequested(bool first, bool changed);

private:
    struct TickRead;
    struct Pending;
    void onEvent(const platform::InputEvent& e);
    void runNextKey();
    void applyTick(const TickRead& read, quint64 generation);
    void lookAgain(bool changed);
    foundation::Scheduler& scheduler() const;
    platform::Defaults& defaults() const;
    void log(const QString& line) const;

    Deps deps_;
    std::optional<platform::MonitorToken> token_;
    foundation::TaskId timer_ = 0;
    foundation::TaskId clickFocusTask_ = 0;
    foundation::TaskId againTask_ = 0;
    // Bumped by every reset, so reads begun for an earlier look are dropped.
    quint64 generation_ = 0;
    bool tickInFlight_ = false;
    // Key presses wait for their focus read in the order they came.
    std::deque<Pending> keys_;
    bool keyInFlight_ = false;
    // The desktop refused the watch: clicks are looked for on the controls instead.
    bool watchRefused_ = false;
    // Without the watch: the click's marks each click step's control showed at the tick before.
    QHash<int, quint8> tookBefore_;
};

} // namespace Guide
