/*
 * Builds the model lists of two features, where a click hands the chosen id to the feature's pick
 * and then bumps the labs state. One section is drawn both alone and as the second half of the
 * joint pane, so a change to it shows in both. Defaults must be set before either pane is drawn,
 * since the stored pick is read from them.
 */
#include "base/enhance/enhance_models.h"
#include "base/guide/guide_models.h"
#include "base/settings/labs_state.h"
#include "base/settings/magic_pane.h"
#include "base/settings/settings_sources.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

namespace gui {

namespace {

QList<SettingsForm::Choice> choicesOf(const QList<ModelRow>& rows)
{
    QList<SettingsForm::Choice> out;
    for (const ModelRow& r : rows)
        out.append({r.id, r.name, r.note});
    return out;
}

void enhanceSection(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    LabsState& labs = ctx.labs;
    form.section(QStringLiteral("Enhance"));
    form.choices(QStringLiteral("Model"), choicesOf(Enhance::models()), Enhance::pickedModel(*s.defaults),
                 [&s, &labs](const QString& id) {
                     if (s.enhanceWarm)
                         Enhance::pick(id, *s.defaults, *s.enhanceWarm, s.log);
                     labs.bump();
                 });
    form.footer(MagicPane::enhanceFooter);
}

} // namespace

void enhancePane(SettingsForm& form, PaneContext& ctx) { enhanceSection(form, ctx); }

void magicPane(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    LabsState& labs = ctx.labs;
    form.section(QStringLiteral("Guide me"));
    // Both sections' choices are labelled "Model"; the guide's is named apart.
    form.choices(
        QStringLiteral("Model"), choicesOf(Guide::models()), Guide::pickedModel(*s.defaults),
        [&s, &labs](const QString& id) {
            if (s.guideWarm)
                Guide::pick(id, *s.defaults, *s.guideWarm, s.log);
            labs.bump();
        },
        QStringLiteral("Guide model"));
    form.footer(MagicPane::guideFooter);
    // Has to follow the guide's footer: this call opens a new section, and a footer added after it
    // would land under the Enhance box.
    enhanceSection(form, ctx);
}

} // namespace gui
