/*
 * Draws the feature switches in a lite and a full group, then the labs switches. A feature's row
 * is worked out from the features and the policy together, and a click goes back to Features. Labs
 * switches skip Features: they write a stored setting and then tell its readers. Features, policy
 * and defaults are used without a null check, so the sources must supply them.
 */
#include "base/agents/agent_store.h"
#include "base/dock/overlay.h"
#include "base/highlight/highlighter.h"
#include "base/settings/features_pane.h"
#include "base/settings/labs_state.h"
#include "base/settings/settings_sources.h"
#include "base/shell/features.h"
#include "base/shell/shell_settings.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

#include <QCheckBox>

namespace gui {

namespace {

// The feature is copied into the handler while features is held by reference, so it must outlive
// the check box.
void featureRow(SettingsForm& form, const FeaturesPane::Row& row, Features& features)
{
    QCheckBox* box = form.toggle(
        row.label, row.on, row.enabled, [&features, f = row.feature](bool on) { features.setSwitch(f, on); }, row.help);
    box->setObjectName(QStringLiteral("feature:") + featureId(row.feature));
}

// A labs switch: stored, then the window, the agents and the dock read it again.
void labsRow(SettingsForm& form, PaneContext& ctx, const QString& text, const Setting<bool>& setting)
{
    SettingsSources& s = ctx.sources;
    // The setting is captured by reference, so pass one that outlives the form, never a temporary.
    // It is written first, because the bump, the refresh and the overlay's signal make others read
    // it again.
    form.toggle(text, setting.get(*s.defaults), true, [&ctx, &setting](bool on) {
        SettingsSources& sources = ctx.sources;
        setting.set(*sources.defaults, on);
        ctx.labs.bump();
        if (sources.agents)
            sources.agents->refresh();
        if (sources.overlay)
            emit sources.overlay->changed();
    });
}

} // namespace

void featuresPane(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    Features& features = *s.features;
    const Policy& policy = *s.policy;

    form.section(QStringLiteral("Features"));
    // The picker stands for one boolean: lite means the preview is on, and any other id turns it
    // off.
    form.picker(
        QStringLiteral("Version"),
        {{QStringLiteral("lite"), QStringLiteral("Tulvick (lite)"), {}, {}, {}},
         {QStringLiteral("full"), QStringLiteral("Hobbet (full)"), {}, {}, {}}},
        features.wendlePreview() ? QStringLiteral("lite") : QStringLiteral("full"),
        [&features](const QString& v) { features.setWendlePreview(v == QLatin1String("lite")); }, true,
        FeaturesPane::versionHelp);
    for (bool lite : {true, false}) {
        form.subheader(lite ? FeaturesPane::liteHeader : FeaturesPane::fullHeader);
        for (Feature f : FeaturesPane::group(lite, s.edition))
            featureRow(form, FeaturesPane::row(f, features, policy), features);
    }
    // Without a policy row to show, the line is left out rather than drawn empty.
    if (const std::optional<FeaturesPane::PolicyRow> p = FeaturesPane::policyRow(policy))
        form.value(QStringLiteral("Policy"), p->value, p->help);
    form.footer(FeaturesPane::footer(s.policyFolder));

    form.section(QStringLiteral("Labs"));
    labsRow(form, ctx, QStringLiteral("Circle + ask: a question box after each capture"),
            Highlighter::circleAskSetting);
    labsRow(form, ctx, QStringLiteral("Calendar and Mail for agents"), shell_settings::chief);
    form.footer(FeaturesPane::labsFooter);
}

} // namespace gui
