#pragma once
// The models the guide offers, the user's choice among them ("guide.model") and the model
// argument the guide's runs take: the choice's, or its fallback's once this Claude Code was
// found to lack it. Haiku 5.5 falls back to Claude Code's Sonnet, not to Haiku 4.5, which
// rings the wrong control too often.
#include "base/enhance/enhance_choice.h"
#include "base/enhance/enhance_models.h"

#include <functional>
#include <optional>

class WarmAgent;
namespace platform {
class Defaults;
}

namespace Guide {

const QList<ModelRow>& models();

// The stored id when it is one of models()' ids, else "haiku-5-5".
QString pickedModel();
QString pickedModel(const platform::Defaults& defaults);
Enhance::Choice picked();
Enhance::Choice picked(const platform::Defaults& defaults);

// The argument a run of `choice` uses now.
QString runModel(const Enhance::Choice& choice);

// Stores the choice, tries every model again and has the warm process start with it.
void pick(const QString& id);
void pick(const QString& id, platform::Defaults& defaults, WarmAgent& warm,
          const std::function<void(const QString&)>& log);

// Has the warm guide process start with runModel(picked()).
void installWarmPick();

} // namespace Guide
