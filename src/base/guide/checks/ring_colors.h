#pragma once
// The guide's step bubble beside one ring of each kind, light and dark, with the ring look the
// user chose, for the developer to look at: the sample, where everything goes on the canvas,
// and what is said of the rings (whether each blinks, and in which colour each is drawn).
#include "base/guide/guide_state.h"
#include "base/look/palette.h"

#include <QJsonObject>
#include <QList>
#include <QRectF>

namespace Guide {

class RingColors {
public:
    // The control each ring stands for, in points.
    static constexpr QSizeF control{220, 64};

    // The steps the bubble shows: two point-outs, a click and a typing step.
    static void sample(GuideState& state);

    struct Ring {
        int number = 0;
        bool info = false;
        QString label;
    };
    // The info ring, then the action ring. A test's scene may make the "info" ring an action
    // ring ({"infoRing": {"info": false}}) to see the check say so.
    static QList<Ring> rings(const QJsonObject& scene = {});

    // Everything in the canvas's own space, y down: the bubble 20 points from the left and top,
    // the info ring level with its top to its right, the action ring 30 points below that.
    struct Layout {
        QSizeF canvas;
        QPointF bubble;
        QRectF infoRing;
        QRectF actionRing;
        double inset = 0;
    };
    static Layout layout(QSizeF bubble, bool circle);
    // Where a ring's label goes: 16 points inside the control's left edge, its middle on the
    // ring's middle.
    static QPointF labelAt(const QRectF& ring, double inset, QSizeF label);

    // What one pass drew, as the views report it.
    struct Drawn {
        Palette::Scheme scheme = Palette::Scheme::light;
        bool infoBlinks = false;
        bool actionBlinks = false;
        QColor infoInk;
        QColor actionInk;
    };
    // "info ring blinks: false, action ring blinks: true (Blink setting: true)"
    static QString blinkLine(const Drawn& drawn, bool blinkSetting);
    struct Verdict {
        bool held = false;
        QString label;
        QString line() const;
    };
    // The info ring steady and blue, the action ring blinking as the setting says and in the
    // chosen colour: one verdict for the blinking, one for each pass's colours.
    static QList<Verdict> verdicts(const QList<Drawn>& passes, bool blinkSetting, const Palette::Tone& chosen);
};

} // namespace Guide
