#pragma once
// Finding the application behind the paste target and bringing it to the front before a
// delivery: the chat app when it runs, or for the other targets the app in front (the last
// other app when this one is in front). The wait for the front polls every 0.05 s and gives up
// after 2 s, going on anyway; the paste step then decides whether typing is safe.
#include "base/paste/paste_deps.h"
#include "base/paste/paste_target.h"
#include "platform/workspace.h"

#include <functional>
#include <optional>

class OtherApp;

class TargetPicker {
public:
    using Done = std::function<void(std::optional<platform::RunningApp>)>;
    static constexpr qint64 pollMs = 50;
    static constexpr double giveUpSeconds = 2.0;

    TargetPicker(PasteDeps deps, OtherApp* otherApp) : deps_(std::move(deps)), otherApp_(otherApp) {}

    // The running Claude app, if any.
    std::optional<platform::RunningApp> claudeApp() const;
    // The name the notices and log lines give the target's app: "Claude" or "Grok Bot" for the
    // code's own apps, else the desktop file's name of the app the user named ("Mousepad"),
    // running or not.
    QString appName(PasteTarget target) const;
    // The chat app behind a chat-app target; none for every other target.
    std::optional<platform::RunningApp> targetApp(PasteTarget target) const;
    // Brings the target's app forward and hands it over: at once when it is in front already,
    // else `pause` seconds after it came forward (or after the 2 s wait). None: no app.
    void pick(PasteTarget target, double pause, Done done);

private:
    void waitUntilFront(const platform::RunningApp& app, qint64 sinceMs, double pause, Done done);
    PasteDeps deps_;
    OtherApp* otherApp_;
};
