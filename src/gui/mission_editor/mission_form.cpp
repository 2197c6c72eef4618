#include "gui/mission_editor/mission_form.h"

#include <QVBoxLayout>

MissionForm::MissionForm(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent)
    : PageView(context, parent), page_(page)
{
    Q_UNUSED(input)
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(placeholderPage(QStringLiteral("New mission"),
                                 QStringLiteral("The mission form (goal, gallery, team and schedule) will be here."), this));
}

void MissionForm::refresh(const ReadingPage& page, const ReadingInput& input)
{
    Q_UNUSED(input)
    page_ = page;
}
