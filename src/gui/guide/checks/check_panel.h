#pragma once
// The guide's own bubble window lent to a check mode: shown over the check's state, dragged and
// dropped by program as the user would with the mouse, and closed at the end.
#include "base/guide/checks/tour_check.h"

#include <memory>

class BubbleWindow;

class CheckPanel {
public:
    explicit CheckPanel(platform::Desktop& desktop);
    ~CheckPanel();
    CheckPanel(const CheckPanel&) = delete;
    CheckPanel& operator=(const CheckPanel&) = delete;

    // Valid while this lives.
    Guide::TourCheck::Panel panel();

private:
    platform::Desktop& desktop_;
    std::unique_ptr<BubbleWindow> window_;
    GuideState* state_ = nullptr;
};
