#pragma once
// The guide once, end to end, against a real app and the real guide agent, with no panel of its
// own on screen: the app's controls with the Dock's and the menu bar's around them, the screen
// that holds its window, the agent's steps, and three pictures: the capture with a numbered
// ring around each step's control, the step bubble, and the bubble with a follow-up typed into
// its box. Each stage's time, the answer and the steps are printed as they come.
#include "base/guide/checks/check_run.h"
#include "base/guide/guide_control.h"
#include "base/guide/guide_reply.h"
#include "base/guide/guide_step.h"

#include <QColor>
#include <functional>

class GuideState;
class QImage;
namespace platform {
class Desktop;
}

namespace Guide {

class GuideCheck {
public:
    using Print = std::function<void(const QString&)>;
    struct Deps {
        platform::Desktop* desktop = nullptr;
        CheckRun::Deps run;
        Print print;
        // The agent store's first use and one refresh, timed as stages of their own.
        std::function<void()> touchStore;
        std::function<void()> refreshStore;
        QColor ring; // the ring colour setting
        QColor info; // the ink of a step the user only looks at
        // The step bubble over the state written to `steps`; then `openMore` changes the state
        // and the bubble, at its new size, is written to `more`.
        // True when both were written.
        std::function<bool(GuideState& state, const QString& steps, const std::function<void()>& openMore,
                           const QString& more)>
            bubbles;
        std::function<bool(const QImage& image, const QString& path)> writePng;
    };

    static const QString followUp;

    // Everything is said in printed lines. True when all three pictures were written; otherwise
    // a last line says the check fell short, so it can serve as a gate.
    static bool run(const QString& bundle, const QString& goal, const QString& out, const Deps& deps);

    // `out` with its ".png" ending (or nothing, when it has none) followed by `suffix`
    // ("-steps.png"), so a picture never lands on `out` itself nor in another folder.
    static QString beside(const QString& out, const QString& suffix);
    // One step per reply step, in order and numbered from 1, each ringed on the first of
    // `controls` with its number.
    static QList<GuideStep> stepsFrom(const GuideReply& reply, const GuideControls& controls);
};

} // namespace Guide
