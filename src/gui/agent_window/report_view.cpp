#include "gui/agent_window/report_view.h"

#include <QLabel>
#include <QVBoxLayout>

ReportView::ReportView(Fields fields, const PageContext& context, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), context_(context)
{
    auto* v = new QVBoxLayout(this);
    v->addWidget(secondaryLabel(QStringLiteral("The report of run %1 will be here.").arg(fields_.run.id), this));
}

void ReportView::update(Fields fields)
{
    fields_ = std::move(fields);
}
