/*
 * Creates the shared instance on first use and never deletes it.
 */
#include "base/foundation/notifications.h"

namespace foundation {

Notifications& Notifications::center()
{
    static Notifications* instance = new Notifications;
    return *instance;
}

} // namespace foundation
