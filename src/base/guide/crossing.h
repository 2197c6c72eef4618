#pragma once
// Which open step a click, a typed character or a Return completes. Pure: it reads only its
// arguments, so the event watch and the scenario checks share it.
#include "base/guide/guide_act.h"
#include "base/guide/guide_step.h"

#include <QList>
#include <optional>

namespace Guide {

// The id of the first step the act completes, in the steps' order; none when no step does.
std::optional<int> crossing(const QList<GuideStep>& steps, const GuideAct& act);

} // namespace Guide
