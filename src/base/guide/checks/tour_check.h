#pragma once
// The decisions the guide takes on its own once steps arrive, without the agent and without
// reading the screen: streamed steps held back after an app switch or merged into one, steps
// crossed off by the page address reached or the text in a box, a tour's parts never crossed off
// by themselves, and the bubble panel following a drag, staying on the screen and reopening
// where the user left it. One line per expectation, and the bubble pictured light and dark.
#include "base/guide/checks/bubble_shot.h"
#include "base/guide/guide_control.h"

#include <functional>
#include <optional>

namespace platform {
class Defaults;
class Desktop;
} // namespace platform

class GuideState;

namespace Guide {

class TourCheck {
public:
    // The model hub the steps name, and the two controls of the last look the steps point at.
    static const QString hub;
    static GuideControls mockControls();

    // The bubble panel as the guide shows it: over a state, dragged by the mouse, dropped.
    struct Panel {
        std::function<void(GuideState& state)> show;
        std::function<std::optional<platform::NsRect>()> frame; // none while it is not open
        std::function<void(platform::NsPoint mouse)> dragged;
        std::function<void()> dropped;
        std::function<void()> close;
    };
    struct Deps {
        std::function<void(const QString&)> print;
        platform::Desktop* desktop = nullptr; // its screens; the panel's spot in its defaults
        platform::Defaults* defaults = nullptr;
        Panel panel;
        BubbleShot picture; // none draws no pictures
        std::function<void(int ms)> wait;
        std::function<qint64()> nowMs;
    };

    // The status: 0 when every expectation held, else 1. The pictures are `out` + "-light.png"
    // and "-dark.png". The saved spot of the panel is as it was afterwards.
    static int run(const QString& out, const Deps& deps);

    // "PASS label  (detail)"
    static QString line(bool held, const QString& label, const QString& detail = {});
    // Where the drag of the follow test goes: 300 points across and 200 up or down, each toward
    // the middle of the visible frame, so a panel in a corner can follow the whole way.
    static platform::NsPoint followTravel(const platform::NsRect& panel, const platform::NsRect& visible);
};

} // namespace Guide
