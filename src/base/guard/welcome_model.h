#pragma once
// The Welcome window's model: the microphone and speech-recognition statuses it offers as an
// optional extra, their requests, and the refresh that keeps them and the permissions watcher
// fresh while the window is on screen: on the platform's word that they changed, or every 1.5 s
// where it cannot tell. Main thread.
#include "base/foundation/clock.h"

#include <QObject>

class Permissions;
namespace platform {
class Privacy;
}

class WelcomeModel : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 refreshMs = 1500;

    struct Deps {
        platform::Privacy* privacy = nullptr;
        Permissions* permissions = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        // The running app's (the installed privacy provider, the shared watcher and the main
        // scheduler), as src/app/wiring/guard_wiring.cpp makes them.
        static Deps process();
    };

    // Reads both statuses; no timer yet.
    explicit WelcomeModel(Deps deps, QObject* parent = nullptr);
    ~WelcomeModel() override;

    int mic() const { return mic_; }
    int speech() const { return speech_; }
    // Accessibility and screen recording, as the watcher last published them; the microphone
    // and speech never count.
    bool allNeeded() const;
    bool running() const { return running_; }
    // Whether it refreshes on a timer (the platform cannot tell of changes).
    bool polling() const { return timer_ != 0; }
    Permissions& permissions() const { return *deps_.permissions; }
    // Whether the permissions are granted in System Settings' panes (not on Linux).
    bool settingsPanes() const;
    // A Wayland session (platform::Privacy::wayland).
    bool wayland() const;

    // Runs the permission check, re-reads both statuses and announces a change, also when
    // nothing changed, so every view redraws.
    void refresh();
    // refresh(), then on every change (or every 1.5 s) until stop().
    void start();
    void stop();
    // Asks when never asked; otherwise opens the pane in System Settings.
    void askMic();
    void askSpeech();

signals:
    void changed();

private:
    Deps deps_;
    int mic_ = 0;
    int speech_ = 0;
    bool running_ = false;
    bool watched_ = false;
    foundation::TaskId timer_ = 0;
};
