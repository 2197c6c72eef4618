#include "base/guide/guide_models.h"
#include "base/live/voice_agent.h"
#include "base/models/model_catalogue.h"
#include "base/settings/labs_state.h"
#include "base/settings/models_pane.h"
#include "base/settings/settings_sources.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

#include <QComboBox>
#include <QDir>

namespace gui {

void modelsPane(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    platform::Defaults& d = *s.defaults;
    LabsState& labs = ctx.labs;
    const QString persona = s.personaName ? s.personaName() : QStringLiteral("Marlo");
    // The labels follow the aliases the data home resolves, read at every drawing.
    const QList<ModelOption> models
        = ModelCatalogue::pickable(QDir(s.dataHome).filePath(QStringLiteral("models.json")));

    form.section(QStringLiteral("Models"));
    for (const ModelsPane::Use& u : ModelsPane::uses(persona)) {
        QList<SettingsForm::Option> options;
        for (const ModelOption& o : ModelsPane::options(u.use, models))
            options.append({o.id, o.label, {}, {}, {}});
        const Setting<QString> setting = ModelsPane::setting(u.use);
        QComboBox* picker
            = form.picker(u.label, options, setting.get(d), [&s, &d, &labs, use = u.use, setting](const QString& id) {
                  // The voice agent stores its own and starts its next
                  // turn in a new conversation on the new model.
                  if (use == ModelCatalogue::voiceUse && s.voiceAgent)
                      s.voiceAgent->setModel(id);
                  else
                      setting.set(d, id);
                  labs.bump();
              });
        picker->setObjectName(SettingsForm::nameFor(setting.key));
    }
    // The guide's pick is made in its own pane; the note reads it as it stands now.
    const QString guideId = Guide::pickedModel(d);
    QString guideName = guideId;
    for (const ModelRow& row : Guide::models())
        if (row.id == guideId)
            guideName = row.name;
    form.footer(ModelsPane::footer(guideName));
}

} // namespace gui
