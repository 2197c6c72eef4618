#pragma once
// Goals that only ask where one control is ("click the Save button", "open Safari in the
// Dock") are rung at once from the controls already read, before the agent answers. Any goal of
// another kind, or a match that is not clear, gives nothing.
#include "base/guide/guide_control.h"

namespace Guide {

// None or exactly one control.
GuideControls instantSteps(const QString& goal, const GuideControls& controls);

} // namespace Guide
