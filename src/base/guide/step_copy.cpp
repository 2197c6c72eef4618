#include "base/guide/step_copy.h"

#include "base/foundation/clock.h"
#include "base/guide/guide_state.h"
#include "platform/pasteboard.h"

#include <QPointer>

namespace Guide {

void copy(GuideState& state, platform::Pasteboard& board, foundation::Scheduler& scheduler, int id)
{
    const auto it
        = std::find_if(state.steps.cbegin(), state.steps.cend(), [id](const GuideStep& s) { return s.id == id; });
    if (it == state.steps.cend())
        return;
    const std::optional<QString> value = it->value();
    if (!value)
        return;
    board.clearContents();
    board.setString(*value);
    state.publish(&GuideState::copied, std::optional<int>(id));
    // A later copy keeps its own mark: only the mark this copy set is taken away.
    scheduler.after(copiedMarkMs, [s = QPointer<GuideState>(&state), id] {
        if (s && s->copied == id)
            s->publish(&GuideState::copied, std::optional<int>());
    });
}

} // namespace Guide
