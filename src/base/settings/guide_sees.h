#pragma once
// What the screen guide would work with if asked now, read every two seconds while the
// settings show it: the app the user was in before coming here, its window's title, the screen
// that window is on, how many controls the guide's reader finds there, and the two permissions
// the guide needs. The count is read off the GUI thread, never two at a time. Main thread.
#include "base/foundation/clock.h"
#include "platform/workspace.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Accessibility;
class Privacy;
class Screens;
} // namespace platform

class GuideSees final : public QObject {
    Q_OBJECT
public:
    struct Deps {
        platform::Workspace* workspace = nullptr;
        platform::Accessibility* accessibility = nullptr;
        platform::Screens* screens = nullptr;
        platform::Privacy* privacy = nullptr;
        // The last other app that was active, and the owner of the topmost ordinary window.
        std::function<std::optional<platform::RunningApp>()> lastOther;
        std::function<std::optional<platform::RunningApp>()> topWindowApp;
        // Counts the controls of the app's window off the GUI thread; the answer comes back on
        // it, and is dropped when `context` goes first.
        std::function<void(QObject* context, qint64 pid, std::function<void(int count)> done)> count;
        foundation::Scheduler* scheduler = nullptr; // Scheduler::main() when null
    };
    static constexpr qint64 everyMs = 2000;
    static constexpr double askTimeout = 0.3;
    static constexpr int controlLimit = 200;

    explicit GuideSees(Deps deps, QObject* parent = nullptr);
    ~GuideSees() override;

    const QString& app() const { return app_; }
    const QString& window() const { return window_; }
    const QString& screen() const { return screen_; }
    const std::optional<int>& controls() const { return controls_; }
    bool trusted() const { return trusted_; }
    bool capture() const { return capture_; }
    bool running() const { return timer_ != 0; }

    // One reading at once, then one every two seconds until stop().
    void start();
    void stop();
    void refresh();

    // The accessibility permission as this desktop names it.
    static QString accessName();
    // "<name>, <width> × <height>", the sizes in whole points.
    static QString screenText(const QString& name, double width, double height);

signals:
    void changed();

private:
    std::optional<platform::RunningApp> chooseApp() const;

    Deps deps_;
    QString app_, window_, screen_;
    std::optional<int> controls_;
    bool trusted_ = false;
    bool capture_ = false;
    bool reading_ = false;
    foundation::TaskId timer_ = 0;
};
