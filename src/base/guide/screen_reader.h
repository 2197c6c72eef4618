#pragma once
// One reading of what the user sees: the front app's menu bar and window, up to three windows
// behind it where they show, then the Dock's icons and the menu extras, numbered in that order.
// Runs on a worker; what it needs of our own windows and screens is gathered beforehand.
#include "base/guide/guide_control.h"
#include "base/guide/read_budget.h"

#include <QSet>
#include <functional>

namespace platform {
class Accessibility;
class WindowList;
class Workspace;
} // namespace platform

namespace Guide {

struct ScreenReading {
    std::optional<platform::AxRect> window;
    GuideControls found;
    QSet<QString> titles;
    // Why the reading stopped before it was whole ("its deadline", "4012 did not answer"); empty
    // when it was whole.
    QString cutShort;
    qint64 ms = 0;
};

struct ScreenSources {
    platform::Accessibility* ax = nullptr;
    const platform::WindowList* windows = nullptr;
    const platform::Workspace* workspace = nullptr;
    qint64 selfPid = 0;
    std::function<void(const QString&)> log; // the guide's log when empty
    // The clock of the reading's deadline; the process's monotonic one when empty.
    ReadBudget::Now now;
    qint64 allowMs = ReadBudget::defaultAllowMs;
};

struct ScreenRequest {
    qint64 pid = 0;
    QList<platform::AxRect> under; // our own windows
    platform::AxRect shown;        // the screens
    bool frontOnly = false;
};

struct BehindLimits {
    static constexpr int front = 200;
    static constexpr int each = 100;
    static constexpr int windows = 3;
    static constexpr double narrowest = 200;
    static constexpr double lowest = 150;
    static constexpr double titleTimeout = 0.3;
    static constexpr int titleLength = 50;
};

ScreenReading readScreen(const ScreenSources& sources, const ScreenRequest& request);

// The title of the app's focused window, or with `frame` of its window at that place.
std::optional<QString> title(BoundedAx& ax, qint64 pid, const std::optional<platform::AxRect>& frame);

} // namespace Guide
