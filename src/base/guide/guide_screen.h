#pragma once
// The guide's view of the desktop from the GUI thread: which app it is about, the screens
// around a window, the focused element, and readings of the screen, which run on a worker and
// come back on the GUI thread, so a hung or huge app never holds up our windows.
#include "base/foundation/offload.h"
#include "base/guide/control_reader.h"
#include "base/guide/screen_reader.h"
#include "platform/workspace.h"

#include <QObject>
#include <functional>
#include <optional>

namespace platform {
class Accessibility;
class Desktop;
class Defaults;
} // namespace platform

namespace Guide {

struct Focus {
    std::optional<platform::AxRect> frame;
    bool text = false;
    platform::AxElement element;
};

class GuideScreen : public QObject {
    Q_OBJECT
public:
    struct Deps {
        platform::Desktop* desktop = nullptr;
        platform::Defaults* defaults = nullptr; // the standard defaults when null
        // Our own visible windows in guide coordinates, gathered on the GUI thread.
        std::function<QList<platform::AxRect>()> ourFrames{};
        foundation::Offload offload{}; // the pool's when empty
        std::function<void(const QString&)> log{};
        ReadBudget::Now now{}; // the deadline's clock; monotonic when empty
        qint64 allowMs = ReadBudget::defaultAllowMs;
    };
    explicit GuideScreen(Deps deps, QObject* parent = nullptr);

    // An app a check mode aims the guide at; it is then the app in front.
    void setTarget(std::optional<platform::RunningApp> app);
    // The app the guide is about: the target, else the frontmost app unless it is this one,
    // else the last other app that came to the front while it still runs.
    std::optional<platform::RunningApp> frontApp() const;
    // The apps a person may point the guide at where the desktop cannot tell which is in front:
    // one entry an app, none the desktop says shows no window, ours left out.
    QList<platform::RunningApp> appsToPick() const;
    // The app as the user sees it named: its desktop entry's name, else its process's, else
    // "this app".
    QString shownName(const platform::RunningApp& app) const;
    // With the session's accessibility switched off, the sentence that says so and how to
    // switch it on; none while it is on. The same answer the paste route goes by.
    std::optional<QString> accessibilityOff() const;
    std::optional<QString> windowTitle(qint64 pid) const;
    // Whether the app's windows have places on the screen the guide can draw at.
    bool placesOnScreen(qint64 pid) const;
    // The same on any thread, of the desktop's accessibility alone: work on a worker may
    // outlive this object, never the desktop.
    static std::optional<QString> windowTitle(platform::Accessibility& ax, qint64 pid);
    static std::optional<Focus> focusNow(platform::Accessibility& ax);
    QList<platform::AxRect> ourFrames() const;
    platform::AxRect shownArea() const;
    platform::AxRect screenRect(const platform::AxRect& around) const;
    std::optional<platform::AxRect> focusFrame() const;
    std::optional<Focus> focusNow() const;

    // One reading of the whole screen for the app `pid`, handed to `done` on the GUI thread;
    // dropped when `context` is gone first.
    void readScreen(QObject* context, qint64 pid, std::function<void(ScreenReading)> done);
    // One window of `pid` on a worker, as the settings' live view asks for it.
    void read(QObject* context, qint64 pid, bool windowOnly, std::optional<platform::AxRect> pick, int limit,
              std::function<void(WindowReading)> done);

private:
    void noteActivated(const platform::RunningApp& app);
    ScreenSources sources() const;
    bool isSelf(const platform::RunningApp& app) const;

    Deps deps_;
    std::optional<platform::RunningApp> target_;
    std::optional<platform::RunningApp> lastApp_;
};

} // namespace Guide
