/*
 * Fills the snippets pane: the feature switch, one way to turn on typed snippets, a picker for the
 * agent's mode, buttons for editing and restoring, and a switch per snippet set. Controls write
 * straight to the stores through their callbacks, and the pane keeps no state of its own. The
 * expander and agent store may be absent, which removes or quiets the parts that need them, but
 * the features object must be present. Callbacks hold references into the context, so the context
 * has to outlive the form.
 */
#include "base/agents/agent_store.h"
#include "base/settings/labs_state.h"
#include "base/settings/settings_sources.h"
#include "base/settings/snippets_pane.h"
#include "base/shell/features.h"
#include "base/snippets/expander.h"
#include "base/snippets/lens_store.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

#include <QCheckBox>

namespace gui {

void snippetsPane(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    Features& features = *s.features;
    Expander* expander = s.expander;
    LabsState& labs = ctx.labs;

    form.section();
    form.toggle(QStringLiteral("Snippets in the dock and menus"), features.isOn(Feature::lenses),
                features.isAllowed(Feature::lenses), [&features](bool on) { features.setSwitch(Feature::lenses, on); });
    // The order decides which single row appears: Wayland's note wins even over a trusted
    // expander, then the switch, then a command to copy, and the permission button only when no
    // command exists.
    if (expander && s.wayland) {
        // Typing ;name needs every key typed in the chat app, which Wayland gives no other app.
        form.note(SnippetsPane::waylandNote);
    } else if (expander && expander->trusted()) {
        form.toggle(QStringLiteral("Type ;name in Claude to paste a snippet"), expander->enabled(),
                    features.isOn(Feature::lenses), [expander](bool on) { expander->setEnabled(on); });
    } else if (const std::optional<QString> command = s.trustCommand ? s.trustCommand() : std::nullopt;
               expander && command) {
        // No pane to send the user to: the command that turns it on, to copy, as the Welcome gives.
        form.note(SnippetsPane::trustNote(*command, s.appName ? s.appName() : QString()));
        form.button(QStringLiteral("Copy Command"), [&s, command] {
            if (s.copyText)
                s.copyText(*command);
        });
    } else if (expander) {
        form.button(QStringLiteral("Allow Accessibility…"), [&s, expander] {
            if (s.askTrust)
                expander->setTrusted(s.askTrust());
        });
    }
    const SnippetsPane::Style style = SnippetsPane::style(s.edition);
    // The empty value stands for no mode set, both when reading and when picking. All the named
    // options share the group "-", so sets A and B give Default, one divider, A, B.
    QList<SettingsForm::Option> choices{{QString(), QStringLiteral("Default"), {}, {}, {}}};
    if (expander)
        for (const QString& name : SnippetsPane::choices(expander->lenses()))
            choices.append({name, name, {}, {}, QStringLiteral("-")});
    AgentStore* agents = s.agents;
    const QString chosen = agents && agents->mode() ? *agents->mode() : QString();
    form.picker(
        style.label, choices, chosen,
        [agents, &labs](const QString& v) {
            if (agents)
                agents->setMode(v.isEmpty() ? std::nullopt : std::optional<QString>(v));
            labs.bump();
        },
        true, style.help);
    if (expander) {
        form.button(QStringLiteral("Edit snippets…"), [&s, expander] {
            if (s.openSnippets)
                s.openSnippets(expander->lenses());
        });
        form.button(QStringLiteral("Restore default snippets…"), [&s, expander, &labs] {
            if (s.restoreSnippets)
                s.restoreSnippets(expander->lenses());
            labs.bump();
        });
    }
    form.footer(SnippetsPane::footer);

    // The sets live in the expander's store, so without one the pane ends here.
    if (!expander)
        return;
    form.section(QStringLiteral("Sets"));
    const LensStore& store = expander->lenses();
    // The store lists the sets that are off, so a switch is on when its name is missing. With {A}
    // stored, turning B off saves {A, B}, and turning A on again saves {B}.
    const QSet<QString> off = store.offSets();
    for (const SnippetsPane::SetRow& row : SnippetsPane::setRows(store)) {
        QCheckBox* box
            = form.toggle(row.text, !off.contains(row.name), true, [&store, &labs, name = row.name](bool on) {
                  // The list is read afresh: another window may have changed it meanwhile.
                  QSet<QString> now = store.offSets();
                  if (on)
                      now.remove(name);
                  else
                      now.insert(name);
                  store.setOffSets(now);
                  labs.bump();
              });
        // Replaces the name made from the label, so focus finds the same set again even if the
        // row's text reads differently after a redraw.
        box->setObjectName(QStringLiteral("set:") + row.name);
    }
}

} // namespace gui
