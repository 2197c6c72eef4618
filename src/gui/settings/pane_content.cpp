#include "base/settings/settings_pane.h"
#include "gui/agent_window/toolbox_pane.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

namespace gui {

void laterPane(SettingsForm& form, SettingsPane pane)
{
    form.section();
    form.note(SettingsPanes::title(pane) + QStringLiteral(" settings are not in this build yet."));
}

QWidget* paneContent(SettingsPane pane, PaneContext& ctx, QWidget* parent)
{
    if (pane == SettingsPane::toolbox)
        return new ToolboxPane({}, parent);
    auto* form = new SettingsForm(parent);
    form->setObjectName(QStringLiteral("pane:") + SettingsPanes::id(pane));
    switch (pane) {
    case SettingsPane::general:
        generalPane(*form, ctx);
        break;
    case SettingsPane::features:
        featuresPane(*form, ctx);
        break;
    case SettingsPane::screenshots:
        highlightPane(*form, ctx);
        break;
    case SettingsPane::lenses:
        snippetsPane(*form, ctx);
        break;
    case SettingsPane::dock:
        dockPane(*form, ctx);
        break;
    case SettingsPane::voice:
        voicePane(*form, ctx);
        break;
    default:
        laterPane(*form, pane);
        break;
    }
    return form;
}

} // namespace gui
