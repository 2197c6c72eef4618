#include "base/telegram/marlo_setup_offer.h"

#include "base/foundation/clock.h"
#include "base/foundation/setting.h"
#include "base/shell/feature.h"
#include "base/shell/features.h"
#include "base/telegram/telegram_file.h"
#include "base/telegram/telegram_settings.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

namespace MarloSetupOffer {

namespace {
const Setting<bool>& offeredSetting = telegram_settings::setupOffered;
}

Deps Deps::process(std::function<void()> show)
{
    Deps d;
    d.allowed = [] { return Features::allowed(Feature::telegram); };
    d.configured = [] { return TelegramFile::configured(TelegramFile::path()); };
    d.defaults = &platform::Desktop::current().standardDefaults();
    d.scheduler = &foundation::Scheduler::main();
    d.show = std::move(show);
    return d;
}

bool offer(const Deps& deps)
{
    if (!deps.allowed() || deps.configured() || offeredSetting.get(*deps.defaults))
        return false;
    if (deps.agentThere && !deps.agentThere())
        return false;
    offeredSetting.set(*deps.defaults, true);
    deps.scheduler->after(delayMs, deps.show);
    return true;
}

} // namespace MarloSetupOffer
