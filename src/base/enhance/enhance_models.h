#pragma once
// The models the prompt enhancer offers, the user's choice among them ("enhance.model") and
// the models this process has learnt the user's Claude Code lacks. The settings pane lists
// `models()`, the warm enhance process and every job start from `picked()`, and the screen
// guide builds its own choices from `args()`.
#include "base/enhance/enhance_choice.h"
#include "base/models/model_catalogue.h"
#include "base/models/model_row.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

class WarmAgent;
namespace platform {
class Defaults;
}

namespace Enhance {

using ModelRow = ::ModelRow;

// The choices offered, in the order shown.
const QList<ModelRow>& models();
// Choice id -> the engine's model argument, and model identifier -> what runs instead when
// Claude Code does not know it: the catalogue's.
using ModelCatalogue::args;
using ModelCatalogue::fallbacks;

// The model arguments a run of this process reported as not found; a job goes straight to the
// fallback of a choice whose argument is here. Kept in memory only, emptied by pick().
QSet<QString>& missing();

// The id the user chose: the stored "enhance.model" when it is exactly one of models()' ids,
// else "sonnet".
QString pickedModel();
QString pickedModel(const platform::Defaults& defaults);
// The choice a new job runs with (the argument replaced by ZEPHLE_FAKE_MODEL when set).
Choice picked();
Choice picked(const platform::Defaults& defaults);

// Stores the user's choice, forgets the missing models so they are tried again, logs
// "enhance: model <id>" and has the warm process start again with the new model.
void pick(const QString& id);
void pick(const QString& id, platform::Defaults& defaults, WarmAgent& warm,
          const std::function<void(const QString&)>& log);

// Has the warm enhance process start with the picked model's argument.
void installWarmPick();

} // namespace Enhance
