/*
 * Draws the guide's settings: its switch, a live view of what it sees, what it may read and how
 * its rings look. With the feature off, the pane ends after the switch and its introduction.
 * Changes are stored first and then announced through the labs state, and ring changes also call
 * ringsChanged when it is set.
 */
#include "base/guide/guide_settings.h"
#include "base/guide/ring_look.h"
#include "base/look/ring_style.h"
#include "base/settings/guide_pane.h"
#include "base/settings/labs_state.h"
#include "base/settings/settings_sources.h"
#include "base/shell/features.h"
#include "gui/settings/guide_sees_view.h"
#include "gui/settings/ring_preview.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

namespace gui {

void guidePane(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    platform::Defaults& d = *s.defaults;
    LabsState& labs = ctx.labs;

    form.section();
    featurePart(form, s, Feature::guide, std::nullopt);
    form.footer(GuidePane::intro(s.appName()));
    // Leaving here means that no GuideSeesView is made, so nothing is read for it while the guide
    // is off.
    if (!s.features->isOn(Feature::guide))
        return;

    form.section(QStringLiteral("What Guide me sees"));
    form.widget(new GuideSeesView(s.guideSees));
    form.footer(QStringLiteral("Live, every two seconds: the app you were in before %1. Click into another app and "
                               "come back to see it change.")
                    .arg(s.appName()));

    form.section(QStringLiteral("What it reads"));
    form.toggle(GuidePane::frontOnlyLabel, GuideSettings::frontOnly.get(d), true, [&d, &labs](bool on) {
        GuideSettings::frontOnly.set(d, on);
        // The guide applies it at its next reading; rings on screen stay as they are.
        labs.bump();
    });
    form.footer(GuidePane::readsFooter);

    // A change of look is stored, the pane drawn again and the rings on screen drawn anew.
    const auto restyled = [&s, &labs] {
        // The callback is looked up when a ring setting changes, not when the pane is drawn, as
        // the sources are held by reference.
        labs.bump();
        if (s.ringsChanged)
            s.ringsChanged();
    };
    form.section(QStringLiteral("Rings"));
    QList<SettingsForm::Option> colors;
    for (const RingStyle::Color& c : RingStyle::colors())
        colors.append({c.key, c.label, {}, c.tone, {}});
    // The handler takes its own copy of restyled, because the local one is gone once the pane has
    // been drawn.
    form.picker(QStringLiteral("Colour"), colors, GuideSettings::ringColor.get(d), [&d, restyled](const QString& v) {
        GuideSettings::ringColor.set(d, v);
        restyled();
    });
    QList<SettingsForm::Option> shapes;
    for (const GuidePane::Shape& sh : GuidePane::shapes())
        shapes.append({sh.value, sh.label, {}, {}, {}});
    form.picker(QStringLiteral("Shape"), shapes, GuideSettings::ringShape.get(d), [&d, restyled](const QString& v) {
        GuideSettings::ringShape.set(d, v);
        restyled();
    });
    form.toggle(QStringLiteral("Blink"), GuideSettings::blink.get(d), true, [&d, restyled](bool on) {
        GuideSettings::blink.set(d, on);
        restyled();
    });
    // The preview gets a look read from the defaults at this moment, so it follows a change by
    // being built again with the pane.
    form.widget(new RingPreview(Guide::RingLook::from(d)));
    form.footer(GuidePane::ringsFooter);
}

} // namespace gui
