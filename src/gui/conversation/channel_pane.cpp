#include "gui/conversation/channel_pane.h"

#include <QVBoxLayout>

ChannelPane::ChannelPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent)
    : PageView(context, parent), page_(page)
{
    Q_UNUSED(input)
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(placeholderPage(page.title, QStringLiteral("%1 conversations; their list will be here.").arg(page.chats.size()),
                                 this));
}

void ChannelPane::refresh(const ReadingPage& page, const ReadingInput& input)
{
    Q_UNUSED(input)
    page_ = page;
}
