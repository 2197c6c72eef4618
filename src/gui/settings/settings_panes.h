#pragma once
// The panes of the settings window, each filling a fresh form from the window's sources. A pane
// keeps nothing: the window draws it anew whenever what it shows may have moved.
#include "base/settings/settings_pane.h"
#include "base/shell/feature.h"

#include <QString>
#include <optional>

class LabsState;
struct SettingsSources;
class QWidget;

namespace gui {

class SettingsForm;

struct PaneContext {
    SettingsSources& sources;
    LabsState& labs;
};

void generalPane(SettingsForm& form, PaneContext& ctx);
void featuresPane(SettingsForm& form, PaneContext& ctx);
void highlightPane(SettingsForm& form, PaneContext& ctx);
void snippetsPane(SettingsForm& form, PaneContext& ctx);
void dockPane(SettingsForm& form, PaneContext& ctx);
void voicePane(SettingsForm& form, PaneContext& ctx);
// One feature's switch as another pane shows it; nothing when the edition lacks the feature.
void featurePart(SettingsForm& form, SettingsSources& sources, Feature f, const std::optional<QString>& label);
// A pane this build does not have yet: it says so.
void laterPane(SettingsForm& form, SettingsPane pane);

// The pane's content; the Toolbox pane is its own view, the others a form.
QWidget* paneContent(SettingsPane pane, PaneContext& ctx, QWidget* parent);

} // namespace gui
