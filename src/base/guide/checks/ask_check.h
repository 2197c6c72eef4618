#pragma once
// The live guide as a user meets it, over a real app: a goal, the first look's steps, some of
// them crossed off, a question typed into the bubble's box for telling it more, the answer,
// the steps before and after, and the bubble pictured light and dark with that box open. The
// guide's bubble and rings show on the screen meanwhile; the check polls the guide's state on
// the main loop and ends the process itself.
#include "base/guide/checks/bubble_shot.h"

#include <QStringList>
#include <functional>

class GuideState;
namespace foundation {
class Clock;
class Scheduler;
} // namespace foundation
namespace platform {
class Workspace;
}

namespace Guide {

class GuideDriver;
class GuideScreen;

class AskCheck {
public:
    // How long each wait polls the guide's state at most, and how often.
    static constexpr qint64 capMs = 90'000;
    static constexpr qint64 tickMs = 100;
    static constexpr int settleMs = 500;

    struct Deps {
        std::function<void(const QString&)> print;
        // Ends the process with the status.
        std::function<void(int)> exit;
        platform::Workspace* workspace = nullptr; // the running apps, and this one
        GuideDriver* driver = nullptr;            // the live guide's session
        GuideScreen* screen = nullptr;            // where the guide's target app is set
        // Closes the guide with its windows, its watch and its warm agent.
        std::function<void()> close;
        BubbleWrite picture;
        foundation::Scheduler* scheduler = nullptr;
        foundation::Clock* clock = nullptr;
        qint64 capMs = AskCheck::capMs;
    };

    // Returns once the first wait is under way; the rest runs on later turns of the main loop
    // and ends with deps.exit: 1 when the app is not running or no steps were shown, 1 when a
    // picture was not written, else 0.
    static void run(const QString& bundle, const QString& goal, const QString& question, const QString& out,
                    qint64 done, Deps deps);

    // "== title", a line for each step (a note on a line of its own under it), the answer and
    // the closing text.
    static QStringList report(const QString& title, const GuideState& state);

    // Polls `holds` at once and then every tick until it holds or more than `capMs` went by,
    // then runs `then` once either way.
    static void wait(foundation::Scheduler& scheduler, foundation::Clock& clock, std::function<bool()> holds,
                     qint64 capMs, std::function<void()> then);
};

} // namespace Guide
