#pragma once
// Waits for a system tray to appear: a desktop without a tray host (plain GNOME), or whose
// panel starts after the application, gets its tray item as soon as a host shows up. Nothing is
// polled where the appearance is told: on the session bus a StatusNotifier watcher registering
// (NameOwnerChanged) or a host registering with it, and under X11 a tray taking the screen's
// tray selection (its MANAGER message). Only with neither is the answer asked every few seconds.
// It reports the first time the answer is yes, then stops.
#include "base/foundation/clock.h"

#include <QObject>
#include <QString>
#include <functional>

class TrayWatch : public QObject {
    Q_OBJECT
public:
    struct Deps {
        std::function<bool()> available;            // QSystemTrayIcon::isSystemTrayAvailable when unset
        foundation::Scheduler* scheduler = nullptr; // the main one when unset
        qint64 pollMs = 3000;
        bool sessionBus = true; // also listen for the bus's tray watcher
        // The name of a bus connection already made to listen on; the session bus when empty.
        QString busConnection;
    };
    explicit TrayWatch(Deps deps, QObject* parent = nullptr);
    ~TrayWatch() override;

    // Starts watching; does nothing while it watches already or once the tray has appeared.
    void start();
    bool watching() const { return started_ && !appeared_; }
    // Whether it asks on a timer (nothing tells it of a tray).
    bool polling() const { return poll_ != 0; }

signals:
    void appeared();

private slots:
    void check();

private:
    bool watchBus();
    bool watchX11();
    Deps deps_;
    foundation::TaskId poll_ = 0;
    bool started_ = false;
    bool appeared_ = false;
};
