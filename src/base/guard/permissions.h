#pragma once
// The permissions watcher: publishes whether accessibility trust and screen recording are
// granted, re-reads both whenever the platform tells they may have changed (where it cannot
// tell, every 3.0 s while one is missing) and whenever the application becomes active, logs changes of trust, starts the screenshot highlighter's key watch when trust
// arrives, and offers the actions that ask for a permission and relaunch the application.
// Main thread only.
#include "base/foundation/clock.h"
#include "base/shell/flavor.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Privacy;
class Processes;
} // namespace platform

// What the watcher needs of the screenshot highlighter.
class HighlighterHook {
public:
    virtual ~HighlighterHook() = default;
    // (Re)installs its key monitors.
    virtual void install() = 0;
    virtual void setCanCapture(bool canCapture) = 0;
};

class Permissions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool accessibility READ accessibility NOTIFY accessibilityChanged)
    Q_PROPERTY(bool screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(bool sentToSettings READ sentToSettings NOTIFY sentToSettingsChanged)
public:
    enum class Which { accessibility, screen };
    static constexpr qint64 pollMs = 3000;

    struct Deps {
        platform::Privacy* privacy = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        // The highlighter of the moment; none until it exists.
        std::function<HighlighterHook*()> highlighter;
        // Log::line when empty.
        std::function<void(const QString&)> log;
        // Access::permissionName when empty.
        std::function<QString()> permissionName;
        // Calls its argument whenever the application becomes active; empty: no watch.
        std::function<void(std::function<void()>)> onActivation;
    };

    // Reads both permissions, starts watching activations and runs a first check().
    explicit Permissions(Deps deps, QObject* parent = nullptr);
    ~Permissions() override;

    // The one watcher of the process, created on first use over the installed privacy provider,
    // the main scheduler and the application's activations.
    // The running app's, as src/app/wiring/guard_wiring.cpp makes it on first use.
    static Permissions& shared();
    // The highlighter registers itself here when it is made.
    static void useHighlighter(HighlighterHook* highlighter);
    // The one registered last; none until the highlighter exists.
    static HighlighterHook* usedHighlighter();

    bool accessibility() const { return accessibility_; }
    bool screen() const { return screen_; }
    bool sentToSettings() const { return sentToSettings_; }
    // Whether they are granted in System Settings' panes; without (Linux) the session decides.
    bool settingsPanes() const;
    bool polling() const { return timer_ != 0; }

    // Re-reads both permissions, publishes changes and starts or stops the poll.
    void check();
    // Asks for one permission (none: the first one missing) and opens its System Settings pane.
    void fix(std::optional<Which> which);

    // The terminal command that removes the application's accessibility entry.
    static QString resetCommand();
    // With no identifier the edition's own release identifier stands in, so the command never
    // names another edition's entry.
    static QString resetCommandFor(const std::optional<QString>& bundleId, Flavor edition);

    // Relaunches the application about a second after this instance begins to quit.
    static void reopen();
    static void reopen(const platform::Processes& processes, const QString& executable,
                       const std::function<void()>& terminate);

signals:
    void accessibilityChanged(bool on);
    void screenChanged(bool on);
    void sentToSettingsChanged(bool on);

private:
    void log(const QString& text) const;
    QString permissionName() const;
    HighlighterHook* highlighter() const;

    Deps deps_;
    bool accessibility_ = false;
    bool screen_ = false;
    bool sentToSettings_ = false;
    bool watched_ = false; // the platform tells of changes
    foundation::TaskId timer_ = 0;
};
