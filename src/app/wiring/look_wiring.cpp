/*
 * Stores the maker of the app's Appearance, whose parent is the application object, so that object
 * must exist by the time the maker runs.
 */
#include "app/wiring/look_wiring.h"

#include "base/foundation/wired.h"
#include "base/look/appearance.h"
#include "platform/color_scheme.h"
#include "platform/desktop.h"

#include <QCoreApplication>

namespace wiring {

void installLook()
{
    wired::maker<Appearance*>() = [] {
        auto* watch = &platform::SystemColorScheme::shared();
        return new Appearance(
            {&platform::Desktop::current().standardDefaults(), [watch] { return watch->current(); }, watch},
            QCoreApplication::instance());
    };
}

} // namespace wiring
