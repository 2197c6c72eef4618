#pragma once
// Our alert boxes while they are up, by their frames on the screen, and the first-run windows
// that ask for an answer (the Welcome). What floats over every window (the dock, the floating
// icon) hears of them and gives way, so that nothing of ours covers one until it is answered; an
// alert also stays in front of our other windows, which a later launch may open meanwhile.
#include "platform/geometry.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace gui {

class StandingAlerts final : public QObject {
    Q_OBJECT
public:
    // The process's one list; it lives as long as the process.
    static StandingAlerts& shared();

    enum class Kind {
        alert,  // kept in front of our other windows, too
        asking, // only given way to
    };
    // Follows `box` from now on: its frame while it shows, until it is hidden or gone.
    void watch(QWidget* box, Kind kind = Kind::alert);
    // The outer frames of the watched boxes that show now.
    QList<platform::NsRect> frames() const;

    // `focused`, another window of ours, took the keyboard: an alert that is up comes back in
    // front of it and takes the keyboard again. Popups, tool panels and the alert's own windows
    // are let be.
    void keepInFront(QWindow* focused);

signals:
    // The boxes that show, or their frames, changed; empty when none is up any more.
    void framesChanged(const QList<platform::NsRect>& frames);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void tell();

    struct Box {
        QPointer<QWidget> widget;
        Kind kind;
    };
    QList<Box> boxes_;
    QList<platform::NsRect> told_;
    bool posted_ = false;
};

} // namespace gui
