#pragma once
// The reading pane's list of the conversations that came in from one channel.
#include "gui/agent_window/page_view.h"

class ChannelPane : public PageView {
    Q_OBJECT
public:
    ChannelPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent = nullptr);
    void refresh(const ReadingPage& page, const ReadingInput& input) override;
private:
    ReadingPage page_;
};
