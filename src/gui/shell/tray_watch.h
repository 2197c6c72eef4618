#pragma once
// Waits for a system tray to appear: a desktop without a tray host (plain GNOME), or whose
// panel starts after the application, gets its tray item as soon as a host shows up. The watch
// asks whether a tray is available every few seconds, and at once whenever a StatusNotifier
// watcher registers on the session bus; it reports the first time the answer is yes, then stops.
#include "base/foundation/clock.h"

#include <QObject>
#include <functional>

class TrayWatch : public QObject {
    Q_OBJECT
public:
    struct Deps {
        std::function<bool()> available;            // QSystemTrayIcon::isSystemTrayAvailable when unset
        foundation::Scheduler* scheduler = nullptr; // the main one when unset
        qint64 pollMs = 3000;
        bool sessionBus = true; // also listen for the bus's tray watcher
    };
    explicit TrayWatch(Deps deps, QObject* parent = nullptr);
    ~TrayWatch() override;

    // Starts watching; does nothing while it watches already or once the tray has appeared.
    void start();
    bool watching() const { return poll_ != 0; }

signals:
    void appeared();

private:
    void check();
    Deps deps_;
    foundation::TaskId poll_ = 0;
    bool appeared_ = false;
};
