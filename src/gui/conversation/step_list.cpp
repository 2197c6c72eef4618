#include "gui/conversation/step_list.h"

StepList::StepList(const Run& run, QWidget* parent) : QWidget(parent), run_(run) {}

void StepList::setRun(const Run& run)
{
    run_ = run;
}

RunLog::RunLog(const Run& run, QWidget* parent) : QWidget(parent), run_(run) {}

void RunLog::setRun(const Run& run)
{
    run_ = run;
}
