#pragma once
// The Models pane's four uses, each a "model.<use>" setting its reader takes as its model, the
// label of each row, its options and the note under them.
#include "base/foundation/setting.h"
#include "base/models/model_option.h"

#include <QList>
#include <QString>

namespace ModelsPane {

struct Use {
    QString use;   // "chat", "voice", "phone", "agents"
    QString label; // shown verbatim
};
QList<Use> uses(const QString& persona);
// "model.<use>"; empty means no choice, and the reader uses its own default.
Setting<QString> setting(const QString& use);

// The catalogue's pickable models with the empty choice named for what the use runs without one.
QList<ModelOption> options(const QString& use, const QList<ModelOption>& models);
inline const QString lowEffortDefault = QStringLiteral("Opus 5.5, low effort");

// The note under the pickers. The screen guide keeps a pick of its own (`guideModel`, the name
// of its current model), so the note names that rather than a model it may not be using.
QString footer(const QString& guideModel);

} // namespace ModelsPane
