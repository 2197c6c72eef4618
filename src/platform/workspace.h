#pragma once
// Running applications, the frontmost one and activation. Queries read a table that is kept
// current in the background, so they cost a lookup: the feature gate asks whether another
// edition runs on every key press. Signals are emitted on the GUI thread.
#include <QList>
#include <QMetaType>
#include <QObject>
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

class Workspace : public QObject {
    Q_OBJECT
public:
    Workspace();
    ~Workspace() override = default;
    // Every known running application, in a stable order (by process id).
    virtual QList<RunningApp> runningApps() const = 0;
    // The running applications with this bundle identifier.
    virtual QList<RunningApp> runningApps(const QString& bundleId) const = 0;
    // Whether at least one application with this bundle identifier runs; the cheap form.
    virtual bool isRunning(const QString& bundleId) const = 0;
    virtual std::optional<RunningApp> app(qint64 pid) const = 0;

    // Whether the application has ended, asked live rather than from the table.
    virtual bool terminated(const RunningApp& app) const;
    // Where an application that is not running would be started from; none when unknown.
    virtual std::optional<QString> applicationURL(const QString& bundleId) const;
    // The name the desktop gives an application, running or not; none when it has none.
    virtual std::optional<QString> applicationName(const QString& bundleId) const;
    // The application the user works in; none when the desktop cannot tell.
    // Whether the process shows a window on the desktop (minimised ones count); none where the
    // workspace cannot tell.
    virtual std::optional<bool> showsWindow(qint64 pid) const { return std::nullopt; }
    virtual std::optional<RunningApp> frontmost() const;
    // This process as a running application.
    virtual std::optional<RunningApp> self() const;
    // The application whose menus the menu bar shows: the frontmost one.
    virtual std::optional<RunningApp> menuBarOwner() const { return frontmost(); }

    // Asks for the application to come to the front; false when the request could not be made.
    virtual bool activate(const RunningApp& app);
    virtual bool openApplication(const QString& path, bool activates);
    virtual void activateSelf();
    // Steps back so that `to` may take the front.
    virtual void yieldActivation(const RunningApp& to);
    // The polite quit of another application; false when it could not be asked.
    virtual bool terminate(const RunningApp& app);

signals:
    void didActivateApplication(const platform::RunningApp& app);
    void selfActiveChanged(bool active);
};

} // namespace platform

Q_DECLARE_METATYPE(platform::RunningApp)
