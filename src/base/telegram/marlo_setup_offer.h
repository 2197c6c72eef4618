#pragma once
// The assistant's set-up offered once, after the first-run welcome: only where the edition and
// the organisation allow Telegram, only while no bot is set up, and never a second time. The
// mark is stored before the short wait, so two offers in a row show one window. Without the
// claude agent a bot could not answer, so the offer waits, unmarked, for a launch that has it.
#include <functional>

namespace foundation {
class Scheduler;
}
namespace platform {
class Defaults;
}

namespace MarloSetupOffer {

inline constexpr long long delayMs = 1500;

struct Deps {
    std::function<bool()> allowed;    // the Telegram feature may be used at all
    std::function<bool()> configured; // a bot token is stored
    std::function<bool()> agentThere; // the claude agent is installed; unset: taken as there
    platform::Defaults* defaults = nullptr;
    foundation::Scheduler* scheduler = nullptr;
    std::function<void()> show;
    // The running app's are made by src/app/wiring/telegram_wiring.cpp.
};

// True when the window is on its way.
bool offer(const Deps& deps);

} // namespace MarloSetupOffer
