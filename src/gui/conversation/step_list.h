#pragma once
// Two collapsible views over one run folder: the run's short step lines (StepList) and its tool
// calls with their results, summary and error output (RunLog). Both follow a working run on
// their own one-second timeline.
#include "base/agents/run.h"

#include <QWidget>

class StepList : public QWidget {
    Q_OBJECT
public:
    explicit StepList(const Run& run, QWidget* parent = nullptr);
    // The same run folder as re-read by the store (its status may have changed).
    void setRun(const Run& run);
private:
    Run run_;
};

class RunLog : public QWidget {
    Q_OBJECT
public:
    explicit RunLog(const Run& run, QWidget* parent = nullptr);
    void setRun(const Run& run);
private:
    Run run_;
};
