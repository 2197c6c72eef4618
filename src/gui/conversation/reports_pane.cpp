#include "gui/conversation/reports_pane.h"

#include <QVBoxLayout>

ReportsPane::ReportsPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent)
    : PageView(context, parent), page_(page)
{
    Q_UNUSED(input)
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(placeholderPage(page.title, page.note + QStringLiteral("\n\n%1 conversations; their cards will be here.")
                                                             .arg(page.chats.size()),
                                 this));
}

void ReportsPane::refresh(const ReadingPage& page, const ReadingInput& input)
{
    Q_UNUSED(input)
    page_ = page;
}
