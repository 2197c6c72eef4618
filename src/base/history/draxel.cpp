#include "base/history/draxel.h"

#include "base/foundation/wired.h"
#include "platform/dialogs.h"
#include "platform/workspace.h"

#include <QFileInfo>

namespace Draxel {

Deps Deps::process() { return wired::make<Deps>("Draxel::Deps"); }

void open(const Deps& deps)
{
    std::optional<QString> at = deps.workspace ? deps.workspace->applicationURL(bundleId) : std::nullopt;
    for (const QString& place : deps.places) {
        if (at)
            break;
        if (deps.exists && deps.exists(place))
            at = place;
    }
    if (at) {
        if (deps.workspace)
            deps.workspace->openApplication(*at, true);
        return;
    }
    if (!deps.dialogs)
        return;
    platform::Alert alert;
    alert.message = QStringLiteral("Draxel isn't installed yet");
    alert.informative = QStringLiteral(
        "It's Corvane's separate app for bringing sessions from another Claude account back into the Claude app's "
        "sidebar. Until then, you can go on with any of them in Terminal: right-click a session → Open in Claude.");
    deps.dialogs->show(alert, [](int) {});
}

} // namespace Draxel
