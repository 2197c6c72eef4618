#include "gui/conversation/chat_pane.h"

#include <QVBoxLayout>

ChatPane::ChatPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent)
    : PageView(context, parent), page_(page)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(placeholderPage(
        page.chat ? QStringLiteral("Chat") : QStringLiteral("New chat"),
        page.chat ? QStringLiteral("This conversation with %1 will be here, with its turns and a composer to follow it up.")
                        .arg(input.persona)
                  : QStringLiteral("A new chat with %1 will start here.").arg(input.persona),
        this));
}

void ChatPane::refresh(const ReadingPage& page, const ReadingInput& input)
{
    Q_UNUSED(input)
    page_ = page;
}
