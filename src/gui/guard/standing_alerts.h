#pragma once
// Our alert boxes while they are up, by their frames on the screen. What floats over every
// window (the dock, the floating icon) hears of them and gives way, so that nothing of ours
// covers an alert until it is answered.
#include "platform/geometry.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace gui {

class StandingAlerts final : public QObject {
    Q_OBJECT
public:
    // The process's one list; it lives as long as the process.
    static StandingAlerts& shared();

    // Follows `box` from now on: its frame while it shows, until it is hidden or gone.
    void watch(QWidget* box);
    // The outer frames of the watched boxes that show now.
    QList<platform::NsRect> frames() const;

signals:
    // The boxes that show, or their frames, changed; empty when none is up any more.
    void framesChanged(const QList<platform::NsRect>& frames);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void tell();

    QList<QPointer<QWidget>> boxes_;
    QList<platform::NsRect> told_;
    bool posted_ = false;
};

} // namespace gui
