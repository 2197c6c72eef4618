/*
 * Ignores the shortcuts asked for and logs why, once per object.
 */
#include "platform/hotkeys.h"

namespace platform {

void NoHotkeys::bind(const QList<Hotkey>&)
{
    if (!told_)
        qInfo("platform: desktop shortcuts not available (%s)", qPrintable(why_));
    told_ = true;
}

} // namespace platform
