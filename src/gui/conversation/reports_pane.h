#pragma once
// The reading pane's list of a team's briefs or of the meeting room's meetings.
#include "gui/agent_window/page_view.h"

class ReportsPane : public PageView {
    Q_OBJECT
public:
    ReportsPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent = nullptr);
    void refresh(const ReadingPage& page, const ReadingInput& input) override;
private:
    ReadingPage page_;
};
