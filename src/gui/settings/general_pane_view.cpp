/*
 * Draws the general settings: the floating icon, the theme, how agents are shown, the history
 * window and troubleshooting. The icon and theme act on live objects that may be null, while most
 * other choices are written straight to the defaults. The agents' section depends on the edition.
 * Handlers hold the defaults by reference, so they must outlive the form.
 */
#include "base/agents/agent_store.h"
#include "base/dock/overlay.h"
#include "base/history/history_settings.h"
#include "base/look/appearance.h"
#include "base/look/fuel.h"
#include "base/look/look_settings.h"
#include "base/mission_editor/mission_editor_settings.h"
#include "base/settings/general_pane.h"
#include "base/settings/settings_sources.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

namespace gui {

namespace {
// Carries over value and label and leaves the other option fields empty; the order of the list is
// kept.
QList<SettingsForm::Option> options(const QList<GeneralPane::Option>& from)
{
    QList<SettingsForm::Option> out;
    for (const GeneralPane::Option& o : from)
        out.append({o.value, o.label, {}, {}, {}});
    return out;
}
} // namespace

void generalPane(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    platform::Defaults& d = *s.defaults;

    form.section();
    Overlay* overlay = s.overlay;
    // With no overlay the switch is off and greyed, and the handler does nothing.
    form.toggle(QStringLiteral("Floating icon"), overlay && overlay->iconOn(), overlay != nullptr, [overlay](bool on) {
        if (overlay)
            overlay->setIconOn(on);
    });
    // A missing tray callback counts as a tray being there; the footer is told otherwise only when
    // the callback exists and returns false.
    form.footer(GeneralPane::iconFooter(s.appName(), !s.trayThere || s.trayThere()));

    form.section(QStringLiteral("Appearance"));
    QList<SettingsForm::Option> modes;
    for (Appearance::Mode m : Appearance::modes())
        modes.append({Appearance::raw(m), Appearance::label(m), {}, {}, {}});
    Appearance* look = s.appearance;
    // The form works with the raw text of a mode, which is turned back into a mode on a change.
    // Without an Appearance object the chosen text is empty, so no theme is named as the current
    // one.
    form.segments(QStringLiteral("Theme"), modes, look ? Appearance::raw(look->mode()) : QString(),
                  [look](const QString& raw) {
                      if (look)
                          look->setMode(Appearance::fromStored(raw));
                  });

    if (GeneralPane::showsAgents(s.edition)) {
        form.section(QStringLiteral("Agents"));
        // Unlike the clock below, a change of unit is stored without refreshing the agents here.
        form.segments(
            QStringLiteral("Fuel in"), options(GeneralPane::fuelUnits()), look_settings::fuelUnit.get(d),
            [&d](const QString& v) { look_settings::fuelUnit.set(d, v); }, Fuel::help);
        AgentStore* agents = s.agents;
        form.picker(QStringLiteral("Clock"), options(GeneralPane::clockStyles()), look_settings::clockStyle.get(d),
                    [&d, agents](const QString& v) {
                        look_settings::clockStyle.set(d, v);
                        // The agents views show their times again in the new style.
                        if (agents)
                            agents->refresh();
                    });
        form.toggle(QStringLiteral("Show what each agent reads under its circle"),
                    mission_editor_settings::rosterNotes.get(d), true,
                    [&d](bool on) { mission_editor_settings::rosterNotes.set(d, on); });
    }

    // Both history switches just write their setting; no other object is told from here.
    form.section(QStringLiteral("Claude History"));
    form.toggle(QStringLiteral("Opens with the sessions list"), history_settings::sessionsOpen.get(d), true,
                [&d](bool on) { history_settings::sessionsOpen.set(d, on); });
    form.toggle(QStringLiteral("Developer tools in its menus"), history_settings::devTools.get(d), true,
                [&d](bool on) { history_settings::devTools.set(d, on); });
    form.footer(GeneralPane::historyFooter);

    form.section(QStringLiteral("Troubleshooting"));
    form.button(QStringLiteral("Permissions…"), s.openWelcome);
    form.button(QStringLiteral("Show log in the file manager"), s.revealLog);
}

} // namespace gui
