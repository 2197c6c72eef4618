#pragma once
// The reading pane's new-mission page: the gallery, the form and the schedule, drafting from a goal.
#include "gui/agent_window/page_view.h"

class MissionForm : public PageView {
    Q_OBJECT
public:
    MissionForm(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent = nullptr);
    void refresh(const ReadingPage& page, const ReadingInput& input) override;
private:
    ReadingPage page_;
};
