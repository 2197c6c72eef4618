#pragma once
// The panes of the settings window, each filling a fresh form from the window's sources. A pane
// keeps nothing: the window draws it anew whenever what it shows may have moved.
#include "base/settings/desktop_shortcuts.h"
#include "base/settings/settings_pane.h"
#include "base/shell/feature.h"

#include <QString>
#include <memory>
#include <optional>

class LabsState;
class SupportState;
class UspsKeysModel;
struct SettingsSources;
class QWidget;

namespace gui {

class SettingsForm;

struct PaneContext {
    PaneContext(SettingsSources& sources, LabsState& labs);
    ~PaneContext();
    SettingsSources& sources;
    LabsState& labs;
    // The Packages pane's keys and the Support pane's copy button outlive a drawing: made on
    // first use, and a change of theirs draws the pane again.
    UspsKeysModel& usps();
    // A fresh one, as the Packages pane comes on screen: empty fields, no note, then asked.
    void freshUsps();
    SupportState& support();

private:
    std::unique_ptr<UspsKeysModel> usps_;
    std::unique_ptr<SupportState> support_;
};

void generalPane(SettingsForm& form, PaneContext& ctx);
void featuresPane(SettingsForm& form, PaneContext& ctx);
void highlightPane(SettingsForm& form, PaneContext& ctx);
void snippetsPane(SettingsForm& form, PaneContext& ctx);
void dockPane(SettingsForm& form, PaneContext& ctx);
void voicePane(SettingsForm& form, PaneContext& ctx);
void magicPane(SettingsForm& form, PaneContext& ctx);
void enhancePane(SettingsForm& form, PaneContext& ctx);
void guidePane(SettingsForm& form, PaneContext& ctx);
void modelsPane(SettingsForm& form, PaneContext& ctx);
void assistantPane(SettingsForm& form, PaneContext& ctx);
void packagesPane(SettingsForm& form, PaneContext& ctx);
void locationPane(SettingsForm& form, PaneContext& ctx);
void chiefPane(SettingsForm& form, PaneContext& ctx);
void supportPane(SettingsForm& form, PaneContext& ctx);
// Asks before the bot is disconnected; true when it was.
bool confirmDisconnect(SettingsSources& sources, QWidget* over);
// Where the desktop binds no shortcuts for apps (Wayland without the GlobalShortcuts portal): why,
// and each command a shortcut of the desktop's own runs, with a Copy button; false, and
// nothing drawn, where the desktop or the app takes the keys itself.
bool desktopShortcutRows(SettingsForm& form, SettingsSources& sources, const QList<DesktopShortcuts::Line>& lines);
// Whether those rows stand in for the keys the app would watch.
bool desktopShortcutsStandIn(SettingsSources& sources);
// One feature's switch as another pane shows it; nothing when the edition lacks the feature.
void featurePart(SettingsForm& form, SettingsSources& sources, Feature f, const std::optional<QString>& label);

// The pane's content; the Toolbox pane is its own view, the others a form.
QWidget* paneContent(SettingsPane pane, PaneContext& ctx, QWidget* parent);

} // namespace gui
