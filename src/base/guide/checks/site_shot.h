#pragma once
// The guide once against one window of a real app, turned into one picture: the window alone
// as captured, a numbered ring around each step's control, the rows that show who owns the
// machine covered over, and the step bubble beside the window in the light or dark look. The
// capture the agent is sent has those rows covered too.
#include "base/guide/checks/check_run.h"
#include "base/guide/guide_control.h"
#include "base/guide/guide_step.h"
#include "platform/windows.h"

#include <QColor>
#include <QImage>
#include <functional>

class GuideState;
namespace platform {
class Desktop;
}

namespace Guide {

class SiteShot {
public:
    using Print = std::function<void(const QString&)>;
    struct Deps {
        platform::Desktop* desktop = nullptr;
        CheckRun::Deps run;
        Print print;
        std::function<void()> touchStore;
        std::function<void()> refreshStore;
        QColor ring;   // the ring colour setting
        QColor info;   // the ink of a step the user only looks at
        QColor ground; // the window background, for a cover whose colour cannot be read
        // The step bubble over the state, dark or light, at `scale` pixels per point (the
        // image's pixel ratio); null when it could not be drawn.
        std::function<QImage(GuideState& state, bool dark, double scale)> bubble;
        std::function<bool(const QImage& image, const QString& path)> writePng;
    };

    // Everything is said in printed lines. True when the picture was written; otherwise a last
    // line says the run fell short, so it can serve as a gate.
    static bool run(const QString& bundle, const QString& goal, const QString& out, bool dark, const Deps& deps);

    // The on-screen window of `pid` in the normal layer nearest to `window` (the sum of the
    // differences of its edges and sizes), when nearer than 4 points and numbered; on a tie the
    // one listed first.
    static std::optional<platform::WindowInfo> match(const QList<platform::WindowInfo>& windows, qint64 pid,
                                                     const platform::AxRect& window);
    // The controls whose centre lies inside the window, with their numbers.
    static GuideControls inWindow(const GuideControls& controls, const platform::AxRect& window);

    struct Picture {
        QImage capture; // the window, at `scale` pixels per point
        platform::AxRect window;
        double scale = 1;
        QList<platform::AxRect> ownerRows;
        QList<GuideStep> steps;
        QImage bubble; // none when it could not be drawn
    };
    // The capture with its covers and rings, the bubble 28 points to its right and 24 down on a
    // soft shadow, and clear where nothing is drawn.
    static QImage compose(const Picture& picture, const Deps& deps);
};

} // namespace Guide
