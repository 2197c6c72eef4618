/*
 * Builds the rows of the Models pane: the uses, the setting behind each, the options offered and
 * the closing note. The use string ties them together, since it names the setting and also decides
 * how the empty choice is worded.
 */
#include "base/settings/models_pane.h"

#include "base/models/model_catalogue.h"
#include "base/models/models_settings.h"

namespace ModelsPane {

QList<Use> uses(const QString& persona)
{
    return {{ModelCatalogue::chatUse, QStringLiteral("Chat")},
            {ModelCatalogue::voiceUse, QStringLiteral("Talk to ") + persona},
            {ModelCatalogue::phoneUse, QStringLiteral("Phone calls")},
            {ModelCatalogue::agentsUse, QStringLiteral("Missions")}};
}

Setting<QString> setting(const QString& use) { return models_settings::model(use); }

// Ids pass through unchanged and only a label may differ. For a spoken use, the entry with an
// empty id reads "Opus 5.5, low effort"; for other uses it keeps the label it came with.
QList<ModelOption> options(const QString& use, const QList<ModelOption>& models)
{
    // Talking and calls run Opus at low effort when nothing is chosen, so the empty choice says so.
    const bool spoken = ModelCatalogue::spoken(use);
    QList<ModelOption> out;
    for (const ModelOption& m : models)
        out.append({m.id, m.id.isEmpty() && spoken ? lowEffortDefault : m.label});
    return out;
}

QString footer(const QString& guideModel)
{
    return QStringLiteral(
               "Each reply in a chat shows which model answered and how long it took, so you can feel the difference. "
               "Talking and phone calls use Opus 5.5 at low effort unless you pick another: in our tests it answered "
               "in "
               "under a second and got every time sum right. Screen guide uses its own pick, now %1. \"Opus\" is "
               "Claude "
               "Code's alias for what your install calls Opus; Opus 5.5 by name needs Claude Code 2.1.280 or newer "
               "(claude update).")
        .arg(guideModel);
}

} // namespace ModelsPane
