/*
 * Draws the dock's settings: its visibility and session row, its look, and switches for the
 * windows an edition offers. Dock state goes straight to the Overlay, which may be null, while
 * looks are written to the defaults and followed by a bump of the labs state. Features switches go
 * through featurePart, which adds nothing when a feature has no row. The handlers hold references
 * to the defaults, the features and the labs state, so these must outlive the form.
 */
#include "base/dock/dock_look.h"
#include "base/dock/dock_settings.h"
#include "base/dock/overlay.h"
#include "base/settings/dock_pane.h"
#include "base/settings/labs_state.h"
#include "base/settings/settings_sources.h"
#include "base/shell/edition_features.h"
#include "base/shell/features.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

namespace gui {

namespace {

// Turns a table of looks into form options with a colour dot. A look with a colour of its own gets
// that colour for both halves of the tone; one without falls back to glass, and when glass is
// nullopt it has no dot.
QList<SettingsForm::Option> looks(const QList<DockLook::Choice>& table, const std::optional<Palette::Tone>& glass)
{
    QList<SettingsForm::Option> out;
    for (const DockLook::Choice& c : table) {
        std::optional<Palette::Tone> dot = glass;
        if (const std::optional<QColor> color = DockLook::color(c.key))
            dot = Palette::Tone{*color, *color};
        out.append({c.key, c.label, {}, dot, {}});
    }
    return out;
}

} // namespace

void dockPane(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    platform::Defaults& d = *s.defaults;
    Features& features = *s.features;
    Overlay* overlay = s.overlay;
    LabsState& labs = ctx.labs;

    form.section(QStringLiteral("Dock"));
    // Without an overlay the switch is drawn off and greyed.
    form.toggle(QStringLiteral("Show the dock"), overlay && overlay->dockOpen(), overlay != nullptr,
                [overlay](bool on) {
                    if (overlay)
                        overlay->setDockOpen(on);
                });
    if (overlay && features.isOn(Feature::pin))
        form.toggle(DockPane::pinLabel, overlay->pinned(), true, [overlay](bool on) { overlay->setPinned(on); });
    featurePart(form, s, Feature::makeRoom, std::nullopt);
    // The test is isAllowed, not isOn, because being switched off is one of the states this picker
    // works from: testing isOn would take the picker away as soon as the feature was off.
    if (overlay && features.isAllowed(Feature::sessions)) {
        QList<SettingsForm::Option> rows;
        for (const DockPane::SessionRowOption& o : DockPane::sessionRowOptions())
            rows.append({o.id, o.label, {}, {}, {}});
        const DockPane::SessionRow now = DockPane::sessionRow(features.isOn(Feature::sessions), overlay->rowAbove());
        // Stays empty when no option matches the present state, so no id is passed as chosen.
        QString chosen;
        for (const DockPane::SessionRowOption& o : DockPane::sessionRowOptions())
            if (o.value == now)
                chosen = o.id;
        // The id is looked up again in the option table; an id that is not there changes nothing.
        form.picker(QStringLiteral("Search, New, Window"), rows, chosen, [&features, overlay](const QString& id) {
            for (const DockPane::SessionRowOption& o : DockPane::sessionRowOptions())
                if (o.id == id)
                    DockPane::chooseSessionRow(o.value, features, *overlay);
        });
    }

    form.section(QStringLiteral("Appearance"));
    // Glass has no colour of its own: its swatch is a grey of the scheme it stands for.
    const Palette::Tone lightGlass{QColor::fromRgbF(0.88, 0.88, 0.88, 0.6), QColor::fromRgbF(0.88, 0.88, 0.88, 0.6)};
    const Palette::Tone darkGlass{QColor::fromRgbF(0.3, 0.3, 0.3, 0.6), QColor::fromRgbF(0.3, 0.3, 0.3, 0.6)};
    // The value is stored before the bump, so whatever reads the settings again because of it
    // finds the new one. The two pickers after this keep the same order.
    form.picker(QStringLiteral("Background, light"), looks(DockLook::lights(), lightGlass), dock_settings::light.get(d),
                [&d, &labs](const QString& v) {
                    dock_settings::light.set(d, v);
                    labs.bump();
                });
    form.picker(QStringLiteral("Background, dark"), looks(DockLook::darks(), darkGlass), dock_settings::dark.get(d),
                [&d, &labs](const QString& v) {
                    dock_settings::dark.set(d, v);
                    labs.bump();
                });
    form.segments(QStringLiteral("Tiles"), looks(DockLook::tileStyles(), std::nullopt), dock_settings::tiles.get(d),
                  [&d, &labs](const QString& v) {
                      dock_settings::tiles.set(d, v);
                      labs.bump();
                  });
    form.footer(DockPane::appearanceFooter);

    // One offered window is enough for the section, and the hobbet edition has it whatever it
    // offers. An edition that offers usage alone, for example, still gets the heading and footer.
    const bool windows = s.edition == Flavor::hobbet || editionOffers(s.edition, Feature::commands)
                         || editionOffers(s.edition, Feature::history) || editionOffers(s.edition, Feature::usage);
    if (windows) {
        form.section(QStringLiteral("Windows"));
        featurePart(form, s, Feature::commands, DockPane::commandsLabel);
        featurePart(form, s, Feature::history, DockPane::historyLabel);
        featurePart(form, s, Feature::usage, DockPane::usageLabel);
        form.footer(DockPane::windowsFooter(s.appName()));
    }
}

} // namespace gui
