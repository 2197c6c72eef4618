#pragma once
// An answer of the guide agent to a question about the steps, applied in place: rewording a
// step, inserting one, attaching a note, a question back to the user, or new steps in place
// of those not done yet. A step the user has done is never reworded or removed.
#include "base/guide/step_assembly.h"

namespace Guide {

struct AnswerOutcome {
    int changes = 0;
    bool newSteps = false;
    bool operator==(const AnswerOutcome&) const = default;
};

// Applies the answer's lines to the assembly's state; sets `answer` when nothing changed, and
// logs the count of changes.
AnswerOutcome applyAnswer(StepAssembly& steps, const QString& text, const StepAssembly::Log& log);
// The agent's answer to a question, or none with the words said instead: folded in, and an
// answer that left no steps ends the steps with its words.
void answered(StepAssembly& steps, const std::optional<QString>& text, const QString& fallback,
              const StepAssembly::Log& log);

} // namespace Guide
