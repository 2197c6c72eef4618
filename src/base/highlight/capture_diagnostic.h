#pragma once
// The live troubleshooting block for the screenshot keys and pasting: what the system reports
// for accessibility, screen recording and input monitoring, whether the highlighter's key
// monitor is in and when its chord was last seen, refreshed every second while it is shown,
// and a six-line report to copy for support. Main thread only.
#include "base/foundation/clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Privacy;
}

class CaptureDiagnostic : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 refreshMs = 1000;

    // What the block reads of the highlighter, asked afresh each time.
    struct HighlighterView {
        std::function<bool()> monitorsInstalled;
        std::function<QString()> keysLabel;
        std::function<std::optional<qint64>()> keysSeenAt;
        std::function<void()> install; // "Re-add the key monitor"
    };

    struct Deps {
        platform::Privacy* privacy = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        HighlighterView highlighter;
        std::function<void()> checkPermissions; // the shared watcher follows the same pace
        std::function<QString()> permissionName;
        QString appName;
        // The bundle's short version when it is a text.
        std::optional<QString> version;
        QString osVersion;
        // A moment as the user's locale writes a time of day.
        std::function<QString(qint64 ms)> timeOfDay;
        // The command that switches the desktop's accessibility on where that is one switch for
        // every app and there are no permission panes (Linux); unset: the privacy's own answer.
        std::function<std::optional<QString>()> trustCommand;
    };

    explicit CaptureDiagnostic(Deps deps, QObject* parent = nullptr);
    ~CaptureDiagnostic() override;

    bool trusted() const { return trusted_; }
    bool screen() const { return screen_; }
    bool input() const { return input_; }
    bool running() const { return timer_ != 0; }

    // Reads the three permissions, then lets the shared watcher look again.
    void refresh();
    // Refreshes now and every second after; a second start leaves one timer.
    void start();
    void stop();

    // One permission row as the block shows it.
    struct Row {
        QString title;
        QString caption;
        bool on = false;
    };
    QList<Row> rows() const;
    // "Last ⌃⌥ seen" and its value ("never" until the chord was seen).
    QString lastSeenLabel() const;
    QString lastSeenValue() const;
    QString reopenTitle() const;
    QString settingsTitle() const;
    QString help() const;
    // The report: six lines (five on Linux), no line feed at the end.
    QString text() const;
    // Linux: the desktop's accessibility switch and its command, X11's screen, no Input
    // Monitoring and no settings panes; none on the Mac.
    std::optional<QString> trustCommand() const;

    // The buttons' actions.
    void reAddMonitor();
    void allowInputMonitoring();

signals:
    void changed();

private:
    QString permissionName() const;
    Deps deps_;
    bool trusted_ = false;
    bool screen_ = false;
    bool input_ = false;
    foundation::TaskId timer_ = 0;
};
