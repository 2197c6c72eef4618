/*
 * Turns a pane's identifier into its widget and holds the models that outlast a single drawing.
 * For a form pane, one builder function fills a new form from the shared context, and the form is
 * then closed; the toolbox brings its own widget instead. The USPS and support models are made at
 * first use, and their change signals lead to labs.bump().
 */
#include "base/agents/chat_tools.h"
#include "base/settings/labs_state.h"
#include "base/settings/settings_pane.h"
#include "base/settings/settings_sources.h"
#include "base/settings/support_state.h"
#include "base/settings/usps_keys_model.h"
#include "gui/agent_window/toolbox_pane.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

namespace gui {

PaneContext::PaneContext(SettingsSources& s, LabsState& l) : sources(s), labs(l) {}
PaneContext::~PaneContext() = default;

// The reference holds only until the next freshUsps(), which destroys the model behind it.
// Handlers that run later should call usps() again, as those of packagesPane do.
UspsKeysModel& PaneContext::usps()
{
    if (!usps_) {
        usps_ = std::make_unique<UspsKeysModel>(sources.usps);
        // With labs as the receiver, the connection ends if labs goes first; the captured context
        // owns the sender, so the signal cannot outlive it.
        QObject::connect(usps_.get(), &UspsKeysModel::changed, &labs, [this] { labs.bump(); });
    }
    return *usps_;
}

void PaneContext::freshUsps()
{
    // A run still under way answers the old model, which is gone with its process.
    usps_.reset();
    usps().refresh();
    labs.bump();
}

SupportState& PaneContext::support()
{
    if (!support_) {
        // Without a scheduler among the sources, the main one is used.
        foundation::Scheduler& scheduler = sources.scheduler ? *sources.scheduler : foundation::Scheduler::main();
        support_ = std::make_unique<SupportState>(scheduler, sources.copyText);
        QObject::connect(support_.get(), &SupportState::copiedChanged, &labs, [this] { labs.bump(); });
    }
    return *support_;
}

QWidget* paneContent(SettingsPane pane, PaneContext& ctx, QWidget* parent)
{
    // Returns before a form is made, so the toolbox gets neither a "pane:" name nor the closing
    // stretch.
    if (pane == SettingsPane::toolbox) {
        auto* toolbox = new ToolboxPane({}, parent);
        // The assistant's live sessions hear of it, so their next turn has the new tools.
        QObject::connect(&toolbox->model(), &ToolboxModel::chatToolsChanged, &ChatTools::shared(), &ChatTools::changed);
        return toolbox;
    }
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
    case SettingsPane::magic:
        magicPane(*form, ctx);
        break;
    case SettingsPane::enhance:
        enhancePane(*form, ctx);
        break;
    case SettingsPane::guide:
        guidePane(*form, ctx);
        break;
    case SettingsPane::models:
        modelsPane(*form, ctx);
        break;
    case SettingsPane::telegram:
        assistantPane(*form, ctx);
        break;
    case SettingsPane::tracking:
        packagesPane(*form, ctx);
        break;
    case SettingsPane::location:
        locationPane(*form, ctx);
        break;
    case SettingsPane::chief:
        chiefPane(*form, ctx);
        break;
    case SettingsPane::support:
        supportPane(*form, ctx);
        break;
    // Already handled above; listed because the switch has no default, which lets a compiler warn
    // about a pane that has no case.
    case SettingsPane::toolbox:
        break;
    }
    form->end();
    return form;
}

} // namespace gui
