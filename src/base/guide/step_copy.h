#pragma once
// Copying a typing step's text: it goes on the pasteboard as plain text and the step shows a
// tick for a moment.
namespace foundation {
class Scheduler;
}
namespace platform {
class Pasteboard;
}
class GuideState;

namespace Guide {

inline constexpr int copiedMarkMs = 1500;

// Nothing happens for an id that is no longer among the steps or a step that types nothing.
void copy(GuideState& state, platform::Pasteboard& board, foundation::Scheduler& scheduler, int id);

} // namespace Guide
