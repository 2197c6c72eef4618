/*
 * Connects the dock's sources to the process: the wired instance, menu commands run by title, and
 * notices.
 */
#include "gui/dock/dock_sources.h"

#include "base/commands/commands_model.h"
#include "base/foundation/wired.h"
#include "base/shell/notice.h"
#include "platform/words.h"

namespace gui {

DockSources DockSources::process() { return wired::make<DockSources>("gui::DockSources"); }

SessionNote::Press DockSources::menuPress(std::function<CommandsModel::Deps()> deps)
{
    return [deps = std::move(deps)](const QString& title) {
        // tryRun returns a reason only when the command did not go, so no reason means success and
        // an empty text.
        const std::optional<QString> why = CommandsModel::tryRun(deps(), title);
        return SessionNote::Outcome{!why, why.value_or(QString())};
    };
}

void DockSources::showNotice(const QString& text) { Notice::show(platform::Words::shown(text), 5.0); }

} // namespace gui
