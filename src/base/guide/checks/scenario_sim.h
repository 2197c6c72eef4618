#pragma once
// The guide's step logic without a screen, an app or the agent: made-up steps and simulated
// clicks, typing and Returns go through the guide's own crossing rule, the bubble's corner is
// asked for three sets of rings, and eight wordings are asked what they copy. One line per case,
// and pictures of the bubble along the way for a person to look at.
#include "base/guide/checks/bubble_shot.h"
#include "base/guide/guide_act.h"
#include "base/guide/guide_step.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <functional>
#include <optional>

namespace Guide {

class ScenarioSim {
public:
    struct Deps {
        std::function<void(const QString&)> print;
        BubbleShot picture; // none draws no pictures
        std::function<qint64()> nowMs;
        // Named rectangles of the scenarios put elsewhere ("B" → a rectangle); a test moves one
        // to see the cases that rely on it fail.
        QHash<QString, platform::AxRect> moved;
    };

    // True when every scenario action, panel case and copy case passed. The pictures go into
    // the folder `out`, which is not made.
    static bool run(const QString& out, const Deps& deps);

    struct Act {
        QString label;
        GuideAct act;
        std::optional<int> wanted;
    };
    struct Scenario {
        QString name;
        QList<GuideStep> steps;
        QList<Act> acts;
    };
    using Rects = QHash<QString, platform::AxRect>;
    static Rects rects(const Rects& moved = {});
    // The rectangles a test's scene moves: its "rects" object, each a list of four numbers.
    static Rects movedIn(const QJsonObject& scene);
    static QList<Scenario> scenarios(const Rects& rects);
    // "name: 1 click, 2 type+enter, …"
    static QString header(const Scenario& scenario);
    // "top right", "bottom left", …: where a bubble of 340 × 450 at `origin` stands on the area.
    static QString place(platform::NsPoint origin);
};

} // namespace Guide
