#pragma once
// The ring colour render: the guide's bubble beside an info ring and an action ring with their
// labels, on a light and on a dark canvas, drawn off screen with the ring look the user chose.
// It says whether each ring blinks and whether each was drawn in its colour.
#include "base/guide/checks/ring_colors.h"
#include "base/guide/ring_look.h"

#include <QImage>
#include <functional>

namespace RingColorsRender {

struct Deps {
    std::function<void(const QString&)> print;
    std::function<void(const QString&)> problem; // what went wrong, for the standard error
    std::function<void(int ms)> wait;
    Guide::RingLook look;
    bool composited = true;
    QJsonObject scene; // a test's changes to the rings (Guide::RingColors::rings)
};

struct Pass {
    QImage image; // null when nothing could be drawn
    Guide::RingColors::Drawn drawn;
};
// One canvas in `scheme` over `state`; `built` hears of the rings once they are made, before
// anything is drawn.
Pass draw(GuideState& state, Palette::Scheme scheme, const Deps& deps,
          const std::function<void(const Guide::RingColors::Drawn&)>& built);

// Both passes, written to `out` + "-light.png" and "-dark.png"; prints the blink line alone.
// The status: 1 when a picture could not be written or a ring was not drawn in its colour (each
// said to `problem`), else 0.
int run(const QString& out, const Deps& deps);

} // namespace RingColorsRender
