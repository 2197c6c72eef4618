#pragma once
// One model a rewrite can run with: the catalogue's ModelChoice.
#include "base/models/model_choice.h"

using EnhanceChoice = ModelChoice;

namespace Enhance {
using Choice = EnhanceChoice;
}
