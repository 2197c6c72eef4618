#pragma once
// The mission header's play/stop capsule. It shows what its caller tells it (running, may run,
// watch wording) and reports presses; it starts and stops nothing itself.
#include "base/agent_window/run_control.h"

#include <QWidget>

class QToolButton;

class RunControlView : public QWidget {
    Q_OBJECT
public:
    explicit RunControlView(QWidget* parent = nullptr);
    void setState(bool running, bool canRun, bool watch);
    const RunControlModel::Look& look() const { return look_; }
    QToolButton* runButton() const { return run_; }
    QToolButton* stopButton() const { return stop_; }

signals:
    void runPressed();
    void stopPressed();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QToolButton* run_;
    QToolButton* stop_;
    RunControlModel::Look look_;
    bool shown_ = false;
};
