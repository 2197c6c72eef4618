#pragma once
// Running applications. Queries read a table that is kept current in the background, so they
// cost a lookup: the feature gate asks whether another edition runs on every key press.
#include <QList>
#include <QString>
#include <optional>

namespace platform {

enum class ActivationPolicy { regular, accessory, prohibited };

struct RunningApp {
    qint64 pid = 0;
    std::optional<QString> bundleId;
    std::optional<QString> localizedName;
    QString bundlePath;
    ActivationPolicy policy = ActivationPolicy::prohibited;
    bool operator==(const RunningApp&) const = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    // Every known running application, in a stable order (by process id).
    virtual QList<RunningApp> runningApps() const = 0;
    // The running applications with this bundle identifier.
    virtual QList<RunningApp> runningApps(const QString& bundleId) const = 0;
    // Whether at least one application with this bundle identifier runs; the cheap form.
    virtual bool isRunning(const QString& bundleId) const = 0;
    virtual std::optional<RunningApp> app(qint64 pid) const = 0;
};

} // namespace platform
