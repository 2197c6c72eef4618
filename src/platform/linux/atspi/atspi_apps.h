#pragma once
// The processes that own an application with a window on the accessibility bus: the registry's
// applications, each known by its bus connection's process (a windowless one, such as GNOME's
// settings daemons, is left out). On a Wayland desktop whose compositor tells no app
// of the others' windows (GNOME, sway), this and XWayland's clients are what shows that a
// process is an app a person works in. Thread-safe; each reading is at most `freshMs` old.
#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

namespace platform::lnx {

class AtspiBus;

class AtspiApps {
public:
    explicit AtspiApps(std::shared_ptr<AtspiBus> bus, int freshMs = 1000);

    // The processes of the accessible applications that have a window, each with the name its
    // application gives itself ("mousepad", "Chromium"); none when the registry cannot be asked.
    std::optional<QHash<qint64, QString>> apps();

    static constexpr int callTimeoutMs = 500;

private:
    std::shared_ptr<AtspiBus> bus_;
    const int freshMs_;
    QMutex lock_;
    std::optional<QHash<qint64, QString>> last_;
    qint64 readAtMs_ = -1;
    struct Known {
        qint64 pid = 0;
        QString name;
    };
    QHash<QString, Known> byBus_; // a connection keeps its process and its name
};

} // namespace platform::lnx
