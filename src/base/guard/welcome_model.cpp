/*
 * Holds the last microphone and speech statuses and tells the views when to redraw. Updates go
 * through `refresh`, whether set off by `start`, the platform's change notice or the timer.
 * `start` and `stop` bracket the time in which such updates are wanted.
 */
#include "base/guard/welcome_model.h"

#include "base/foundation/wired.h"
#include "base/guard/permissions.h"
#include "platform/privacy.h"

WelcomeModel::Deps WelcomeModel::Deps::process() { return wired::make<Deps>("WelcomeModel::Deps"); }

WelcomeModel::WelcomeModel(Deps deps, QObject* parent) : QObject(parent), deps_(deps)
{
    Q_ASSERT(deps_.privacy && deps_.permissions && deps_.scheduler);
    mic_ = deps_.privacy->microphoneStatus();
    speech_ = deps_.privacy->speechStatus();
    // Where the platform tells of changes, the window redraws on them instead of on a timer.
    watched_ = deps_.privacy->watchChanges(this, [this] {
        // The watch is set up once, in the constructor, and `stop` does not end it, so this flag
        // keeps notices quiet while stopped.
        if (running_)
            refresh();
    });
}

// Cancels the timer, whose callback holds `this`.
WelcomeModel::~WelcomeModel() { stop(); }

bool WelcomeModel::settingsPanes() const { return deps_.privacy->settingsPanes(); }
bool WelcomeModel::wayland() const { return deps_.privacy->wayland(); }

bool WelcomeModel::allNeeded() const { return deps_.permissions->accessibility() && deps_.permissions->screen(); }

void WelcomeModel::refresh()
{
    deps_.permissions->check();
    mic_ = deps_.privacy->microphoneStatus();
    speech_ = deps_.privacy->speechStatus();
    emit changed();
}

void WelcomeModel::start()
{
    running_ = true;
    refresh();
    // Testing `timer_` keeps a second `start` from scheduling another timer and losing the first
    // one's id.
    if (!timer_ && !watched_)
        timer_ = deps_.scheduler->every(refreshMs, [this] { refresh(); });
}

void WelcomeModel::stop()
{
    running_ = false;
    if (timer_)
        deps_.scheduler->cancel(timer_);
    // Zero means no timer, which `polling` and the next `start` rely on.
    timer_ = 0;
}

// The answers show up at the next refresh, so the completions do nothing.
void WelcomeModel::askMic()
{
    if (mic_ == platform::AuthStatus::notDetermined)
        deps_.privacy->requestMicrophone([](bool) {});
    else
        deps_.privacy->openPane(platform::Privacy::paneURL(platform::PrivacyPane::microphone));
}

void WelcomeModel::askSpeech()
{
    if (speech_ == platform::AuthStatus::notDetermined)
        deps_.privacy->requestSpeech([](int) {});
    else
        deps_.privacy->openPane(platform::Privacy::paneURL(platform::PrivacyPane::speechRecognition));
}
