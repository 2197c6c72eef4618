#pragma once
// The screenshot highlighter. Holding the trigger chord anywhere (by default ⌃⌥), or a
// Highlight button, dims every screen; the user drags a rectangle or draws around what they
// mean; the rectangle is captured into a private temporary PNG, and the picture goes to the
// open prompt enhancer, to the ask panel, or into the chat app through the paste route, in
// that order. The file is deleted after every capture. Main thread only.
#include "base/foundation/clock.h"
#include "base/foundation/setting.h"
#include "base/guard/permissions.h"
#include "base/highlight/highlight_mode.h"
#include "base/highlight/highlight_panels.h"
#include "base/highlight/highlight_settings.h"
#include "base/highlight/selection.h"
#include "platform/geometry.h"
#include "platform/monitors.h"
#include "platform/screens.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Defaults;
class Desktop;
} // namespace platform

class Highlighter : public QObject, public HighlighterHook {
    Q_OBJECT
public:
    using Mode = HighlightMode;

    struct Trigger {
        quint64 mask;
        QString label;
    };
    // The five chords the settings offer.
    static const QList<Trigger>& triggers();
    // The symbols of the modifiers in `flags`, ⌃ ⌥ ⇧ ⌘ in that order; "none" without any.
    static QString describe(quint64 flags);
    // Shift, Control, Option and Command: the only keys a chord is made of.
    static constexpr quint64 chordMask = 0x1E0000;
    static constexpr quint64 defaultTrigger = highlight_settings::defaultTriggerKeys;
    static constexpr int escapeKey = 53;
    // The shortcut the desktop binds where no app may watch the keys (Wayland): its press is
    // the chord held, its release the chord let go.
    static inline const QString hotkeyId = QStringLiteral("highlight");
    static inline const QString hotkeyTrigger = QStringLiteral("CTRL+ALT+H");

    // The highlighter's settings, declared with the paste route's.
    static inline const Setting<QString>& modeSetting = highlight_settings::captureMode;
    static inline const Setting<bool>& askAfterCaptureSetting = highlight_settings::askAfterCapture;
    static inline const Setting<bool>& askWithVoiceSetting = highlight_settings::askWithVoice;
    static inline const Setting<qint64>& triggerSetting = highlight_settings::triggerKeys;
    static inline const Setting<bool>& finishOnKeysSetting = highlight_settings::finishOnKeys;
    static inline const Setting<bool>& circleAskSetting = highlight_settings::circleAsk;

    // The pauses that let the window system take the dim away (area) or redraw the panel with
    // ink only (draw) before the capture, and how long a cancel blocks a late finish.
    static constexpr qint64 areaPauseMs = 80;
    static constexpr qint64 drawPauseMs = 60;
    static constexpr qint64 cancelHoldMs = 1000;

    // Where a finished picture can go besides the paste route. Each is empty until its owner
    // exists; an empty one is passed over.
    struct Routes {
        // The prompt enhancer, when its window or pill is on screen: takes the picture.
        std::function<bool(const QByteArray& png)> enhancer;
        // The ask panel opened below the rectangle.
        std::function<void(const QByteArray& png, const platform::NsRect& under, bool listen)> ask;
        // The paste route (Paster::pasteImageIntoClaude).
        std::function<void(const QByteArray& png)> paste;
    };

    struct Deps {
        platform::Desktop* desktop = nullptr; // monitors, privacy, screens, capture, alerts
        platform::Defaults* defaults = nullptr;
        foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        HighlightPanels* panels = nullptr;
        std::function<void(const QString&)> log;
        // Features.on(.capture), asked at each chord.
        std::function<bool()> captureOn;
        // Whether the edition has the capture feature at all (no monitors otherwise).
        std::function<bool()> editionHasCapture;
        // The edition and the policy allow capture: a button outside both starts nothing.
        std::function<bool()> captureAllowed;
        std::function<QString()> permissionName;
        QString appName;
        // The permission watcher: look again; ask for whichever permission is missing.
        std::function<void()> checkPermissions;
        std::function<void()> fixPermissions;
        // The paste route's timing starts at the mouse-up.
        std::function<void(std::optional<qint64> ms)> setStartedAt;
        // The private folder the picture is written into; none when there is no such place.
        std::function<std::optional<QString>()> captureFolder;
        // A short message on the screen: a capture that gave no picture says so there.
        std::function<void(const QString& text)> notice;
        Routes routes;
    };

    explicit Highlighter(Deps deps, QObject* parent = nullptr);
    ~Highlighter() override;

    // The process's highlighter, once installed by the application.
    static Highlighter* shared();
    static void setShared(Highlighter* highlighter);

    // (Re)installs the four key monitors; any number of calls leaves four.
    void install() override;
    void setCanCapture(bool canCapture) override;
    // A highlight from a button: only Esc, a click or a finished drag end it.
    void beginFromButton();

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    bool canCapture() const { return canCapture_; }
    bool askAfterCapture() const { return askAfterCapture_; }
    void setAskAfterCapture(bool on);
    bool askWithVoice() const { return askWithVoice_; }
    void setAskWithVoice(bool on);
    quint64 trigger() const { return trigger_; }
    void setTrigger(quint64 mask);
    bool finishOnKeys() const { return finishOnKeys_; }
    void setFinishOnKeys(bool on);
    // The chord's monitors, or the desktop's shortcut where monitors cannot be had, are in.
    bool monitorsInstalled() const { return monitorsInstalled_; }
    std::optional<qint64> keysSeenAt() const { return keysSeenAt_; }
    // The trigger's label from the table, else described; the desktop's keys for its shortcut
    // where the desktop binds it.
    QString keysLabel() const;
    // Whether the ask panel exists to take a picture.
    bool askPanelAvailable() const { return bool(deps_.routes.ask); }

    // A highlight is on screen.
    bool showing() const { return !panels_.isEmpty(); }
    const QList<std::shared_ptr<Selection>>& panels() const { return panels_; }
    bool dragging() const { return dragging_; }
    bool fromButton() const { return fromButton_; }

    // The capture's rectangle: top-left corner below the primary screen's top edge, whole
    // points toward zero; a screen left of or above the primary one gives negative numbers.
    static platform::AxRect captureArea(const platform::NsRect& r, const QList<platform::ScreenInfo>& screens);
    // "x,y,width,height" of that rectangle.
    static QString geometryArgument(const platform::AxRect& area);
    // "zephle-" + an upper-case UUID + ".png".
    static QString pictureName();

signals:
    // A published field changed: the menus and the diagnostic read again.
    void changed();

private:
    void flagsChanged(quint64 flags);
    void keyDown(int keyCode);
    void begin();
    void cancel();
    void end();
    void finish(std::optional<platform::NsRect> rect, int panel);
    void capture(const platform::NsRect& rect, std::function<void()> captured);
    // Tells the person on the screen that the picture was not taken, and why.
    void tellNoPicture(const QString& why);
    void route(const QByteArray& png, const platform::NsRect& rect);
    void tellNeed();
    bool bindHotkey();
    bool askInstead(const QByteArray& png, const platform::NsRect& rect);
    void say(const QString& line) const;
    bool screenAccess() const;

    Deps deps_;
    bool enabled_ = true;
    Mode mode_ = Mode::area;
    bool canCapture_ = false;
    bool askAfterCapture_ = false;
    bool askWithVoice_ = false;
    quint64 trigger_ = defaultTrigger;
    bool finishOnKeys_ = false;
    QList<std::shared_ptr<Selection>> panels_;
    bool dragging_ = false;
    bool fromButton_ = false;
    bool monitorsInstalled_ = false;
    std::optional<qint64> keysSeenAt_;
    QList<platform::MonitorToken> monitors_;
    bool hotkeyWatched_ = false;
    // The desktop's shortcut is down: it says so again and again while the keys are held.
    bool hotkeyHeld_ = false;
    bool toldNeed_ = false;
    bool cancelled_ = false;
    bool finishing_ = false;
    // Counts highlights, so a delayed step of an earlier one never touches a later one.
    quint64 generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
