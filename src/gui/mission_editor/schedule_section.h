#pragma once
// The mission form's "Schedule" section: when the mission first runs, how it repeats, at what
// time and weekday, and when it stops. It edits the schedule fields of the window's draft in place.
#include <QWidget>

class HubState;
class QLabel;
class ScheduleControls;

class ScheduleSection : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleSection(HubState& state, QWidget* parent = nullptr);
    // The draft changed (here or elsewhere): show the controls its kind and preset call for.
    void refresh();

    ScheduleControls* controls() const { return controls_; }
    QLabel* footer() const { return footer_; }
    // The footer's words, naming the application as it is shown.
    static QString footerText(const QString& appName);

private:
    HubState& state_;
    ScheduleControls* controls_;
    QLabel* footer_;
};
