/*
 * Answers the questions of edition and permission name from the values held here, and fetches the
 * process-wide set from the wiring.
 */
#include "base/paste/paste_deps.h"

#include "base/foundation/wired.h"
#include "base/guard/access.h"
#include "base/shell/edition_features.h"
#include "platform/desktop.h"
#include "platform/os_info.h"

bool PasteDeps::editionAllowsChat() const { return editionAllows(edition, Feature::chat); }

bool PasteDeps::editionAllows(Flavor edition, Feature f) { return editionOffers(edition, f); }

QString PasteDeps::permissionName() const
{
    // Without a desktop the version comes from Access instead.
    return Access::permissionNameFor(desktop ? desktop->osInfo().majorVersion() : Access::osMajorVersion());
}

PasteDeps PasteDeps::process() { return wired::make<PasteDeps>("PasteDeps"); }
