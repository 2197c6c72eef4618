#pragma once
// The reading pane's chat page: one conversation with the assistant, or a new one, with its transcript and composer.
#include "gui/agent_window/page_view.h"

class ChatPane : public PageView {
    Q_OBJECT
public:
    ChatPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent = nullptr);
    void refresh(const ReadingPage& page, const ReadingInput& input) override;
private:
    ReadingPage page_;
};
