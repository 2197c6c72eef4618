#pragma once
// The checklist's prompts on screen: the "Not done" alert, the one-field prompt and the
// title-and-description prompt, each a modal dialog over the window in front. They answer
// through their callback when closed, never inside the call, and Escape closes only the prompt.
#include "base/checklist/checklist_prompts.h"

namespace ChecklistDialogs {

ChecklistPrompts prompts();

} // namespace ChecklistDialogs
