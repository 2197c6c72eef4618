#pragma once
// Who holds a conversation under the persona's name and is told when it changes: the Telegram
// bridge, the phone calls and the voice agent. Each installs itself with Marlo::useHooks when it is made: the bridge in
// src/app/wiring/telegram_wiring.cpp, the voice agent in src/app/wiring/voice_wiring.cpp, the
// phone calls in PhoneTalk. Main thread.

namespace Marlo {

// The shared Telegram bridge.
class TelegramHook {
public:
    virtual ~TelegramHook() = default;
    // Drops the live session unless a message is being answered.
    virtual void toolsChanged() = 0;
    // Whether a bot token is configured.
    virtual bool hasToken() const = 0;
    // Sets the bot's display name to the current name through the Bot API; the answer is ignored.
    virtual void renamed() = 0;
};

// The shared phone-call service.
class CallHook {
public:
    virtual ~CallHook() = default;
    // Drops the call's live session unless a call turn is in progress.
    virtual void toolsChanged() = 0;
};

// The shared voice agent.
class VoiceHook {
public:
    virtual ~VoiceHook() = default;
    virtual bool hasLiveSession() const = 0;
    // Closes the live session and forgets it, so the next turn starts a new one.
    virtual void closeLiveSession() = 0;
};

struct Hooks {
    TelegramHook* telegram = nullptr;
    CallHook* calls = nullptr;
    VoiceHook* voice = nullptr;
};

} // namespace Marlo
