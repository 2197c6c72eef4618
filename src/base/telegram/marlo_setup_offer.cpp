/*
 * Runs the offer's checks in order and returns at the first that fails, before the mark is stored
 * or the window scheduled.
 */
#include "base/telegram/marlo_setup_offer.h"

#include "base/foundation/clock.h"
#include "base/foundation/setting.h"
#include "base/telegram/telegram_settings.h"
#include "platform/defaults.h"

namespace MarloSetupOffer {

namespace {
const Setting<bool>& offeredSetting = telegram_settings::setupOffered;
}

bool offer(const Deps& deps)
{
    // allowed and configured are called unchecked, so both must be set.
    if (!deps.allowed() || deps.configured() || offeredSetting.get(*deps.defaults))
        return false;
    if (deps.agentThere && !deps.agentThere())
        return false;
    offeredSetting.set(*deps.defaults, true);
    deps.scheduler->after(delayMs, deps.show);
    return true;
}

} // namespace MarloSetupOffer
