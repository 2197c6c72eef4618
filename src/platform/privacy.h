#pragma once
// The privacy permissions only the user can grant: accessibility trust, screen capture, input
// monitoring, microphone and speech recognition, and the System Settings panes that ask for
// them. Calls are made and answered on the GUI thread; every query is cheap enough for a poll.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace platform {

// The panes of System Settings' privacy section, by the name of their address.
enum class PrivacyPane {
    accessibility,
    screenCapture,
    listenEvent,
    microphone,
    speechRecognition,
    locationServices,
    calendars
};

// Authorisation statuses as the platform numbers them.
namespace AuthStatus {
inline constexpr int notDetermined = 0;
inline constexpr int restricted = 1;
inline constexpr int denied = 2;
inline constexpr int authorized = 3;
} // namespace AuthStatus

class Privacy {
public:
    virtual ~Privacy() = default;

    // Accessibility trust; with `prompt` the platform may show its own request first.
    virtual bool trusted() const = 0;
    virtual bool requestTrust(bool prompt) = 0;
    // Screen recording: the preflight reading and the request (which answers the new reading).
    virtual bool screenAccess() const = 0;
    virtual bool requestScreenAccess() = 0;
    // Input monitoring, the same pair.
    virtual bool inputAccess() const = 0;
    virtual bool requestInputAccess() = 0;
    // Microphone and speech recognition: an AuthStatus, and a request answered on the GUI thread.
    virtual int microphoneStatus() const = 0;
    virtual void requestMicrophone(std::function<void(bool granted)> done) = 0;
    virtual int speechStatus() const = 0;
    virtual void requestSpeech(std::function<void(int status)> done) = 0;

    // Opens a pane's address in System Settings; false when it could not be opened.
    virtual bool openPane(const QString& url) = 0;
    // Whether the user grants these in System Settings' panes. Where there are none (Linux)
    // the session decides, and the texts say so instead of sending the user to a pane.
    virtual bool settingsPanes() const { return true; }
    // Where trust has no settings pane, the one line a person types to give it.
    virtual std::optional<QString> trustCommand() const { return std::nullopt; }
    // Whether this is a Wayland session: other apps' controls can still be read through the
    // accessibility bus, but no app is given the keys typed in another app, nor the screen or
    // other apps' keyboards except through the desktop's portals.
    virtual bool wayland() const { return false; }

    // Calls `changed` on the GUI thread, while `context` lives, whenever trust or screen access
    // may have changed. False when this provider cannot tell, and its readings are to be polled.
    virtual bool watchChanges(QObject* context, std::function<void()> changed)
    {
        (void)context;
        (void)changed;
        return false;
    }

    // "x-apple.systempreferences:com.apple.preference.security?Privacy_…" of a pane.
    static QString paneURL(PrivacyPane pane);

    // The process's provider: the Linux one unless another was installed.
    static Privacy& current();
    static void install(std::shared_ptr<Privacy> privacy);
};

// Linux: a session with an X11 display lets any client read the screen and watch and post
// keys, so screen and input count as granted and requests answer at once; accessibility trust
// also needs the session's accessibility bus with accessibility switched on (org.a11y.Status
// IsEnabled), without which no other app shows its controls. A Wayland session keeps the input
// from every app, even from X clients of XWayland, and gives the screen through its Screenshot
// portal, which asks the user itself; its accessibility bus works as on X11. Offscreen all three
// are denied. The microphone and speech are authorised: nothing on Linux gates them
// per application. There are no System Settings panes; trustCommand says how to switch
// accessibility on.
class LinuxPrivacy final : public Privacy {
public:
    // `hasX` tells whether the session has an X11 display; by default the Qt platform is asked.
    // `accessibilityOn` whether the session's accessibility is on; by default the session bus
    // is asked (a reading at most a second old, refreshed off the GUI thread).
    // `wayland` whether the session is Wayland's; by default the session's variables say.
    explicit LinuxPrivacy(std::function<bool()> hasX = {}, std::function<bool()> accessibilityOn = {},
                          std::function<bool()> wayland = {});

    bool trusted() const override;
    bool requestTrust(bool prompt) override;
    bool screenAccess() const override;
    bool requestScreenAccess() override;
    bool inputAccess() const override;
    bool requestInputAccess() override;
    int microphoneStatus() const override;
    void requestMicrophone(std::function<void(bool granted)> done) override;
    int speechStatus() const override;
    void requestSpeech(std::function<void(int status)> done) override;
    bool openPane(const QString& url) override;
    bool settingsPanes() const override { return false; }
    std::optional<QString> trustCommand() const override;
    bool wayland() const override { return wayland_(); }
    // The display and the session type stay what they were at the start; accessibility is
    // watched on the session bus (without one, nothing can switch it). With an `accessibilityOn`
    // of the caller's own, nothing is watched.
    bool watchChanges(QObject* context, std::function<void()> changed) override;

    // Whether the running Qt platform is X11 ("xcb").
    static bool qtHasX();
    // Whether this session's accessibility bus has accessibility on.
    static bool sessionAccessibilityOn();

private:
    bool granted() const;
    std::function<bool()> hasX_;
    std::function<bool()> accessibilityOn_;
    std::function<bool()> wayland_;
    bool sessionAccessibility_ = false; // accessibilityOn_ is sessionAccessibilityOn
    mutable bool toldOff_ = false;
    mutable bool toldMissing_ = false;
    bool toldPanes_ = false;
};

} // namespace platform
